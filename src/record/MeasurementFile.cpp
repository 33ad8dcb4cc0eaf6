#include "record/MeasurementFile.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <optional>
#include <span>
#include <system_error>
#include <utility>
#include <vector>

#include "platform/FileIo.h"
#include "record/DataStore.h"
#include "record/imports/Imports.h"
#include "record/MeasurementParams.h"
#include "record/ReceiverText.h"
#include "record/TextField.h"
#include "record/Transducer.h"

namespace {

// Enough of the start of a file to tell other receivers' exports by their header and
// first rows, and to hold the records of either kind.
constexpr std::size_t kHeadBytes = 64 * 1024;
static_assert(kHeadBytes >= kMaxRecords * 26);

// `head` is the start of the file (at least kHeadBytes of it, or all of a shorter
// file); `anyKeyLine` walks the whole file for a line that begins with a key.
template <typename AnyKeyLine>
MeasurementContent ChooseContent(std::uint64_t length, std::span<const unsigned char> head,
                                 AnyKeyLine&& anyKeyLine, ImportPlan& import) {
    if (length == 0)
        return MeasurementContent::None;
    const std::string_view text(reinterpret_cast<const char*>(head.data()), head.size());
    if (BeginsWithReceiverTextKey(text))
        return MeasurementContent::ReceiverText;
    // Records before the exports: the bytes of real records may happen to look like a
    // table, while a text (which holds no NUL byte) is never taken for records.
    const bool binary = HoldsNulByte(head);
    MeasurementContent records = MeasurementContent::None;
    if (binary && length % 18 == 0 && RecordsHoldAMeasurement(head, 18))
        records = MeasurementContent::Records18;
    else if (binary && length % 26 == 0 && RecordsHoldAMeasurement(head, 26))
        records = MeasurementContent::Records26;
    // UTF-16 text holds NUL bytes too, and its characters read as records of tiny
    // numbers; it opens with a byte order mark. The first two bytes of a record are
    // not read, so real records may begin with the same two bytes: they are taken for
    // text only when the text is an export.
    const bool utf16 = head.size() >= 2 && ((head[0] == 0xFF && head[1] == 0xFE) ||
                                            (head[0] == 0xFE && head[1] == 0xFF));
    if (records != MeasurementContent::None && !utf16)
        return records;
    import = RecognizeImport(text, length <= head.size());
    if (import.format != ImportFormat::None)
        return MeasurementContent::Import;
    if (records != MeasurementContent::None)
        return records;
    if (anyKeyLine())
        return MeasurementContent::ReceiverText;
    return MeasurementContent::None;
}

// Walks on while no line begins with a key; a CR alone within a line ends a line too.
bool NoKeyYet(std::string_view line) {
    for (std::size_t at; (at = line.find('\r')) != std::string_view::npos;) {
        if (BeginsWithReceiverTextKey(line.substr(0, at)))
            return false;
        line.remove_prefix(at + 1);
    }
    return !BeginsWithReceiverTextKey(line);
}

bool AnyLineBeginsWithKey(std::string_view text) {
    return !ForEachLine(text, NoKeyYet);
}

bool AnyLineBeginsWithKey(InputFile& file) {
    file.Rewind();
    const bool found = !ForEachLine(file, NoKeyYet);
    file.Rewind();
    return found;
}

// Empties what the new measurement replaces and reads it; `readText` reads a receiver
// text file.
template <typename ReadText, typename ReadImported>
OpenResult Read(MeasurementContent content, std::span<const unsigned char> head,
                MeasurementParams& params, DataStore& store, ReadText&& readText,
                ReadImported&& readImport) {
    OpenResult result;
    if (content == MeasurementContent::None) {
        result.noMeasurement = true;
        result.error = "no measurement in the file";
        return result;
    }
    // An export is read before anything is emptied: one without a point changes nothing.
    ImportedMeasurement imported;
    if (content == MeasurementContent::Import) {
        imported = readImport();
        if (!imported.refusal.empty()) {
            result.noMeasurement = true;
            result.reason = imported.refusal;
            result.error = imported.refusal;
            return result;
        }
    }
    result.opened = true;
    resetOnOpen(params, store);
    switch (content) {
    case MeasurementContent::ReceiverText:
        result.fileKind = kFileReceiverText;
        resetForTextFile(params, store);
        readText();
        break;
    case MeasurementContent::Import:
        // Shown as a receiver text file is: the whole report, the header it found.
        result.fileKind = kFileReceiverText;
        FillImport(std::move(imported), params, store);
        break;
    case MeasurementContent::Records18:
        result.fileKind = kFileRecords18;
        readRecordFile18(head.first(std::min(head.size(), kMaxRecords * 18)), params, store);
        break;
    case MeasurementContent::Records26:
        result.fileKind = kFileRecords26;
        readRecordFile26(head.first(std::min(head.size(), kMaxRecords * 26)), params, store);
        break;
    case MeasurementContent::None:
        break;
    }
    PutTablesInForceAfterOpen(content == MeasurementContent::ReceiverText, params, store);
    return result;
}

// The frequency the texts name a table's factor at: a decade (0.1, 1, 10, 100 MHz ...)
// near the middle of the trace in log f that the table covers, else the trace's first
// point the table covers.
std::optional<float> SampleFrequency(const SpectrumTrace& trace, const TransducerTable& table) {
    const float first = trace[0].freq, last = trace[trace.Size() - 1].freq;
    if (first > 0.0f) {
        const double middle = std::round(std::log10(std::sqrt(double(first) * double(last))));
        for (const double step : {0.0, -1.0, 1.0, -2.0, 2.0}) {
            const auto decade = static_cast<float>(std::pow(10.0, middle + step));
            if (decade >= first && decade <= last && TransducerFactorAt(table, decade))
                return decade;
        }
    }
    for (const auto& point : trace.Points())
        if (TransducerFactorAt(table, point.freq))
            return point.freq;
    return std::nullopt;
}

// The transducer tables in force, added to the levels of a file whose levels are as the
// receiver's input had them: the PK/QP table to the main trace, the AV table to the
// average trace. A file that states its levels corrected (a field strength, a current)
// takes none; where a table states the unit it converts to, the levels are in it then.
void ApplyTransducersInForce(DataStore& store) {
    const std::string stated = LevelUnitKey(store.levelUnit);
    const bool raw = stated.empty() || stated == "dbuv";
    const std::string_view names[2] = {GetTextField(store.namesInForce.transducerName),
                                       GetTextField(store.namesInForce.avTransducerName)};
    std::string unit;
    for (int k = 0; k < 2; ++k) {
        const TransducerTable& table = k == 0 ? store.pkqpTransducer : store.avTransducer;
        SpectrumTrace& trace = k == 0 ? store.scanTrace : store.avTrace;
        TransducerUse& use = store.transducerUse[k];
        use = TransducerUse{};
        use.table = table;
        if (table.freq[0] == 0.0f || trace.Empty())
            continue;
        use.name = std::string(names[k]);
        use.unit = GetTextField(table.unit);
        if (!raw) {
            use.kind = TransducerUse::Kind::NotApplied;
            continue;
        }
        const TransducerApplied applied = ApplyTransducer(table, trace);
        use.kind = TransducerUse::Kind::Applied;
        use.corrected = applied.corrected;
        for (const FrequencyRange& gap : applied.uncovered)
            use.uncovered.push_back(UncoveredRange{gap.first, gap.last});
        if (const std::optional<float> at = SampleFrequency(trace, table)) {
            use.sampleFreq = *at;
            use.sampleFactor = TransducerFactorAt(table, *at).value_or(0.0);
        }
        if (unit.empty())
            unit = use.unit;
    }
    if (!unit.empty())
        store.levelUnit = unit;
}

} // namespace

void PutTablesInForceAfterOpen(bool receiverText, const MeasurementParams& params,
                               DataStore& store) {
    // Factors a receiver text file carries stay with it: they are written back when it
    // is saved.
    const bool ownLimits = receiverText && store.limits.limitFreq[0] != 0.0f;
    const bool ownFactors = receiverText && (ownLimits || store.pkqpTransducer.freq[0] != 0.0f);
    // The file's own lines are named wherever the verdict is told, also where a standard
    // named for one command judges instead of them.
    LimitGrounds& grounds = store.limitGrounds;
    grounds = LimitGrounds{};
    if (ownLimits) {
        grounds.origin = LimitOrigin::File;
        grounds.fileHasLines = true;
        grounds.fileLinesName = std::string(GetTextField(store.namesInForce.limitName));
    }
    PutChoiceInForce(params, store, ownLimits, ownFactors);
    // A receiver's own file holds levels its receiver corrected: a table in force is named
    // with it, never added to them.
    if (receiverText) {
        for (TransducerUse& use : store.transducerUse)
            use.kind = TransducerUse::Kind::InTheLevels;
        return;
    }
    ApplyTransducersInForce(store);
}

OpenResult OpenMeasurementFile(const std::string& path, MeasurementParams& params,
                               DataStore& store) {
    InputFile file;
    if (!file.Open(path)) {
        OpenResult result;
        result.error = file.error();
        result.errorNumber = file.errorNumber();
        return result;
    }
    std::vector<unsigned char> head(kHeadBytes);
    head.resize(file.ReadAt(0, head.data(), head.size()));
    ImportPlan import;
    const MeasurementContent content = ChooseContent(
        file.Length(), head, [&] { return AnyLineBeginsWithKey(file); }, import);
    return Read(
        content, head, params, store, [&] { readReceiverText(file, params, store); },
        [&] { return ReadImportedMeasurement(import, file); });
}

OpenResult ReopenMeasurementFile(const std::string& path, MeasurementParams& params,
                                 DataStore& store) {
    // The read goes into copies, so that a failed one has nothing to undo. The traces,
    // which an open empties first anyway, are set aside rather than copied: a copy of
    // millions of points for each reload would cost more than the read.
    SpectrumTrace scan, av;
    std::swap(scan, store.scanTrace);
    std::swap(av, store.avTrace);
    MeasurementParams readParams = params;
    DataStore read = store;
    OpenResult result = OpenMeasurementFile(path, readParams, read);
    if (result.opened && !result.noMeasurement &&
        (!read.scanTrace.Empty() || !read.avTrace.Empty())) {
        params = readParams;
        store = std::move(read);
        return result;
    }
    std::swap(scan, store.scanTrace);
    std::swap(av, store.avTrace);
    if (result.opened) {
        result.opened = false;
        result.noMeasurement = true;
        result.error = kNoMeasurementMessage;
    }
    return result;
}

OpenResult OpenMeasurementBuffer(std::string_view bytes, MeasurementParams& params,
                                 DataStore& store) {
    const std::span<const unsigned char> all(reinterpret_cast<const unsigned char*>(bytes.data()),
                                             bytes.size());
    const std::span<const unsigned char> head = all.first(std::min(all.size(), kHeadBytes));
    ImportPlan import;
    const MeasurementContent content = ChooseContent(
        bytes.size(), head, [&] { return AnyLineBeginsWithKey(bytes); }, import);
    return Read(
        content, head, params, store, [&] { readReceiverTextBuffer(bytes, params, store); },
        [&] { return ReadImportedMeasurement(import, bytes); });
}

OpenResult OpenMeasurementFileKeepingOnFailure(const std::string& path, MeasurementParams& params,
                                               DataStore& store) {
    // The traces go aside by a swap, so that the records kept for a failure cost no
    // more than their small fields.
    SpectrumTrace scan, average;
    std::swap(scan, store.scanTrace);
    std::swap(average, store.avTrace);
    const MeasurementParams keptParams = params;
    DataStore kept = store;
    OpenResult result;
    try {
        result = OpenMeasurementFile(path, params, store);
    } catch (const std::bad_alloc&) {
        result = OpenResult{};
        result.outOfMemory = true;
        result.error = "not enough memory";
    } catch (const std::system_error& e) {
        result = OpenResult{};
        result.outOfMemory = true;
        result.error = std::string("cannot start a reading thread: ") + e.what();
    }
    if (result.opened)
        return result;
    // Nothing of the file stays; what was shown comes back. Moves and swaps only: they
    // need no memory.
    params = keptParams;
    store = std::move(kept);
    std::swap(scan, store.scanTrace);
    std::swap(average, store.avTrace);
    return result;
}
