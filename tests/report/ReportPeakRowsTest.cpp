// The report of final-test lists that the peak search filled: the quasi-peak table
// says its levels are the main trace's peak levels, on every sheet it runs over.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "ReportFixture.h"
#include "support/RecordingDc.h"

namespace {

TEST(ReportPage, TheQuasiPeakTableOfAPeakSearchIsMarkedPk) {
    for (const bool fromPeaks : {false, true}) {
        SCOPED_TRACE(fromPeaks ? "from the peak search" : "final tests of the file");
        ReportFixture r;
        r.Points(40, 2); // the quasi-peak table runs over two sheets
        r.store.finalTestsFromPeaks = fromPeaks;
        RecordingDc dc;
        DrawReport(dc, 1, r.View(), r.now, 500);
        std::vector<std::string> labels;
        for (const TextRecord& t : dc.texts)
            if (t.at.x == 50 && t.text.starts_with("(")) {
                labels.push_back(t.text);
                EXPECT_EQ(t.color, Rgb(255, 0, 0)) << t.text;
            }
        const std::string qp = fromPeaks ? "(QP) PK" : "(QP)";
        ASSERT_GE(dc.pages, 2);
        EXPECT_EQ(std::count(labels.begin(), labels.end(), qp), 2) << labels.size();
        EXPECT_EQ(labels.size(), 2 + std::count(labels.begin(), labels.end(), "(AV)"));
        EXPECT_EQ(labels.back(), "(AV)");
    }
}

} // namespace
