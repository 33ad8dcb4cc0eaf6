#include "report/BitmapExport.h"

#include <QPainter>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <new>
#include <optional>
#include <string_view>

#include "graph/PlotFrame.h"
#include "judgement/Judgement.h"
#include "platform/FileIo.h"
#include "platform/Messages.h"
#include "platform/PainterDc.h"
#include "record/DataStore.h"
#include "record/RecordFiles.h"

namespace {

constexpr std::string_view kAppTitle = "Ravur";

constexpr std::size_t kFileHeaderSize = 14;
constexpr std::size_t kInfoHeaderSize = 40;
constexpr std::size_t kPixelOffset = kFileHeaderSize + kInfoHeaderSize;

void Put16(std::string& out, std::size_t at, std::uint16_t v) {
    out[at] = static_cast<char>(v & 0xFF);
    out[at + 1] = static_cast<char>(v >> 8);
}

void Put32(std::string& out, std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i)
        out[at + static_cast<std::size_t>(i)] = static_cast<char>((v >> (8 * i)) & 0xFF);
}

} // namespace

int BitmapHeight(const MeasurementParams& params, const FinalTestTable& table) {
    // The rows as the tables draw them, every row of the lists but a receiver's padding.
    const int count = CountFinalTestPoints(table);
    // Each scan range beyond the first moves the rows below it down by one.
    const int shift = std::max(ScanRangeShift(params), 0);
    return (count >= 5 ? 720 + 20 * count : 800) + 20 * shift;
}

int ReportBitmapHeight(const MeasurementParams& params, const DataStore& store,
                       const Judgement& judgement) {
    const int lines = static_cast<int>(ReportVerdictLines(judgement).size());
    return BitmapHeight(params, store.finalTests) + 20 * lines;
}

QImage RenderBitmapPicture(const PlotView& view, int fileKind, const ReportTime& now,
                           std::string_view fileName) {
    std::optional<Judgement> own;
    const Judgement& judgement =
        view.judgement ? *view.judgement : own.emplace(JudgeMeasurement(view.store));
    PlotView judged = view;
    judged.judgement = &judgement;
    const int height = fileKind == kFileReceiverText
                           ? ReportBitmapHeight(view.params, view.store, judgement)
                           : BitmapHeight(view.params, view.store.finalTests);
    QImage picture(kBitmapWidth, height, QImage::Format_RGB555);
    QPainter painter(&picture);
    {
        PainterDc dc(painter);
        // Texts are written straight onto the picture; it starts all white.
        dc.SetBkMode(TRANSPARENT);
        dc.Rectangle(Rect{0, 0, kBitmapWidth, height});
        dc.FillRect(Rect{0, 0, kBitmapWidth, height}, Rgb(255, 255, 255));
        if (fileKind == kFileReceiverText)
            DrawReport(dc, 0, judged, now);
        else
            DrawPlotFrame(view, dc, 1, kBitmapGraphRect);
        // One picture, no sheets to count: the file's name alone, under everything.
        if (!fileName.empty())
            DrawFooterLine(dc, height - kFooterTextAbove, fileName, {});
    }
    painter.end();
    return picture;
}

std::string EncodeBitmap(const QImage& given) {
    const QImage picture = given.format() == QImage::Format_RGB555
                               ? given
                               : given.convertToFormat(QImage::Format_RGB555);
    const std::size_t width = static_cast<std::size_t>(picture.width());
    const std::size_t height = static_cast<std::size_t>(picture.height());
    const std::size_t rowSize = (width * 2 + 3) / 4 * 4;
    const std::size_t pixelBytes = rowSize * height;

    std::string out(kPixelOffset + pixelBytes, '\0');
    // BITMAPFILEHEADER
    out[0] = 'B';
    out[1] = 'M';
    Put32(out, 2, static_cast<std::uint32_t>(kPixelOffset + pixelBytes));
    Put16(out, 6, 0);
    Put16(out, 8, 0);
    Put32(out, 10, static_cast<std::uint32_t>(kPixelOffset));
    // BITMAPINFOHEADER: a positive height stores the rows bottom-up; no compression, no
    // colour table, every other field 0.
    Put32(out, 14, static_cast<std::uint32_t>(kInfoHeaderSize));
    Put32(out, 18, static_cast<std::uint32_t>(width));
    Put32(out, 22, static_cast<std::uint32_t>(height));
    Put16(out, 26, 1);
    Put16(out, 28, 16);

    for (std::size_t y = 0; y < height; ++y) {
        const auto* line =
            reinterpret_cast<const std::uint16_t*>(picture.constScanLine(static_cast<int>(y)));
        unsigned char* row = reinterpret_cast<unsigned char*>(out.data()) + kPixelOffset +
                             (height - 1 - y) * rowSize;
        for (std::size_t x = 0; x < width; ++x) {
            // Bit 15 is not part of the colour and is always written 0.
            const std::uint16_t pixel = line[x] & 0x7FFF;
            row[2 * x] = static_cast<unsigned char>(pixel & 0xFF);
            row[2 * x + 1] = static_cast<unsigned char>(pixel >> 8);
        }
    }
    return out;
}

bool WriteBitmapFile(const std::string& path, const PlotView& view, int fileKind,
                     const ReportTime& now, std::string_view fileName, int* error) {
    // The whole picture is drawn before the file is touched.
    const std::string bytes = EncodeBitmap(RenderBitmapPicture(view, fileKind, now, fileName));
    if (WriteFileSafely(path, bytes))
        return true;
    if (error)
        *error = errno;
    return false;
}

bool ExportBitmap(const std::string& path, const PlotView& view, int fileKind,
                  const ReportTime& now, std::string_view fileName) {
    int error = 0;
    try {
        if (WriteBitmapFile(path, view, fileKind, now, fileName, &error))
            return true;
    } catch (const std::bad_alloc&) {
        // The picture of a huge report may not fit: a message, and the data stay.
        error = ENOMEM;
    }
    ShowMessage(SaveFailedText(path, error), kAppTitle);
    return false;
}
