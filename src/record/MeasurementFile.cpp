#include "record/MeasurementFile.h"

#include <vector>

#include "platform/FileIo.h"
#include "record/DataStore.h"
#include "record/MeasurementParams.h"
#include "record/ReceiverText.h"

OpenResult OpenMeasurementFile(const std::string& path, MeasurementParams& params,
                               DataStore& store) {
    OpenResult result;
    InputFile file;
    if (!file.Open(path)) {
        result.error = file.error();
        return result;
    }
    result.opened = true;
    resetOnOpen(params, store);
    result.fileKind = FileKindForLength(file.Length());
    if (result.fileKind == kFileReceiverText) {
        resetForTextFile(params, store);
        readReceiverText(file, params, store);
        return result;
    }
    std::size_t recordSize = result.fileKind == kFileRecords18 ? 18 : 26;
    std::vector<unsigned char> bytes(kMaxRecords * recordSize);
    bytes.resize(file.ReadAt(0, bytes.data(), bytes.size()));
    if (result.fileKind == kFileRecords18)
        readRecordFile18(bytes, params, store);
    else
        readRecordFile26(bytes, params, store);
    return result;
}
