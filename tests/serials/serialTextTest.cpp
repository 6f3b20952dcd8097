// Which texts can travel as serials: through the window's field, the phone and back to a list.
#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "serials/serialText.h"

namespace {

TEST(SerialText, WhatCanTravelAsASerial) {
    const std::pair<std::string, bool> cases[] = {
        {"SN-0001", true},
        {"S-1001", true},
        {"序列号１", true},
        {"序列号①", true},
        {"\xF0\x9F\x93\x9E", true},  // a character beyond the basic plane, paired in UTF-16
        {"𝄞", true},
        {"", false},
        {std::string("A\0B", 3), false},
        {"\xED\xA0\x80", false},  // a lone high surrogate, as some converters leave it
        {"\xED\xBF\xBF", false},  // a lone low surrogate
        {"\xFF", false},
        {"\xC3", false},
        {"\xE5\xBA", false},      // cut in the middle of a character
        {"\xC0\xB1", false},      // an overlong "1"
        {"\xC0\xAF", false},      // an overlong "/"
        {"\xF4\x90\x80\x80", false},  // past U+10FFFF
    };
    for (const auto& [text, serial] : cases) EXPECT_EQ(serials::isSerialText(text), serial) << text;
}

}  // namespace
