// Open, draw and encode: any file opened as the document does, drawn into the report
// bitmap (the whole report for a receiver text file, the graph alone for the records)
// under odd axis settings and zoom states, and encoded as the bitmap file. Odd values
// in the file (NaN, infinities, huge or negative frequencies and levels) and odd axes
// must draw without a fault, and the file must hold the picture drawn.
//
// Input: one byte for the axes (bit 0 the frequency axis, bits 1-3 the level axis,
// bits 4-7 the zoom), then the file.

#include <QGuiApplication>
#include <QImage>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>

#include "FuzzSupport.h"
#include "graph/GraphView.h"
#include "record/MeasurementFile.h"
#include "report/BitmapExport.h"

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

struct LevelAxis {
    double top, bottom;
} const kLevelAxes[] = {
    {100.0, 0.0}, {80.0, 20.0},    {0.0, 0.0},  {10.0, 10.5},
    {1e6, -1e6},  {1e300, -1e300}, {kNaN, 0.0}, {-20.0, 100.0},
};

struct Zoom {
    float start, stop;
} const kZooms[] = {
    {0.15f, 30.0f},
    {30.0f, 0.15f},
    {0.0f, 0.0f},
    {-1.0f, 1.0f},
    {5.0f, 5.0f},
    {1e-30f, 1e30f},
    {1e-45f, 3e38f},
    {static_cast<float>(kNaN), 5.0f},
    {static_cast<float>(kInf), static_cast<float>(kInf)},
    {-static_cast<float>(kInf), static_cast<float>(kInf)},
    {0.009f, 0.0091f},
    {1000.0f, 1000.001f},
    {-5.0f, -1.0f},
    {2.0f, 1e38f},
    {0.0f, 1.0f},
};

std::uint32_t U32At(const std::string& b, std::size_t at) {
    std::uint32_t v = 0;
    for (int i = 3; i >= 0; --i)
        v = v << 8 | static_cast<unsigned char>(b[at + static_cast<std::size_t>(i)]);
    return v;
}

std::uint16_t U16At(const std::string& b, std::size_t at) {
    return static_cast<std::uint16_t>(static_cast<unsigned char>(b[at]) |
                                      static_cast<unsigned char>(b[at + 1]) << 8);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    static int argc = 1;
    static char name[] = "ravur_fuzz_report_bitmap";
    static char* argv[] = {name, nullptr};
    // Destroyed at exit before Qt's own globals, which it still needs then, so that
    // the fonts it holds are given back before the leak check at exit.
    static QGuiApplication* app = new QGuiApplication(argc, argv);
    std::atexit([] { delete app; });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0)
        return 0;
    const std::uint8_t axes = data[0];
    const std::string_view file(reinterpret_cast<const char*>(data + 1), size - 1);
    Records r = DefaultRecords();
    const OpenResult opened = OpenMeasurementBuffer(file, r.params, r.store);
    if (!opened.opened)
        return 0;

    r.params.logFreqAxis = axes & 1;
    const LevelAxis& level = kLevelAxes[(axes >> 1) & 7];
    r.params.levelTop = level.top;
    r.params.levelBottom = level.bottom;
    ZoomState zoom;
    if (const int z = axes >> 4; z > 0) {
        zoom.zoomed = 1;
        zoom.zoomStartFreq = kZooms[(z - 1) % std::size(kZooms)].start;
        zoom.zoomStopFreq = kZooms[(z - 1) % std::size(kZooms)].stop;
    }

    const PlotView view{r.params, r.store, zoom};
    const QImage picture =
        RenderBitmapPicture(view, opened.fileKind, ReportTime{2024, 2, 29, 13, 7});
    FUZZ_CHECK(picture.format() == QImage::Format_RGB555 && picture.width() == kBitmapWidth &&
                   picture.height() >= 800,
               "a picture of " + std::to_string(picture.width()) + " by " +
                   std::to_string(picture.height()));

    const std::string bytes = EncodeBitmap(picture);
    const auto height = static_cast<std::size_t>(picture.height());
    FUZZ_CHECK(
        bytes.size() == 54 + 1500 * height && bytes.compare(0, 2, "BM") == 0 &&
            U32At(bytes, 2) == bytes.size() && U32At(bytes, 10) == 54 && U32At(bytes, 14) == 40 &&
            U32At(bytes, 18) == 750 && U32At(bytes, 22) == height && U16At(bytes, 26) == 1 &&
            U16At(bytes, 28) == 16 && U32At(bytes, 30) == 0,
        "the bitmap's headers do not describe its " + std::to_string(bytes.size()) + " bytes");
    // The rows bottom-up, each pixel the picture's, bit 15 clear: every eighth row and
    // the last, which is enough to see rows out of place and costs the fuzzer little.
    const auto checkRow = [&](std::size_t y) {
        const auto* line =
            reinterpret_cast<const std::uint16_t*>(picture.constScanLine(static_cast<int>(y)));
        const std::size_t row = 54 + (height - 1 - y) * 1500;
        for (std::size_t x = 0; x < 750; ++x)
            FUZZ_CHECK(U16At(bytes, row + 2 * x) == (line[x] & 0x7FFF),
                       "pixel (" + std::to_string(x) + ", " + std::to_string(y) +
                           ") is not the picture's");
    };
    for (std::size_t y = 0; y < height; y += 8)
        checkRow(y);
    checkRow(height - 1);
    return 0;
}
