// The exported bitmap file, read back byte by byte: its headers, its size and the
// pixels at known places of the picture.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "judgement/Judgement.h"
#include "record/RecordFiles.h"
#include "report/BitmapExport.h"
#include "ReportFixture.h"
#include "support/FinalTests.h"
#include "support/RecordingDc.h"
#include "support/TestSupport.h"

namespace {

// 16-bit 5-5-5 words of the colours the pictures use.
constexpr std::uint16_t kWhite = 0x7FFF;
constexpr std::uint16_t kNearBlack = 0x0000; // RGB(1, 1, 1) keeps no bit in five
constexpr std::uint16_t kPaperGrey = 0x4210; // RGB(128, 128, 128)
constexpr std::uint16_t kBlue = 0x001F;
constexpr std::uint16_t kRed = 0x7C00;

struct BitmapFile {
    std::string bytes;

    std::uint32_t U16(std::size_t at) const {
        return static_cast<unsigned char>(bytes.at(at)) |
               static_cast<unsigned char>(bytes.at(at + 1)) << 8;
    }
    std::uint32_t U32(std::size_t at) const { return U16(at) | U16(at + 2) << 16; }
    int Height() const { return static_cast<int>(U32(22)); }
    // The pixel at (x, y) from the picture's top-left corner; the file holds the rows
    // bottom-up.
    std::uint16_t Pixel(int x, int y) const {
        const std::size_t row = static_cast<std::size_t>(Height() - 1 - y);
        return static_cast<std::uint16_t>(U16(54 + row * 1500 + static_cast<std::size_t>(x) * 2));
    }
    int CountNot(std::uint16_t colour, int x0, int y0, int x1, int y1) const {
        int n = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x)
                n += Pixel(x, y) != colour;
        return n;
    }
};

BitmapFile Export(const ReportFixture& r, int fileKind, const TempDir& dir) {
    const std::string path = dir.File("picture.bmp");
    EXPECT_TRUE(WriteBitmapFile(path, r.View(), fileKind, r.now));
    return BitmapFile{ReadFileBytes(path)};
}

// A flat main trace at 25 and a flat average trace at 15 dBuV over the whole band.
void FlatTraces(ReportFixture& r) {
    for (int i = 0; i <= 3000; ++i) {
        const float f = 0.15f + 29.85f * static_cast<float>(i) / 3000.0f;
        r.store.scanTrace.Set(f, 25.0f);
        r.store.avTrace.Set(f, 15.0f);
    }
}

TEST(BitmapExport, HeadersAndSizeFollowThePointCount) {
    struct Case {
        int qp;
        int av;
        int fileKind;
        int height;
        int picture; // the report's picture has room for the verdict's lines too
    };
    // The report's verdict, its limit, the rows judged and the transducer: four lines.
    const Case cases[] = {
        {0, 0, kFileReceiverText, 800, 880}, {2, 2, kFileReceiverText, 800, 880},
        {3, 2, kFileReceiverText, 820, 900}, {0, 0, kFileRecords18, 800, 800},
        {3, 2, kFileRecords26, 820, 820},    {100, 100, kFileReceiverText, 4720, 4800},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.qp << " QP, " << c.av << " AV, kind " << c.fileKind);
        TempDir dir;
        ReportFixture r;
        r.Points(c.qp, c.av);
        EXPECT_EQ(BitmapHeight(r.params, r.store.finalTests), c.height);
        const BitmapFile file = Export(r, c.fileKind, dir);
        const std::uint32_t size = 1500u * static_cast<std::uint32_t>(c.picture) + 54u;
        ASSERT_EQ(file.bytes.size(), size);
        EXPECT_EQ(file.bytes.substr(0, 2), "BM");
        const std::pair<std::size_t, std::uint32_t> fields32[] = {
            {2, size}, {10, 54}, {14, 40}, {18, 750}, {22, static_cast<std::uint32_t>(c.picture)},
            {30, 0},   {34, 0},  {38, 0},  {42, 0},   {46, 0},
            {50, 0}};
        for (auto [at, value] : fields32)
            EXPECT_EQ(file.U32(at), value) << "offset " << at;
        const std::pair<std::size_t, std::uint32_t> fields16[] = {
            {6, 0}, {8, 0}, {26, 1}, {28, 16}};
        for (auto [at, value] : fields16)
            EXPECT_EQ(file.U16(at), value) << "offset " << at;
        // Bit 15 of a pixel is never set.
        for (std::size_t at = 54; at < file.bytes.size(); at += 2)
            ASSERT_EQ(file.U16(at) & 0x8000u, 0u) << at;
    }
}

// Each scan range beyond the first moves the rows down; the picture grows with them so
// that the last row is inside it. With one range it keeps its size.
TEST(BitmapExport, EveryRowFitsWhateverTheScanRanges) {
    struct Case {
        int ranges;
        int qp;
        int av;
        int height;
    } cases[] = {
        {0, 3, 2, 820}, {4, 3, 2, 900}, {4, 0, 0, 880}, {2, 10, 10, 1160}, {4, 100, 100, 4800}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << c.ranges << " further ranges, " << c.qp << " QP, " << c.av << " AV");
        ReportFixture r;
        r.FurtherRanges(c.ranges);
        r.Points(c.qp, c.av);
        EXPECT_EQ(BitmapHeight(r.params, r.store.finalTests), c.height);
        RecordingDc dc;
        DrawReport(dc, 0, r.View(), r.now);
        // The rows fit the picture the tables need; the verdict's lines come under them.
        const int picture = ReportBitmapHeight(r.params, r.store, JudgeMeasurement(r.store));
        for (const TextRecord& t : dc.texts)
            EXPECT_LE(t.at.y + 20, t.text.starts_with("△") || t.at.x != 130 ? picture : c.height)
                << t.text << " at " << t.at.y;
    }
    // Without any range the rows move up and the picture keeps its size.
    ReportFixture none;
    none.params.startFreq = 0.0;
    none.Points(3, 2);
    EXPECT_EQ(BitmapHeight(none.params, none.store.finalTests), 820);
}

// The picture counts the rows as the tables draw them, also those of a negative or
// not-a-number frequency after the first row; a column whose first row is no point
// draws nothing.
TEST(BitmapExport, TheHeightFollowsTheRowsTheTablesDraw) {
    struct Case {
        const char* name;
        std::vector<float> qp, av;
        int height;
    } cases[] = {
        {"one row, then 69 negative ones",
         [] {
             std::vector<float> f(70, -1.0f);
             f[0] = 1.0f;
             return f;
         }(),
         {},
         720 + 20 * 70},
        {"a negative first row is a row too", {-1.0f, 2.0f, 3.0f, 4.0f, 5.0f, 6.0f}, {}, 840},
        {"not-a-number rows", {1.0f, NAN, NAN, NAN, NAN}, {2.0f, -3.0f}, 720 + 20 * 7},
        {"two columns of different lengths", {1.0f, 2.0f}, {1.0f, 2.0f, 3.0f, 4.0f}, 720 + 20 * 6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ReportFixture r;
        r.store.finalTests = FinalTestTable{};
        for (std::size_t k = 0; k < c.qp.size(); ++k) {
            SetFinalTestAt(r.store.finalTests, k, 0).freq = c.qp[k];
            SetFinalTestAt(r.store.finalTests, k, 0).level = 40.0f;
        }
        for (std::size_t k = 0; k < c.av.size(); ++k) {
            SetFinalTestAt(r.store.finalTests, k, 1).freq = c.av[k];
            SetFinalTestAt(r.store.finalTests, k, 1).level = 30.0f;
        }
        EXPECT_EQ(BitmapHeight(r.params, r.store.finalTests), c.height);
        const int height = ReportBitmapHeight(r.params, r.store, JudgeMeasurement(r.store));
        RecordingDc dc;
        DrawReport(dc, 0, r.View(), r.now);
        for (const TextRecord& t : dc.texts)
            EXPECT_LE(t.at.y + 20, height) << t.text << " at " << t.at.y;
    }
}

// The report's picture grows by a row for each line of the verdict and its grounds, which
// lie inside it with every other text; the graph of a record file has no such lines.
TEST(BitmapExport, TheReportPictureHasRoomForTheResultLine) {
    struct Case {
        int ranges, qp, av;
        bool limits;
        int height;
    } cases[] = {
        {0, 0, 0, true, 880}, {0, 2, 2, true, 880},      {0, 3, 2, false, 900},
        {0, 3, 2, true, 900}, {4, 100, 100, true, 4880}, {4, 0, 0, true, 960},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.ranges << " further ranges, " << c.qp << " QP, "
                                        << c.av << " AV, limits " << c.limits);
        ReportFixture r;
        r.FurtherRanges(c.ranges);
        r.Points(c.qp, c.av);
        if (!c.limits)
            r.store.limits = LimitTable{};
        EXPECT_EQ(ReportBitmapHeight(r.params, r.store, JudgeMeasurement(r.store)), c.height);
        RecordingDc dc;
        DrawReport(dc, 0, r.View(), r.now);
        for (const TextRecord& t : dc.texts)
            EXPECT_LE(t.at.y + 20, c.height) << t.text << " at " << t.at.y;
        EXPECT_EQ(RenderBitmapPicture(r.View(), kFileReceiverText, r.now).height(), c.height);
        EXPECT_EQ(RenderBitmapPicture(r.View(), kFileRecords26, r.now).height(),
                  BitmapHeight(r.params, r.store.finalTests));
    }
}

TEST(BitmapExport, ReportPictureOfAReceiverTextFile) {
    TempDir dir;
    ReportFixture r;
    FlatTraces(r);
    const BitmapFile file = Export(r, kFileReceiverText, dir);
    // Without final tests: the verdict, its limit, the rows judged, the scan and the
    // transducer under the graph.
    ASSERT_EQ(file.Height(), 900);
    // White where nothing is drawn, the title's ink at (285, 20), right of it nothing up
    // to the verdict, which ends at the report's right edge.
    EXPECT_EQ(file.Pixel(5, 5), kWhite);
    EXPECT_EQ(file.Pixel(745, 895), kWhite);
    EXPECT_GT(file.CountNot(kWhite, 285, 20, 460, 43), 100);
    EXPECT_EQ(file.CountNot(kWhite, 470, 15, 520, 50), 0);
    EXPECT_GT(file.CountNot(kWhite, 560, 28, 650, 45), 50);
    EXPECT_EQ(file.CountNot(kWhite, 651, 15, 750, 50), 0);
    // The graph lies in (80, 280)-(650, 520): its border near-black, the level line at
    // 50 dBuV dotted in the paper grey (three on, three off from the left edge), the
    // traces in blue at 25 and red at 15 dBuV.
    EXPECT_EQ(file.Pixel(300, 520), kNearBlack);
    EXPECT_EQ(file.Pixel(80, 400), kNearBlack);
    EXPECT_EQ(file.Pixel(81, 400), kPaperGrey);
    EXPECT_EQ(file.Pixel(82, 400), kPaperGrey);
    EXPECT_EQ(file.Pixel(84, 400), kWhite);
    EXPECT_EQ(file.Pixel(87, 400), kPaperGrey);
    EXPECT_EQ(file.Pixel(300, 460), kBlue);
    EXPECT_EQ(file.Pixel(300, 484), kRed);
    // The separators: dotted blue from x 50.
    EXPECT_EQ(file.Pixel(50, 62), kBlue);
    EXPECT_EQ(file.Pixel(53, 62), kWhite);
}

TEST(BitmapExport, GraphAloneForARecordFile) {
    TempDir dir;
    ReportFixture r;
    FlatTraces(r);
    const BitmapFile file = Export(r, kFileRecords26, dir);
    ASSERT_EQ(file.Height(), 800);
    // Nothing of the report: white above the graph's labels and left of them.
    EXPECT_EQ(file.CountNot(kWhite, 0, 0, 750, 85), 0);
    EXPECT_EQ(file.CountNot(kWhite, 0, 0, 40, 800), 0);
    EXPECT_EQ(file.CountNot(kWhite, 0, 700, 750, 800), 0);
    // The graph in (80, 100)-(650, 650), H = 550.
    EXPECT_EQ(file.Pixel(300, 650), kNearBlack);
    EXPECT_EQ(file.Pixel(650, 300), kNearBlack);
    EXPECT_EQ(file.Pixel(81, 375), kPaperGrey);   // the level line at 50
    EXPECT_EQ(file.Pixel(300, 100 + 412), kBlue); // 25 dBuV: 0.75 · 550, truncated
}

TEST(BitmapExport, SavedFileIsThePictureDrawn) {
    TempDir dir;
    ReportFixture r;
    FlatTraces(r);
    r.Points(6, 6);
    MessageRecorder messages;
    const std::string path = dir.File("report.bmp");
    ASSERT_TRUE(ExportBitmap(path, r.View(), kFileReceiverText, r.now));
    EXPECT_TRUE(messages.texts.empty());
    EXPECT_EQ(ReadFileBytes(path), EncodeBitmap(RenderBitmapPicture(r.View(), 2, r.now)));
    EXPECT_EQ(FilesIn(dir.path()), std::vector<std::string>{"report.bmp"});
}

// A file that cannot be written is told to the user, and never leaves a part of a
// picture behind: an old file stays as it was.
TEST(BitmapExport, FailureIsToldAndLeavesNoPartialFile) {
    ReportFixture r;
    {
        TempDir dir;
        MessageRecorder messages;
        EXPECT_FALSE(ExportBitmap(dir.File("missing/report.bmp"), r.View(), 2, r.now));
        EXPECT_EQ(messages.texts,
                  std::vector<std::string>{"保存文件失败\n" + dir.File("missing/report.bmp") +
                                           "：文件夹不存在"});
        EXPECT_TRUE(FilesIn(dir.path()).empty());
    }
    {
        TempDir dir;
        const std::string path = dir.File("report.bmp");
        WriteFileBytes(path, "the old picture");
        MessageRecorder messages;
        {
            FileSizeLimit full(100000); // the disk fills up part way through
            EXPECT_FALSE(ExportBitmap(path, r.View(), 2, r.now));
        }
        EXPECT_EQ(messages.texts,
                  std::vector<std::string>{"保存文件失败\n" + path + "：文件超出了允许的大小"});
        EXPECT_EQ(ReadFileBytes(path), "the old picture");
        EXPECT_EQ(FilesIn(dir.path()), std::vector<std::string>{"report.bmp"});
    }
}

} // namespace
