/*
 * Checks the status panel's text, which is built as code page 936 bytes from the measurement
 * settings, the test header and the table names. Each table case starts from a fresh filled
 * record, changes only what it is about, and compares the whole text, so a lost space or line end
 * also fails. Expected texts are written in UTF-8 and converted for the byte comparison. The last
 * two tests look closer at the alignment of the second transducer name and at where a remark is
 * broken into lines.
 */
#include <cmath>
#include <cstring>
#include <functional>
#include <gtest/gtest.h>
#include <string>

#include "panels/StatusText.h"
#include "platform/Cp936.h"
#include "record/DataStore.h"
#include "record/MeasurementParams.h"
#include "record/TextField.h"

namespace {

// Turns a UTF-8 literal into the bytes the record fields hold. A literal without a code page 936
// form fails the test here, but an empty string is returned so that the remaining checks still
// run.
std::string Cp(const std::string& utf8) {
    auto cp = Utf8ToCp936(utf8);
    EXPECT_TRUE(cp.has_value()) << utf8;
    return cp.value_or(std::string());
}

// A record with every text of the panel filled and no scan range set.
struct Records {
    // The empty braces zero the scan ranges, and a range value of 0 gets no line in the text.
    MeasurementParams params{};
    TestHeader header{};
    TableNames names{};
    Records() {
        params.detectorMode = kDetectorPeak;
        // The panel names the tables in force; the settings' choice is another one.
        SetTextField(params.limitName, "CHOSEN");
        SetTextField(names.limitName, "CISPR22B");
        SetTextField(names.transducerName, "LISN");
        SetTextField(names.avTransducerName, "AVT");
        SetTextField(header.ttime, "30");
        SetTextField(header.testorgan, "Lab");
        SetTextField(header.operatorName, "Li");
        SetTextField(header.eut, "Monitor");
        // The only text here that needs converting; the ASCII ones have the same bytes in both
        // encodings.
        SetTextField(header.testplace, Cp("屏蔽室1"));
        SetTextField(header.testtime, "2006/5/17/14:5");
        SetTextField(header.remark, "none");
    }
};

// Everything between the range lines and the remark, for the texts of Records.
const std::string kMiddle = " 测量时间: 30 ms\r\n"
                            " 限制标准: CISPR22B\r\n"
                            " 传导因子: LISN\r\n" +
                            std::string(11, ' ') + "AVT\r\n" +
                            " 测试单位:Lab\r\n"
                            " 测试人员:Li\r\n"
                            " 被测设备:Monitor\r\n"
                            " 测试地点:屏蔽室1\r\n"
                            " 2006/5/17/14:5\r\n"
                            " 备注: \r\n"
                            " ";

// 30 characters are 60 bytes in code page 936 but 90 in UTF-8, so line breaks counted on the UTF-8
// form would fall elsewhere.
const std::string kThirtyDoubleByte =
    "一二三四五六七八九十甲乙丙丁戊己庚辛壬癸子丑寅卯辰巳午未申酉";

// One row of the table: the change is applied to a newly made Records, so no row depends on those
// before it.
struct Case {
    const char* name;
    std::function<void(Records&)> change;
    std::string expected; // UTF-8
};

TEST(StatusText, IsBuiltFromTheRecords) {
    const Case cases[] = {
        {"empty texts, no ranges",
         [](Records& r) {
             // Clearing the records shows that labels, indents and line ends stay when their
             // values are empty.
             r.params = MeasurementParams{};
             r.params.detectorMode = kDetectorQuasiPeak;
             r.header = TestHeader{};
             r.names = TableNames{};
         },
         " 准峰值\r\n"
         " 测量时间:  ms\r\n"
         " 限制标准: \r\n"
         " 传导因子: \r\n" +
             std::string(11, ' ') + "\r\n" +
             " 测试单位:\r\n"
             " 测试人员:\r\n"
             " 被测设备:\r\n"
             " 测试地点:\r\n"
             " \r\n"
             " 备注: \r\n"
             " "},
        {"all ranges 0", [](Records&) {}, " 峰值\r\n" + kMiddle + "none"},
        {"main range only",
         [](Records& r) {
             r.params.startFreq = 0.15;
             r.params.stopFreq = 30;
             r.params.freqStep = 0.005;
         },
         " 峰值\r\n 起始频率:0.150MHz\r\n 终止频率:30.000MHz\r\n 步长:0.005MHz\r\n" + kMiddle +
             "none"},
        {"further ranges: start without stop, negative, NaN, complete",
         [](Records& r) {
             r.params.startFreq = 0.15;
             r.params.stopFreq = 30;
             r.params.freqStep = 0.005;
             // Negative values are left out just like 0, so this range adds no line.
             r.params.rangeStart[0] = -1;
             r.params.rangeStop[0] = -2;
             r.params.rangeStep[0] = -0.1;
             // Each value is judged by itself: the start of 30 gets its line, while the stop of 0
             // and the NaN step get none.
             r.params.rangeStart[1] = 30;
             r.params.rangeStop[1] = 0;
             r.params.rangeStep[1] = NAN;
             // Range 2 stays all 0, and the gap must not end the list: range 3 is still printed.
             r.params.rangeStart[3] = 200;
             r.params.rangeStop[3] = 1000;
             r.params.rangeStep[3] = 0.1;
         },
         " 峰值\r\n 起始频率:0.150MHz\r\n 终止频率:30.000MHz\r\n 步长:0.005MHz\r\n"
         " 起始频率:30.000MHz\r\n"
         " 起始频率:200.000MHz\r\n 终止频率:1000.000MHz\r\n 步长:0.100MHz\r\n" +
             kMiddle + "none"},
        {"average detector", [](Records& r) { r.params.detectorMode = kDetectorAverage; },
         " 平均值\r\n" + kMiddle + "none"},
        {"peak and average detector",
         [](Records& r) { r.params.detectorMode = kDetectorPeakAverage; },
         " PK+AV\r\n" + kMiddle + "none"},
        {"detector above the codes", [](Records& r) { r.params.detectorMode = 4; },
         " \r\n" + kMiddle + "none"},
        {"negative detector", [](Records& r) { r.params.detectorMode = -1; },
         " \r\n" + kMiddle + "none"},
        {"30 double-byte characters: 11, 10, 9",
         [](Records& r) { SetTextField(r.header.remark, Cp(kThirtyDoubleByte)); },
         " 峰值\r\n" + kMiddle +
             "一二三四五六七八九十甲\r\n 乙丙丁戊己庚辛壬癸子\r\n 丑寅卯辰巳午未申酉"},
        {"20 single-byte characters: no break",
         [](Records& r) { SetTextField(r.header.remark, "ABCDEFGHIJKLMNOPQRST"); },
         " 峰值\r\n" + kMiddle + "ABCDEFGHIJKLMNOPQRST"},
        {"21 single-byte characters: a break after the last",
         [](Records& r) { SetTextField(r.header.remark, "ABCDEFGHIJKLMNOPQRSTU"); },
         " 峰值\r\n" + kMiddle + "ABCDEFGHIJKLMNOPQRSTU\r\n "},
        {"46 single-byte characters: breaks after 21 and 41",
         [](Records& r) {
             // The first break follows the character that holds byte 20, counted from 0. Here that
             // is the 21st letter; the next 20 characters fill the second line and the last 5 the
             // third, 21 + 20 + 5 = 46.
             SetTextField(r.header.remark, "abcdefghijklmnopqrstu0123456789ABCDEFGHIJ-----");
         },
         " 峰值\r\n" + kMiddle + "abcdefghijklmnopqrstu\r\n 0123456789ABCDEFGHIJ\r\n -----"},
        {"mixed: a double-byte character ending on byte 20",
         [](Records& r) { SetTextField(r.header.remark, Cp("ABCDEFGHIJKLMNOPQRS满载XY")); },
         " 峰值\r\n" + kMiddle + "ABCDEFGHIJKLMNOPQRS满\r\n 载XY"},
        {"mixed: a double-byte character over byte 20, the break one byte later",
         [](Records& r) { SetTextField(r.header.remark, Cp("ABCDEFGHIJKLMNOPQRST满载XY")); },
         " 峰值\r\n" + kMiddle + "ABCDEFGHIJKLMNOPQRST满\r\n 载XY"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Records r;
        c.change(r);
        const std::string text = BuildStatusText(r.params, r.header, r.names);
        // Compared as UTF-8 first, so that a failure prints readable characters.
        EXPECT_EQ(Cp936ToUtf8(text), c.expected);
        EXPECT_EQ(text, Cp(c.expected)); // the bytes themselves, in code page 936
    }
}

// The indent is 11 columns: a leading space, four Chinese characters of two columns each, the
// colon and the space after it, 1 + 8 + 1 + 1.
TEST(StatusText, AvTransducerStandsUnderThePkQpTransducer) {
    Records r;
    SetTextField(r.names.transducerName, "LISN-ENV216");
    SetTextField(r.names.avTransducerName, "AV-ENV216");
    const std::string text = Cp936ToUtf8(BuildStatusText(r.params, r.header, r.names));
    const std::string pkqp = " 传导因子: LISN-ENV216\r\n";
    const auto at = text.find(pkqp);
    // Must stop the test: with npos the sum below would wrap round and compare an unrelated piece
    // of the text.
    ASSERT_NE(at, std::string::npos);
    // Right under the name: as many spaces as the label is wide, a Chinese character two.
    EXPECT_EQ(text.substr(at + pkqp.size(), 11 + 11), std::string(11, ' ') + "AV-ENV216\r\n");
}

TEST(StatusText, RemarkBreaksNeverSplitADoubleByteCharacter) {
    // The 100 bytes of a full remark field without a terminator: 50 double-byte
    // characters, broken after bytes 21, 41, 61 and 81.
    TestHeader header{};
    const std::string fifty = Cp(kThirtyDoubleByte + "一二三四五六七八九十甲乙丙丁戊己庚辛壬癸");
    // The copy below reads exactly the field's size, so a shorter source would be read past its
    // end.
    ASSERT_EQ(fifty.size(), sizeof header.remark);
    std::memcpy(header.remark, fifty.data(), sizeof header.remark);
    EXPECT_EQ(Cp936ToUtf8(WrapRemark(GetTextField(header.remark))),
              "一二三四五六七八九十甲\r\n 乙丙丁戊己庚辛壬癸子\r\n 丑寅卯辰巳午未申酉一\r\n"
              " 二三四五六七八九十甲\r\n 乙丙丁戊己庚辛壬癸");

    // Code page 936 has double-byte characters whose second byte is below 0x80
    // ("丂" is 0x81 0x40). Counting only the high bytes would take byte 20, the first
    // half of "啊", for the end of a character and break inside it.
    const std::string mixed = Cp("ABCDEFGHIJKLMNOPQR丂啊X");
    // The letters take bytes 0 to 17, "丂" 18 and 19, "啊" 20 and 21. Without a second byte below
    // 0x80 the case would prove nothing, so that is checked first.
    ASSERT_EQ(static_cast<unsigned char>(mixed[19]), 0x40);
    EXPECT_EQ(WrapRemark(mixed), Cp("ABCDEFGHIJKLMNOPQR丂啊") + "\r\n " + "X");
    // A lead byte left alone at the end is copied, with no break after it.
    EXPECT_EQ(WrapRemark(std::string(20, 'a') + "\xB0"), std::string(20, 'a') + "\xB0");
    // An empty remark gets neither a break nor an indent.
    EXPECT_EQ(WrapRemark(""), "");
}

} // namespace
