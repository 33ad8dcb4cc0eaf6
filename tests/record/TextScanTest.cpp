#include <cmath>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <gtest/gtest.h>

#include "record/TextScan.h"

namespace {

TEST(TextScan, ReadsNumbersAsScanfDoes) {
    struct Case {
        const char* text;
        bool ok;
        float value;
    } cases[] = {
        {"0.155", true, 0.155f},
        {"  -3.5e2x", true, -350.0f},
        {"+7", true, 7.0f},
        {".5", true, 0.5f},
        {"0x1p4", true, 16.0f},
        {"1e60", true, INFINITY},
        {"-1e60", true, -INFINITY},
        {"inf", true, INFINITY},
        {"abc", false, 0},
        {"", false, 0},
        {"+-1", false, 0},
        {"-", false, 0},
    };
    for (const auto& c : cases) {
        TextScan scan(c.text);
        float v = -1.0f;
        EXPECT_EQ(scan.Float(v), c.ok) << c.text;
        if (c.ok)
            EXPECT_EQ(v, c.value) << c.text;
        else
            EXPECT_EQ(v, -1.0f) << c.text;
    }
    TextScan nan("nan");
    float v;
    ASSERT_TRUE(nan.Float(v));
    EXPECT_TRUE(std::isnan(v));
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

namespace {

// The conversions that read ahead or take shortcuts must give exactly what the C
// library's strtof gives, for numbers as files carry them and for odd ones.
TEST(TextScan, ShortcutsAgreeWithTheCLibraryOnRandomNumbers) {
    std::mt19937 rng(7);
    const char alphabet[] = "0123456789";
    for (int round = 0; round < 200000; ++round) {
        std::string number;
        if (rng() % 4 == 0)
            number += '-';
        int intDigits = static_cast<int>(rng() % 10);
        for (int i = 0; i < intDigits; ++i)
            number += alphabet[rng() % 10];
        if (rng() % 3 != 0) {
            number += '.';
            int fracDigits = static_cast<int>(rng() % 11);
            for (int i = 0; i < fracDigits; ++i)
                number += alphabet[rng() % 10];
        }
        if (rng() % 8 == 0)
            number += "e" + std::to_string(static_cast<int>(rng() % 30) - 15);
        // What follows the number on the line, and what lies in memory after the line.
        const char* tails[] = {"", " lev:1", "x", ".5", "e", "7"};
        std::string line = number + tails[rng() % 3];
        std::string memory = line + tails[rng() % 6] + std::string(32, static_cast<char>('0' + rng() % 10));

        char* stop = nullptr;
        std::string terminated = line;
        float expected = std::strtof(terminated.c_str(), &stop);
        bool expectOk = stop != terminated.c_str();
        std::size_t expectLength = static_cast<std::size_t>(stop - terminated.c_str());

        for (bool ahead : {false, true}) {
            std::string_view text(memory.data(), line.size());
            TextScan scan = ahead ? TextScan(text, memory.data() + memory.size()) : TextScan(text);
            float value = 0;
            bool ok = scan.Float(value);
            ASSERT_EQ(ok, expectOk) << line;
            if (!ok)
                continue;
            ASSERT_EQ(std::memcmp(&value, &expected, sizeof value), 0) << line << " ahead " << ahead;
            std::string_view rest;
            bool more = scan.Word(rest);
            ASSERT_EQ(more ? static_cast<std::size_t>(rest.data() - memory.data()) : line.size(),
                      more ? line.find_first_not_of(' ', expectLength) : line.size())
                << line;
        }
    }
}

} // namespace
