// The console's portable helpers: the title and full-stop rules, library text buffers, the
// spin field's number reading and the recording file's name.
#include <gtest/gtest.h>

#include "app/appTitle.h"
#include "commands/recordingName.h"
#include "commands/wholeNumber.h"
#include "device/libraryText.h"

// The folder is dropped, the name is cut at its first full stop (my.console.exe gives "my"), and
// only the characters after the first are lowered: "window_tests" does not gain a capital.
TEST(ApplicationTitle, NameUpToTheFirstFullStopWithTheRestInLowerCase) {
    EXPECT_EQ(applicationTitle(L"Brasklet.exe"), L"Brasklet");
    EXPECT_EQ(applicationTitle(L"C:\\Tools\\BRASKLET.EXE"), L"Brasklet");
    EXPECT_EQ(applicationTitle(L"/opt/my.console.exe"), L"my");
    EXPECT_EQ(applicationTitle(L"window_tests.exe"), L"window_tests");
    EXPECT_EQ(applicationTitle(L"NoExtension"), L"Noextension");
}

// The last character decides, by its code: "2" and "在" come after the full stop (0x2E) and get
// one, while "!", ")", "," and "-" come before it and do not. A full stop is not after itself, and
// an empty text has no last character.
TEST(FullStopRule, AppendedOnlyAfterCharactersThatSortAfterTheFullStop) {
    const std::pair<const wchar_t*, const wchar_t*> cases[] = {
        {L"文件不存在", L"文件不存在."},
        {L"Disk full", L"Disk full."},
        {L"Done.", L"Done."},
        {L"失败!", L"失败!"},
        {L"a,", L"a,"},
        {L"(x)", L"(x)"},
        {L"end ", L"end "},
        {L"1/2", L"1/2."},
        {L"-", L"-"},
        {L"", L""},
    };
    for (auto [in, out] : cases) EXPECT_EQ(withFullStop(in), out);
}

// With its closing zero, a text of 254 bytes fills 255, the size of the buffer in the next test.
TEST(LibraryText, FitsAt254BytesAndRefusesMore) {
    auto fits = LibraryText::fromAnsi(std::string(254, 'x'));
    ASSERT_TRUE(std::holds_alternative<LibraryText>(fits));
    EXPECT_EQ(std::get<LibraryText>(fits).size(), 254u);
    EXPECT_EQ(std::string(std::get<LibraryText>(fits).c_str()), std::string(254, 'x'));
    EXPECT_EQ(std::get<TextRefusal>(LibraryText::fromAnsi(std::string(255, 'x'))), TextRefusal::TooLong);
    // The length 3 is given because a string made from the bare literal would end at the zero and
    // be a plain "a".
    EXPECT_EQ(std::get<TextRefusal>(LibraryText::fromAnsi(std::string("a\0b", 3))), TextRefusal::Unrepresentable);
    EXPECT_EQ(std::string(std::get<LibraryText>(LibraryText::fromAnsi("")).c_str()), "");
}

TEST(LibraryText, BufferTextStopsAtTheFirstZeroOrTheBound) {
    char buffer[255];
    std::fill(std::begin(buffer), std::end(buffer), 'A');
    // No zero anywhere yet, so only the bound ends the text.
    EXPECT_EQ(textInBuffer(buffer, sizeof buffer).size(), 255u);
    buffer[6] = '\0';
    EXPECT_EQ(textInBuffer(buffer, sizeof buffer), "AAAAAA");
}

TEST(WholeNumber, ReadsLikeTheSpinField) {
    // Blanks may lead but not trail, and one sign may come before the digits or the hexadecimal
    // mark ($ or 0x). Hexadecimal fills all 32 bits, so $FFFFFFFF is -1, whereas a decimal past
    // 2147483647 is refused rather than wrapped.
    const std::pair<const wchar_t*, std::optional<int32_t>> cases[] = {
        {L"3", 3},
        {L"  2", 2},
        {L"+4", 4},
        {L"-1", -1},
        {L"$A", 10},
        {L"0x1f", 31},
        {L"0X10", 16},
        {L"-$2", -2},
        {L"$FFFFFFFF", -1},
        {L"2147483647", 2147483647},
        {L"2147483648", std::nullopt},
        {L"", std::nullopt},
        {L" ", std::nullopt},
        {L"3 ", std::nullopt},
        {L"abc", std::nullopt},
        {L"1.5", std::nullopt},
        {L"$", std::nullopt},
        {L"0x", std::nullopt},
        {L"--1", std::nullopt},
    };
    for (auto [text, value] : cases) EXPECT_EQ(parseWholeNumber(text), value) << std::string(text, text + wcslen(text));
}

TEST(RecordingName, FourteenZeroPaddedDigitsAndMp3) {
    EXPECT_EQ(recordingFileName({2026, 1, 2, 3, 4, 5}), "20260102030405.mp3");
    EXPECT_EQ(recordingFileName({2026, 12, 31, 23, 59, 59}), "20261231235959.mp3");
    // Fourteen digits and the four characters of ".mp3".
    EXPECT_EQ(recordingFileName({2027, 1, 1, 0, 0, 0}).size(), 18u);
}
