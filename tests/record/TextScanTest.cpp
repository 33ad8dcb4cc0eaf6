#include <cmath>
#include <gtest/gtest.h>
#include <string>

#include "record/TextScan.h"

namespace {

TEST(TextScan, ReadsNumbersAsScanfDoes) {
    // What %f takes (up to `rest`) and the value it gives, where its reading differs from
    // strtof's or from a plain decimal reading.
    struct Case {
        const char* text;
        bool ok;
        float value;
        const char* rest; // what is left after the number
    } cases[] = {
        {"0.155", true, 0.155f, ""},
        {"  -3.5e2x", true, -350.0f, "x"},
        {"+7", true, 7.0f, ""},
        {".5", true, 0.5f, ""},
        {"5.", true, 5.0f, ""},
        {"1.2.3", true, 1.2f, ".3"},
        {"1e5e3", true, 1e5f, "e3"},
        {"1e lev", true, 1.0f, " lev"}, // an exponent mark without digits is taken
        {"2.5E+ x", true, 2.5f, " x"},
        {"1ee", true, 1.0f, "e"},
        {"0x1p4", true, 16.0f, ""},
        {"-0x10 ", true, -16.0f, " "},
        {"0X1.8P1", true, 3.0f, ""},
        {"0x1p", true, 1.0f, ""},
        {"0x.8", true, 0.5f, ""},
        {"0x.p1", true, 0.0f, "p1"},
        {"00x1", true, 0.0f, "x1"},
        {"0x", false, 0, ""}, // strtof reads 0 and stops before the x
        {"-0xg", false, 0, ""},
        {"0xp1", false, 0, ""},
        {"1e60", true, INFINITY, ""},
        {"-1e60", true, -INFINITY, ""},
        {"1e-50", true, 0.0f, ""},
        {"inf", true, INFINITY, ""},
        {"-Infinity;", true, -INFINITY, ";"},
        {"infix", false, 0, ""}, // strtof reads inf
        {"infinit", false, 0, ""},
        {"abc", false, 0, ""},
        {"", false, 0, ""},
        {"+-1", false, 0, ""},
        {"- 1", false, 0, ""},
        {"-", false, 0, ""},
        {"-.", false, 0, ""},
        {".e5", false, 0, ""},
    };
    for (const auto& c : cases) {
        TextScan scan(c.text);
        float v = -1.0f;
        EXPECT_EQ(scan.Float(v), c.ok) << c.text;
        if (c.ok) {
            EXPECT_EQ(v, c.value) << c.text;
            EXPECT_EQ(std::signbit(v), std::signbit(c.value)) << c.text;
            // The number ends where the rest begins.
            std::string_view more;
            EXPECT_TRUE(scan.Literal(c.rest) && !scan.Word(more)) << c.text;
        } else {
            EXPECT_EQ(v, -1.0f) << c.text;
        }
    }
    for (const char* text : {"nan", "-NaN", "nan(12)"}) {
        TextScan scan(text);
        float v;
        ASSERT_TRUE(scan.Float(v)) << text;
        EXPECT_TRUE(std::isnan(v)) << text;
        EXPECT_EQ(std::signbit(v), text[0] == '-') << text;
        std::string_view rest;
        EXPECT_EQ(scan.Word(rest) ? rest : std::string_view(), text[3] == '(' ? "(12)" : "");
    }
}

TEST(TextScan, BlanksInAPatternMatchAnyWhiteSpace) {
    for (const char* text : {"1 lev:2", "1lev:2", "1 \t lev: 2"}) {
        TextScan scan(text);
        float a, b;
        EXPECT_TRUE(scan.Float(a) && scan.Literal(" lev:") && scan.Float(b)) << text;
        EXPECT_EQ(b, 2.0f);
    }
    TextScan wrong("1 level:2");
    float a;
    EXPECT_TRUE(wrong.Float(a));
    EXPECT_FALSE(wrong.Literal(" lev:"));
}

TEST(TextScan, WordsAndIntegers) {
    TextScan scan("  Li Ming  42 -7 99999999999");
    std::string_view w;
    ASSERT_TRUE(scan.Word(w));
    EXPECT_EQ(w, "Li");
    ASSERT_TRUE(scan.Word(w));
    EXPECT_EQ(w, "Ming");
    std::int32_t i;
    ASSERT_TRUE(scan.Int(i));
    EXPECT_EQ(i, 42);
    ASSERT_TRUE(scan.Int(i));
    EXPECT_EQ(i, -7);
    ASSERT_TRUE(scan.Int(i));
    EXPECT_EQ(i, 2147483647);
    EXPECT_FALSE(scan.Word(w));
    EXPECT_FALSE(scan.Int(i));
}

} // namespace
