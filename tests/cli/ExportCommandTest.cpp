// `ravur --export OUT FILE` as the command line runs it: in a program without a Qt
// application object and without a display.
#include <gtest/gtest.h>
#include <QImage>
#include <QString>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <sstream>
#include <string>
#include <sys/stat.h>

#include "cli/ExportCommand.h"
#include "graph/ReferenceTraces.h"
#include "record/DataStore.h"
#include "record/MeasurementParams.h"
#include "support/TestSupport.h"

namespace {

class ExportCommand : public testing::Test {
  protected:
    void SetUp() override {
        // A machine without a display, and a platform asked for that would need one:
        // the export draws offscreen regardless.
        unsetenv("DISPLAY");
        unsetenv("WAYLAND_DISPLAY");
        setenv("QT_QPA_PLATFORM", "xcb", 1);
    }

    int Export(const std::string& out, const std::string& file) {
        MeasurementParams params{};
        DataStore store;
        std::ostringstream errors;
        const int status = RunExport(out, file, dir.MakeWorkingFolder(), params, store, errors);
        err = errors.str();
        return status;
    }

    TempDir dir;
    std::string err;
};

std::uint16_t U16(const std::string& b, std::size_t at) {
    return static_cast<std::uint16_t>(static_cast<unsigned char>(b.at(at)) |
                                      static_cast<unsigned char>(b.at(at + 1)) << 8);
}

TEST_F(ExportCommand, WritesTheBitmapThePngAndThePdf) {
    const std::string bmp = dir.File("report.bmp");
    ASSERT_EQ(Export(bmp, SamplePath("sample.bsa")), 0) << err;
    EXPECT_EQ(err, "");
    const std::string bytes = ReadFileBytes(bmp);
    // The sample has 12 final-test points: H = 720 + 240, and 20 for each of the verdict's
    // lines: the verdict, its limit, the rows judged, the scan and the transducer.
    ASSERT_EQ(bytes.size(), 1500u * 1060u + 54u);
    EXPECT_EQ(U16(bytes, 22), 1060);

    // The PNG holds the same picture, pixel for pixel.
    const std::string png = dir.File("report.PNG");
    ASSERT_EQ(Export(png, SamplePath("sample.bsa")), 0) << err;
    const QImage picture =
        QImage(QString::fromStdString(png)).convertToFormat(QImage::Format_RGB555);
    ASSERT_EQ(picture.size(), QSize(750, 1060));
    int differing = 0;
    for (int y = 0; y < 1060; ++y) {
        const auto* line = reinterpret_cast<const std::uint16_t*>(picture.constScanLine(y));
        for (int x = 0; x < 750; ++x)
            differing +=
                line[x] != U16(bytes, 54 + static_cast<std::size_t>(1059 - y) * 1500 + 2 * x);
    }
    EXPECT_EQ(differing, 0);

    const std::string pdf = dir.File("report.pdf");
    ASSERT_EQ(Export(pdf, SamplePath("sample.bsa")), 0) << err;
    EXPECT_EQ(ReadFileBytes(pdf).substr(0, 5), "%PDF-");
}

TEST_F(ExportCommand, DrawsTheReferencesInTheReport) {
    auto pixelsOf = [](const QImage& image, Color c) {
        QImage one(1, 1, QImage::Format_RGB555);
        one.fill(QColor(RedOf(c), GreenOf(c), BlueOf(c)));
        int n = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                n += image.pixel(x, y) == one.pixel(0, 0);
        return n;
    };
    FileCommand command;
    command.out = dir.File("report.png");
    command.file = SamplePath("sample.bsa");
    command.references = {SamplePath("conducted26.dat"), SamplePath("sample.bsa")};
    MeasurementParams params{};
    DataStore store;
    std::ostringstream errors;
    ASSERT_EQ(RunExport(command, dir.MakeWorkingFolder(), params, store, errors), 0)
        << errors.str();
    const QImage picture =
        QImage(QString::fromStdString(command.out)).convertToFormat(QImage::Format_RGB555);
    EXPECT_GT(pixelsOf(picture, ReferenceColor(0)), 200);
    EXPECT_GT(pixelsOf(picture, ReferenceColor(1)), 200);

    command.references.push_back(dir.File("missing.bsa"));
    std::ostringstream refused;
    EXPECT_EQ(RunExport(command, dir.MakeWorkingFolder(), params, store, refused), 1);
    EXPECT_EQ(refused.str(), "ravur: cannot open reference " + dir.File("missing.bsa") +
                                 ": No such file or directory\n");
}

TEST_F(ExportCommand, RecordFileGivesTheGraphAlone) {
    const std::string bmp = dir.File("graph.bmp");
    ASSERT_EQ(Export(bmp, SamplePath("radiated18.dat")), 0) << err;
    const std::string bytes = ReadFileBytes(bmp);
    ASSERT_EQ(bytes.size(), 1500u * 800u + 54u);
    // No title: the rows above the graph (the top 80 of 800, stored last) are white.
    const std::string top = bytes.substr(54 + 720 * 1500);
    EXPECT_TRUE(std::all_of(top.begin(), top.end(), [i = 0](char c) mutable {
        return static_cast<unsigned char>(c) == ((i++ % 2) ? 0x7F : 0xFF);
    }));
    // Something is drawn: the graph.
    const std::string middle = bytes.substr(54 + 300 * 1500, 1500);
    EXPECT_NE(middle.find('\0'), std::string::npos);
}

TEST_F(ExportCommand, FailuresGiveOneLineAndStatusOne) {
    TempDir inputs;
    WriteFileBytes(inputs.File("README"), "not a measurement\n");
    WriteFileBytes(inputs.File("empty.dat"), "");
    struct Case {
        std::string out;
        std::string file;
        const char* says;
    };
    const Case cases[] = {
        {dir.File("a.bmp"), dir.File("missing.bsa"), "cannot open"},
        {dir.File("a.pdf"), inputs.File("README"), "no measurement"},
        {dir.File("a.png"), inputs.File("empty.dat"), "no measurement"},
        {dir.File("no/such/folder/a.bmp"), SamplePath("sample.bsa"), "cannot write"},
        {dir.File("no/such/folder/a.pdf"), SamplePath("sample.bsa"), "cannot write"},
        {dir.File("a.jpg"), SamplePath("sample.bsa"), ".pdf or .csv"},
        {dir.File("report"), SamplePath("sample.bsa"), ".pdf or .csv"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.out + " " + c.file);
        EXPECT_EQ(Export(c.out, c.file), 1);
        EXPECT_NE(err.find(c.says), std::string::npos) << err;
        EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
        EXPECT_TRUE(err.ends_with('\n')) << err;
        EXPECT_FALSE(FileExists(c.out));
    }
    // Only the working folder's own files were made.
    EXPECT_EQ(FilesIn(dir.path()), std::vector<std::string>{"sysdata"});
}

TEST_F(ExportCommand, AFailedWriteSaysWhy) {
    ASSERT_EQ(::mkdir(dir.File("folder.bmp").c_str(), 0700), 0);
    struct Case {
        std::string out;
        int error;
        long sizeLimit; // bytes a file may have, 0 for no limit
    };
    const Case cases[] = {
        {dir.File("no/such/folder/a.bmp"), ENOENT, 0},
        {dir.File("no/such/folder/a.png"), ENOENT, 0},
        {dir.File("no/such/folder/a.pdf"), ENOENT, 0},
        {dir.File("folder.bmp"), EISDIR, 0},
        {dir.File(std::string(252, 'r') + ".bmp"), ENAMETOOLONG, 0},
        {dir.File("full.bmp"), EFBIG, 100'000},
        {dir.File("full.png"), EFBIG, 2'000},
        {dir.File("full.pdf"), EFBIG, 2'000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.out);
        std::optional<FileSizeLimit> fullDisk;
        if (c.sizeLimit > 0)
            fullDisk.emplace(c.sizeLimit);
        EXPECT_EQ(Export(c.out, SamplePath("sample.bsa")), 1);
        fullDisk.reset();
        EXPECT_EQ(err, "ravur: cannot write " + c.out + ": " + std::strerror(c.error) + "\n");
    }
    EXPECT_EQ(FilesIn(dir.path()), (std::vector<std::string>{"folder.bmp", "sysdata"}));
}

TEST_F(ExportCommand, WritesAFileWhoseNameIsAtTheSystemsLimit) {
    const std::string out = dir.File(std::string(251, 'r') + ".bmp"); // 255 bytes
    ASSERT_EQ(Export(out, SamplePath("radiated18.dat")), 0) << err;
    EXPECT_EQ(ReadFileBytes(out).size(), 1500u * 800u + 54u);
    EXPECT_EQ(FilesIn(dir.path()).size(), 2u); // the file and sysdata
}

} // namespace
