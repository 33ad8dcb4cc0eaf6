#include <gtest/gtest.h>

#include "platform/Cp936.h"

namespace {

// "测量状态" in code page 936.
const std::string kMeasureStatus = "\xB2\xE2\xC1\xBF\xD7\xB4\xCC\xAC";

TEST(Cp936, ConvertsBothWays) {
    EXPECT_EQ(Cp936ToUtf8(kMeasureStatus), "测量状态");
    EXPECT_EQ(Utf8ToCp936("测量状态"), kMeasureStatus);
    EXPECT_EQ(Cp936ToUtf8("ClassB-1"), "ClassB-1");
    EXPECT_EQ(Utf8ToCp936("dBuV"), "dBuV");
}

TEST(Cp936, DamagedBytesShowAsReplacementCharacters) {
    // A lead byte at the very end has lost its trail byte.
    EXPECT_EQ(Cp936ToUtf8("ab\xB2"), "ab\xEF\xBF\xBD");
    EXPECT_EQ(Cp936ToUtf8("\xFF"
                          "a"),
              "\xEF\xBF\xBD"
              "a");
}

TEST(Cp936, TextWithoutCodePageFormIsRefused) {
    EXPECT_FALSE(Utf8ToCp936("Ω≠😀").has_value());
    EXPECT_FALSE(Utf8ToCp936("\xC3").has_value()); // not UTF-8
}

TEST(Cp936, FitLengthNeverSplitsADoubleByteCharacter) {
    struct Case {
        std::string text;
        std::size_t max;
        std::size_t expected;
    } cases[] = {
        {"abcdef", 4, 4},
        {"abc", 12, 3},
        {"a" + kMeasureStatus, 4, 3}, // a + one character; the second would split
        {"a" + kMeasureStatus, 5, 5},
        {kMeasureStatus, 1, 0},
        {"ab\xB2", 3, 3}, // a lone lead byte at the end counts as one byte
    };
    for (const auto& c : cases)
        EXPECT_EQ(Cp936FitLength(c.text, c.max), c.expected) << c.text << " in " << c.max;
}

} // namespace
