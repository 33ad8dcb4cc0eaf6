// The report and the verdict with English in force, and back in Chinese.
#include <algorithm>
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "corrections/FinalTestRows.h"
#include "judgement/Judgement.h"
#include "panels/VerdictNote.h"
#include "platform/UiLanguage.h"
#include "report/ReportPage.h"
#include "ReportFixture.h"
#include "support/FinalTests.h"
#include "support/RecordingDc.h"

namespace {

// Puts English in force for the test, and Chinese back afterwards.
class ReportLanguage : public ::testing::Test {
  protected:
    void SetUp() override { ASSERT_TRUE(InstallUiLanguage(UiLanguage::English)); }
    void TearDown() override { InstallUiLanguage(UiLanguage::Chinese); }
};

std::vector<std::string> Texts(const ReportFixture& r) {
    RecordingDc dc;
    DrawReport(dc, 0, r.View(), r.now);
    std::vector<std::string> texts;
    for (const TextRecord& t : dc.texts)
        texts.push_back(t.text);
    return texts;
}

bool Has(const std::vector<std::string>& texts, const std::string& text) {
    return std::find(texts.begin(), texts.end(), text) != texts.end();
}

TEST_F(ReportLanguage, TheReportIsInEnglishWithItsNumbersInTheirPlaces) {
    ReportFixture r;
    r.Points(2, 2);
    // The second average point, at 0.350 MHz, is 0.5 dB over its limit of 46.
    SetFinalTestAt(r.store.finalTests, 1, 1).level = 46.5f;
    const std::vector<std::string> texts = Texts(r);
    for (const char* fixed :
         {"EMI TEST REPORT", "Organization:", "Start(MHz)", "freq(MHz)", "lev(dBuV)", "final test"})
        EXPECT_TRUE(Has(texts, fixed)) << fixed;
    EXPECT_TRUE(Has(texts, "Result: FAIL (worst margin +0.500 dB at 0.350 MHz, AV)"));
    // No text of the page is left in Chinese.
    for (const std::string& text : texts)
        EXPECT_TRUE(std::all_of(text.begin(), text.end(),
                                [](char c) { return static_cast<unsigned char>(c) < 0x80; }) ||
                    text == "△(lev-Lim)")
            << text;
    EXPECT_EQ(MakeVerdictNote(JudgeMeasurement(r.store)).headline, "Result: FAIL");
    EXPECT_EQ(MakeVerdictNote(JudgeMeasurement(r.store)).what, "worst margin +0.500 dB");

    InstallUiLanguage(UiLanguage::Chinese);
    EXPECT_EQ(MakeVerdictNote(JudgeMeasurement(r.store)).headline, "结论: 不通过");
    EXPECT_EQ(MakeVerdictNote(JudgeMeasurement(r.store)).what, "最大裕量 +0.500 dB");
}

} // namespace
