// The printed report as a PDF file: the mapping of 1/96 inch, the number of sheets, and
// the first page rendered back to pixels by poppler's pdftoppm.
#include <gtest/gtest.h>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QString>
#include <QStringList>
#include <utility>

#include <algorithm>
#include <string>
#include <vector>

#include "report/PrintedReport.h"
#include "ReportFixture.h"
#include "support/FinalTests.h"
#include "support/TestSupport.h"

namespace {

QString Q(const std::string& s) {
    return QString::fromStdString(s);
}

// The standard output of a program; empty when it cannot be run or fails.
QString Run(const QString& program, const QStringList& arguments) {
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit ||
        process.exitCode() != 0)
        return QString();
    return QString::fromUtf8(process.readAllStandardOutput());
}

QString PdfText(const std::string& pdf) {
    return Run(QStringLiteral("pdftotext"), {Q(pdf), QStringLiteral("-")});
}

int PageCount(const std::string& pdf) {
    const QString info = Run(QStringLiteral("pdfinfo"), {Q(pdf)});
    for (const QString& line : info.split(QLatin1Char('\n')))
        if (line.startsWith(QLatin1String("Pages:")))
            return line.mid(6).trimmed().toInt();
    return -1;
}

// Page `page` at 96 dpi: one pixel a logical unit of the report.
QImage RenderPage(const std::string& pdf, int page, const TempDir& dir) {
    const std::string prefix = dir.File("page");
    const QString n = QString::number(page);
    Run(QStringLiteral("pdftoppm"),
        {QStringLiteral("-png"), QStringLiteral("-r"), QStringLiteral("96"), QStringLiteral("-f"),
         n, QStringLiteral("-l"), n, QStringLiteral("-singlefile"), Q(pdf), Q(prefix)});
    return QImage(Q(prefix + ".png"));
}

int Inked(const QImage& image, int x0, int y0, int x1, int y1) {
    int n = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x)
            n += (image.pixel(x, y) & 0xFFFFFF) != 0xFFFFFF;
    return n;
}

TEST(PrintedReport, OneUnitIsOneNinetySixthOfAnInch) {
    struct Case {
        int dpiX;
        int dpiY;
        QSize viewport;
    };
    const Case cases[] = {
        {600, 600, {5000, 3500}},   {300, 300, {2500, 1750}}, {96, 96, {800, 560}},
        {1200, 600, {10000, 3500}}, {100, 100, {833, 583}}, // truncated
    };
    for (const Case& c : cases)
        EXPECT_EQ(PrintViewport(c.dpiX, c.dpiY), c.viewport) << c.dpiX << "x" << c.dpiY;
}

// More than 17 points put the tables on a second sheet, and long tables on as many more
// as they need: every row is printed.
TEST(PrintedReport, MoreThanSeventeenPointsTakeFurtherSheets) {
    struct Case {
        int qp, av, pages;
    } cases[] = {{9, 8, 1},  {9, 9, 2},  {0, 0, 1},  {48, 0, 2},
                 {49, 0, 3}, {51, 0, 3}, {52, 0, 3}, {150, 100, 6}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.qp << " QP, " << c.av << " AV");
        TempDir dir;
        ReportFixture r;
        r.Points(c.qp, c.av);
        const std::string path = dir.File("report.pdf");
        ASSERT_TRUE(WriteReportPdf(path, r.View(), r.now, "sample.bsa"));
        EXPECT_EQ(ReadFileBytes(path).substr(0, 5), "%PDF-");
        EXPECT_EQ(PageCount(path), c.pages);
        const QStringList words = PdfText(path).split(QRegularExpression(QStringLiteral("\\s+")));
        const auto& t = r.store.finalTests;
        for (int column = 0; column < 2; ++column)
            for (int k = 0; k < (column == 0 ? c.qp : c.av); ++k) {
                const QString freq = QString::asprintf(
                    "%.3f", double(FinalTestAt(std::as_const(t), k, column).freq));
                EXPECT_TRUE(words.contains(freq)) << freq.toStdString();
            }
        // The verdict stands at the top, and its lines close the tables: 48 rows leave
        // room for the four of them on the second sheet, 49 do not, and they go on to a
        // third together.
        EXPECT_TRUE(words.contains(QStringLiteral("Result:")));
        EXPECT_TRUE(words.contains(QStringLiteral("Transducer:")));
    }
}

TEST(PrintedReport, PagesShowTheReportWhereItIsLaidOut) {
    TempDir dir;
    ReportFixture r;
    r.Points(9, 9);
    const std::string path = dir.File("report.pdf");
    ASSERT_TRUE(WriteReportPdf(path, r.View(), r.now, "sample.bsa", 600));

    const QImage first = RenderPage(path, 1, dir);
    ASSERT_FALSE(first.isNull());
    EXPECT_EQ(first.width(), 794); // A4 at 96 dpi
    EXPECT_EQ(first.height(), 1123);
    // The title at (285, 20), nothing right of it up to the verdict, which ends at the
    // right edge, and the first separator dotted along y 62.
    EXPECT_GT(Inked(first, 285, 20, 460, 43), 200);
    EXPECT_EQ(Inked(first, 470, 10, 540, 50), 0);
    EXPECT_GT(Inked(first, 560, 28, 650, 45), 50);
    EXPECT_GT(Inked(first, 50, 61, 650, 64), 150);
    // The graph reaches down to 670 on the first sheet, and nothing is below it but
    // the footer.
    EXPECT_GT(Inked(first, 100, 669, 640, 672), 400);
    EXPECT_EQ(Inked(first, 0, 720, 794, 1122 - 30), 0);

    // The tables from the top of the second sheet: the quasi-peak heading at y 30.
    const QImage second = RenderPage(path, 2, dir);
    ASSERT_FALSE(second.isNull());
    EXPECT_GT(Inked(second, 50, 30, 250, 46), 50);
    EXPECT_EQ(Inked(second, 0, 0, 794, 12), 0);
    EXPECT_EQ(Inked(second, 0, 600, 794, 1122 - 30), 0);
}

// A word of the text layer and its box, in points from the page's top-left corner.
struct PdfWord {
    QString text;
    double top = 0;
    double bottom = 0;
};

// The words of page `page`, as pdftotext finds them.
std::vector<PdfWord> PageWords(const std::string& pdf, int page) {
    const QString n = QString::number(page);
    const QString xhtml =
        Run(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), QStringLiteral("-f"), n,
                                          QStringLiteral("-l"), n, Q(pdf), QStringLiteral("-")});
    static const QRegularExpression word(QStringLiteral(
        R"re(<word xMin="[\d.]+" yMin="([\d.]+)" xMax="[\d.]+" yMax="([\d.]+)">([^<]*)</word>)re"));
    std::vector<PdfWord> words;
    for (auto it = word.globalMatch(xhtml); it.hasNext();) {
        const auto m = it.next();
        words.push_back(PdfWord{m.captured(3), m.captured(1).toDouble(), m.captured(2).toDouble()});
    }
    return words;
}

// Each page of the PDF ends with the file's name and "第 n 页 / 共 N 页", on one line
// below every other word of the page: no row reaches the footer.
TEST(PrintedReport, EveryPageEndsWithTheFileNameAndItsNumber) {
    struct Case {
        int qp, av, pages;
    } cases[] = {{9, 9, 2}, {52, 0, 3}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.qp << " QP, " << c.av << " AV");
        TempDir dir;
        ReportFixture r;
        r.Points(c.qp, c.av);
        const std::string path = dir.File("report.pdf");
        ASSERT_TRUE(WriteReportPdf(path, r.View(), r.now, "测量 7.bsa"));
        ASSERT_EQ(PageCount(path), c.pages);
        for (int page = 1; page <= c.pages; ++page) {
            SCOPED_TRACE(page);
            const std::vector<PdfWord> words = PageWords(path, page);
            ASSERT_GE(words.size(), 8u);
            // The footer: the words on the line of the page's lowest word.
            double footTop = words.back().top;
            for (const PdfWord& w : words)
                footTop = std::max(footTop, w.top);
            QStringList footer;
            for (const PdfWord& w : words)
                if (w.top > footTop - 2)
                    footer << w.text;
                else
                    EXPECT_LT(w.bottom, footTop - 2) << w.text.toStdString();
            EXPECT_EQ(footer.join(QLatin1Char(' ')),
                      QStringLiteral("测量 7.bsa 第 %1 页 / 共 %2 页").arg(page).arg(c.pages));
            // At the foot of the A4 sheet, 20 units of 1/96 inch above it.
            EXPECT_NEAR(footTop, (1122 - 20) * 72.0 / 96.0, 2.0);
        }
    }
}

TEST(PrintedReport, UnwritableFileIsRefused) {
    TempDir dir;
    ReportFixture r;
    EXPECT_FALSE(WriteReportPdf(dir.File("missing/report.pdf"), r.View(), r.now, "sample.bsa"));
    EXPECT_TRUE(FilesIn(dir.path()).empty());
}

} // namespace
