#pragma once

#include <ctime>
#include <optional>
#include <string>
#include <string_view>

#include "platform/FileIo.h"

struct MeasurementParams;
struct DataStore;

// The receiver text file (".bsa"): one "key:value" record a line, in code page 936.

// The whole file as the writer produces it. The header is the one the measurement came
// with, when it came from a file that has one; otherwise it is made from the settings,
// saved at local time `savedAt`.
std::string FormatReceiverText(const MeasurementParams& params, const DataStore& store,
                               const std::tm& savedAt);

// Saves the measurement to `path`. The old file is replaced only when the new one has
// been written completely; nothing is returned then, and on failure which file and why
// (the window tells it as "保存文件失败").
std::optional<WriteFailure>
writeReceiverText(const std::string& path, const MeasurementParams& params, const DataStore& store);

// Whether `line` begins with one of the format's keys: what makes a file one of these.
bool BeginsWithReceiverTextKey(std::string_view line);

// Reads a receiver text file into the store. The caller has run resetOnOpen and
// resetForTextFile. Returns false, with nothing changed, when the file cannot be opened.
bool readReceiverText(const std::string& path, MeasurementParams& params, DataStore& store);
// The same, from an open file (all of it, whatever its current position) or from bytes
// in memory.
void readReceiverText(InputFile& file, MeasurementParams& params, DataStore& store);
void readReceiverTextBuffer(std::string_view text, MeasurementParams& params, DataStore& store);
