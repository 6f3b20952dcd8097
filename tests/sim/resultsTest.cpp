// Results forced by a test replace what the phone would do, until cleared.
#include "tests/sim/simFixture.h"

using ForcedResults = SimTest;

TEST_F(ForcedResults, AForcedResultIsAnsweredAndTheOperationDoesNothing) {
    ASSERT_EQ(0, SimSetResult("SetSerialNo", -1));
    ASSERT_EQ(0, SimSetResult("QueryPhoneStatus", 2));
    ASSERT_EQ(0, SimSetResult("OffHookCtrl", -5));
    ASSERT_EQ(0, SimSetResult("GetSerialNo", 7));

    // The forced calls must still be logged with their arguments, as the comparison with callLog
    // below checks, although they neither store the serial nor fill the buffer.
    EXPECT_EQ(-1, SetSerialNo(0, "NOT-STORED"));
    EXPECT_EQ(2, QueryPhoneStatus(0));
    EXPECT_EQ(-5, OffHookCtrl(0));
    char buffer[255] = "as it was";
    EXPECT_EQ(7, GetSerialNo(0, buffer));
    EXPECT_STREQ("as it was", buffer);
    settle();
    EXPECT_TRUE(console->received().empty());  // the forced OffHookCtrl did not go off hook
    EXPECT_EQ((std::vector<std::string>{"SetSerialNo\t0\t\"NOT-STORED\"", "QueryPhoneStatus\t0", "OffHookCtrl\t0",
                                        "GetSerialNo\t0\tbuffer"}),
              loggedCalls(callLog()));

    ASSERT_EQ(0, SimClearResults());
    // With the forcing gone, 0 shows the phone never went off hook, and the -1 from GetSerialNo
    // shows that NOT-STORED was never kept.
    EXPECT_EQ(0, QueryPhoneStatus(0));
    EXPECT_EQ(-1, GetSerialNo(0, buffer));
    EXPECT_EQ(0, SetSerialNo(0, "STORED"));
    EXPECT_EQ(0, GetSerialNo(0, buffer));
    EXPECT_STREQ("STORED", buffer);
}

// An unplugged phone would answer SetSerialNo with -1, so the 0 shows that the forced result takes
// precedence over the plug state.
TEST_F(ForcedResults, ForcedResultWinsOverAnUnpluggedPhone) {
    SimUnplug();
    SimSetResult("SetSerialNo", 0);
    EXPECT_EQ(0, SetSerialNo(0, "X"));
}

// Names must match exactly, including case, and a null name is refused too.
TEST_F(ForcedResults, UnknownOperationsAreRefused) {
    EXPECT_EQ(-1, SimSetResult("Dial", 0));
    EXPECT_EQ(-1, SimSetResult("setserialno", 0));
    EXPECT_EQ(-1, SimSetResult(nullptr, 0));
    EXPECT_EQ(0, QueryPhoneStatus(0));
}
