#pragma once

#include <string>
#include <string_view>

#include "platform/Translate.h"
#include "record/RecordFiles.h"

struct MeasurementParams;
struct DataStore;

struct OpenResult {
    bool opened = false;
    // The file could be read but holds no measurement; nothing was changed.
    bool noMeasurement = false;
    FileKind fileKind = kFileRecords18;
    std::string error;   // why the file was not opened, in words
    int errorNumber = 0; // the system's error number where the file could not be read
    // Why a file that is one of the formats read holds nothing that can be shown (no
    // column of frequencies, no trace of a known detector, no row that can be read);
    // empty for a file no reader takes. `error` says the same.
    std::string reason;
    // Memory ran out on the way, or a reading thread could not be started.
    bool outOfMemory = false;
};

// What a file holds, told from its content: a file whose first line begins with a key
// of the receiver text format is one, whatever its length; then a file that holds a
// NUL byte in its first 64 KiB, whose length fits the records and whose records make
// a measurement is a record file; then the exports of other receivers are told by
// their header and first rows; any other file in which some line begins with such a
// key is a receiver text file. Nothing else (an empty file among them) holds a
// measurement.
enum class MeasurementContent { None, ReceiverText, Import, Records18, Records26 };

// Opens a measurement file into the store, as the document does. A file that cannot be
// opened, or that holds no measurement, changes nothing. Otherwise everything of the
// measurement shown before is emptied (resetOnOpen, and resetForTextFile for a text
// file) and the matching reader fills the store.
OpenResult OpenMeasurementFile(const std::string& path, MeasurementParams& params,
                               DataStore& store);
// Reads the file shown again, as an open does, but takes what it read only when it holds
// points: a file caught while it is being written (empty, its header alone, records cut
// short) or holding no measurement leaves the records exactly as they were, and the
// result tells noMeasurement.
OpenResult ReopenMeasurementFile(const std::string& path, MeasurementParams& params,
                                 DataStore& store);

// The open of the window: as OpenMeasurementFile, and when memory runs out on the way
// (std::bad_alloc, or std::system_error from a thread that cannot be started) the
// measurement shown before is put back as it was, `outOfMemory` is set and `error`
// says so. The traces shown before are set aside while the file is read, not copied.
OpenResult OpenMeasurementFileKeepingOnFailure(const std::string& path, MeasurementParams& params,
                                               DataStore& store);
// The same for the bytes of a file in memory.
OpenResult OpenMeasurementBuffer(std::string_view bytes, MeasurementParams& params,
                                 DataStore& store);

// After a reader filled the store: a receiver text file with limit lines of its own is
// judged by them (and by its PK/QP factors); every other measurement by the engineer's
// choice, never by what the file shown before brought. A receiver text file without
// limit lines keeps the factors it carries.
void PutTablesInForceAfterOpen(bool receiverText, const MeasurementParams& params,
                               DataStore& store);

// The message the window shows for a file without a measurement.
inline constexpr std::string_view kNoMeasurementMessage =
    RAVUR_TRANSLATE_NOOP("Messages", "文件中没有测量数据");
// The message for a file that is one of the formats read but holds nothing that can be
// shown, before its reason.
inline constexpr std::string_view kNoReadableMeasurementMessage =
    RAVUR_TRANSLATE_NOOP("Messages", "文件中没有可读的测量数据: ");
