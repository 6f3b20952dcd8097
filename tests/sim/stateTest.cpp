// What each command leaves in the phone's state, and what an unplugged phone answers.
#include "tests/sim/simFixture.h"

using PhoneStateTest = SimTest;

// The added newline lets the first line match too, and the newlines around `line` force a
// whole-line match: "serial=" is found only when no serial is set, not in serial="S1".
static bool hasLine(const std::string& state, const std::string& line) {
    return ("\n" + state).find("\n" + line + "\n") != std::string::npos;
}

// Compares the complete text, so a new, renamed or reordered state line must be entered here as
// well.
TEST_F(PhoneStateTest, FactoryState) {
    EXPECT_EQ(
        "plugged=1\nhook=on-hook\nringer=1\ndialTone=0\nautoAnswer=0\nhold=0\nmute=0\nlocalChannel=0\n"
        "talkChannel=0\nleaveChannel=0\nflashTime=100\noutcode=\ndialled=\"\"\nserial=\nrecording=0\n"
        "recordFile=\nrings=0\ncaller=\n",
        simState());
}

TEST_F(PhoneStateTest, CommandsAreKept) {
    const std::tuple<const char*, std::function<int32_t()>, const char*> cases[] = {
        {"Bell off", [] { return Bell(0, 0); }, "ringer=0"},
        {"Bell on", [] { return Bell(0, 1); }, "ringer=1"},
        {"dial tone", [] { return SetDialTone(0, 1); }, "dialTone=1"},
        {"auto answer", [] { return SetAutoAnswer(0, 1); }, "autoAnswer=1"},
        {"hold", [] { return Hold(0, 1); }, "hold=1"},
        {"hold off", [] { return Hold(0, 0); }, "hold=0"},
        {"mute", [] { return Mute(0, 1); }, "mute=1"},
        {"PC channel", [] { return setLocalRecord(0, 1); }, "localChannel=1"},
        {"recording channel", [] { return setTalkRecord(0, 1); }, "talkChannel=1"},
        {"message channel", [] { return setLeaveRecord(0, 1); }, "leaveChannel=1"},
        {"flash time 600", [] { return SetFlashTime(0, 3); }, "flashTime=600"},
        {"flash time 1000", [] { return SetFlashTime(0, 4); }, "flashTime=1000"},
        {"outcode", [] { return SetOutcode(0, "9\\"); }, "outcode=\"9\\x5C\""},
        {"no outcode", [] { return SetOutcode(0, nullptr); }, "outcode="},
        {"off hook", [] { return OffHookCtrl(0); }, "hook=off-hook"},
        {"dial", [] { return StartDial(0, "0"); }, "dialled=\"0\""},
        {"dial appends", [] { return StartDial(0, "5712"); }, "dialled=\"05712\""},
        {"on hook clears", [] { return HangUpCtrl(0); }, "dialled=\"\""},
    };
    for (const auto& [name, call, line] : cases) {
        SCOPED_TRACE(name);
        EXPECT_EQ(0, call());
        EXPECT_TRUE(hasLine(simState(), line)) << simState();
    }
}

TEST_F(PhoneStateTest, OutOfRangeDurationCodesAreRefused) {
    // Both codes lie just outside the range; SetFlashTime accepts 4 in the test above.
    for (int32_t code : {-1, 5}) {
        EXPECT_EQ(-1, Flash(0, code));
        EXPECT_EQ(-1, ZhuanBo(0, code));
        EXPECT_EQ(-1, SetFlashTime(0, code));
    }
    // The refused codes must leave the factory value in place.
    EXPECT_TRUE(hasLine(simState(), "flashTime=100"));
}

TEST_F(PhoneStateTest, UnpluggedPhoneRefusesEveryPhoneOperation) {
    SimUnplug();
    char buffer[255] = "untouched";
    const std::pair<const char*, std::function<int32_t()>> refused[] = {
        {"OffHookCtrl", [] { return OffHookCtrl(0); }},
        {"HangUpCtrl", [] { return HangUpCtrl(0); }},
        {"StartDial", [] { return StartDial(0, "1"); }},
        {"Bell", [] { return Bell(0, 0); }},
        {"Hold", [] { return Hold(0, 1); }},
        {"Mute", [] { return Mute(0, 1); }},
        {"Flash", [] { return Flash(0, 0); }},
        {"SetOutcode", [] { return SetOutcode(0, "9"); }},
        {"QueryPhoneStatus", [] { return QueryPhoneStatus(0); }},
        {"StartRecordFile", [] { return StartRecordFile(0, "never.mp3"); }},
        {"SetSerialNo", [] { return SetSerialNo(0, "S1"); }},
        {"GetSerialNo", [&] { return GetSerialNo(0, buffer); }},
    };
    // Every call must answer -1 with the phone unplugged. The checks below then make sure that
    // none had an effect: the buffer, the hold state and the serial are as before.
    for (const auto& [name, call] : refused) EXPECT_EQ(-1, call()) << name;
    EXPECT_STREQ("untouched", buffer);
    EXPECT_TRUE(hasLine(simState(), "hold=0"));
    EXPECT_TRUE(hasLine(simState(), "serial="));

    // These three concern the library and not the phone, so they succeed while it is unplugged.
    EXPECT_EQ(0, InitDll());
    EXPECT_EQ(0, BindWindow(console->handle()));
    EXPECT_EQ(0, UnBindWindow());
    // Refused calls are logged too: 12 from the table and these 3 make 15. SimUnplug is not
    // counted.
    EXPECT_EQ(static_cast<size_t>(std::size(refused) + 3), loggedCalls(callLog()).size());
}

TEST_F(PhoneStateTest, ResetReturnsToFactoryState) {
    // Taken from the running phone and not written out, so this test needs no change when the
    // factory state does.
    std::string factory = simState();
    SetSerialNo(0, "S-9");
    OffHookCtrl(0);
    StartDial(0, "12");
    Bell(0, 0);
    SimRing("7");
    // Comes last because an unplugged phone would refuse the commands above and leave nothing to
    // reset.
    SimUnplug();
    EXPECT_EQ(0, SimResetState());
    EXPECT_EQ(factory, simState());
    char buffer[255];
    // The reset has plugged the phone in again, as the state comparison shows, so -1 here means
    // that the serial is gone and not that the phone is out of reach.
    EXPECT_EQ(-1, GetSerialNo(0, buffer));
}
