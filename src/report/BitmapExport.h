#pragma once

#include <QImage>

#include <string>
#include <string_view>

#include "graph/GraphView.h"
#include "platform/Geometry.h"
#include "report/ReportPage.h"

struct DataStore;
struct Judgement;
struct FinalTestTable;
struct MeasurementParams;

// The picture of a measurement as a Windows bitmap file: for a receiver text file the
// whole report, for the receiver's record files the graph alone, 750 pixels wide in 16
// bits a pixel (5-5-5).

inline constexpr int kBitmapWidth = 750;
// Where the graph lies in the picture of a record file.
inline constexpr Rect kBitmapGraphRect{80, 100, 650, 650};

// The picture's height: 800, or 720 + 20 a point from 5 final-test points on, and 20
// more for each scan range the report lists beyond the first, so that every row fits.
int BitmapHeight(const MeasurementParams& params, const FinalTestTable& table);
// The height of the report's picture: as BitmapHeight, and 20 more for the line of the
// verdict and for each line of its grounds.
int ReportBitmapHeight(const MeasurementParams& params, const DataStore& store,
                       const Judgement& judgement);

// Draws the picture: white, then the report (`fileKind` 2, a receiver text file) or
// the graph alone (any other kind), and at its foot `fileName`, the name of the
// measurement file without its folder (UTF-8; none when empty). A QImage of
// Format_RGB555.
QImage RenderBitmapPicture(const PlotView& view, int fileKind, const ReportTime& now,
                           std::string_view fileName = {});

// The bytes of a bitmap file holding `picture`: the 14-byte file header, the 40-byte
// information header and the rows bottom-up, 16 bits a pixel (5-5-5), little-endian.
// Each row is padded to a multiple of 4 bytes (750 pixels need none).
std::string EncodeBitmap(const QImage& picture);

// Writes the picture to `path` as a bitmap file. The old file, if any, is replaced only
// when the new one is complete. False when the file could not be written; shows nothing.
// `error`, if given, then receives the errno that made the write fail.
bool WriteBitmapFile(const std::string& path, const PlotView& view, int fileKind,
                     const ReportTime& now, std::string_view fileName = {}, int* error = nullptr);

// The bitmap export of the save commands: as WriteBitmapFile, and a failure is told to
// the user ("保存文件失败").
bool ExportBitmap(const std::string& path, const PlotView& view, int fileKind,
                  const ReportTime& now, std::string_view fileName = {});
