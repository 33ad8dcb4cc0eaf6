#include "record/MeasurementParams.h"

#include <cstring>

#include "platform/FileIo.h"
#include "platform/Messages.h"
#include "platform/WorkingDirectory.h"
#include "record/DataStore.h"
#include "record/TextField.h"

void applyDefaults(MeasurementParams& p, TestHeader& header) {
    p.storedInt0 = 0;
    p.detectorMode = kDetectorPeak;
    p.storedInt8 = 0;
    p.logFreqAxis = 1;
    p.storedInt16 = 1;
    p.storedInt20 = 0;
    p.measureTimeMs = 30;
    p.storedInt28 = 1;
    p.storedInt32 = 2;
    p.storedInt36 = 6;
    p.storedInt40 = 2;
    p.storedInt44 = 1;
    p.storedInt48 = 1;
    p.storedInt52 = 2;
    p.levelUnit = 0;
    p.storedInt60 = 0;
    p.storedInt64 = 0;
    p.storedInt68 = 1;
    p.storedInt72 = 2;
    ClearTextField(p.storedText76);
    ClearTextField(p.storedText89);
    ClearTextField(p.transducerName);
    ClearTextField(p.storedText141);
    ClearTextField(p.remark);
    p.storedDouble406 = 15.0;
    p.storedDouble414 = 0.001;
    p.storedDouble422 = 40.1;
    p.storedDouble430 = 40.1;
    p.storedDouble438 = -20.0;
    p.storedDouble446 = 0.0;
    ClearTextField(p.storedText454);
    p.storedInt467 = 0;
    p.startFreq = 0.15;
    p.stopFreq = 30.0;
    p.freqStep = 0.0;
    p.storedDouble495 = 0.002;
    p.levelTop = 100.0;
    p.levelBottom = 0.0;
    p.storedDouble519 = 6.0;
    ClearTextField(p.storedText527);
    // Element by element: the record is packed, so no reference to its doubles is taken.
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 10; ++j)
            p.storedTable553[i][j] = 0.0;
    for (int k = 0; k < 2; ++k) {
        p.rangeStart[k] = 0.0;
        p.rangeStop[k] = 0.0;
        p.rangeStep[k] = 0.0;
    }

    ClearHeaderTexts(header);
    header.detector = kDetectorQuasiPeak;
}

namespace {

std::string ParamFilePath(const std::string& folder) { return SysdataPath(folder, "param.bin"); }

// Writes the record; silent when the folder does not take the file at all.
void WriteParamFile(const MeasurementParams& params, const std::string& folder) {
    bool created = false;
    if (!WriteFileSafely(ParamFilePath(folder),
                         std::string_view(reinterpret_cast<const char*>(&params), kParamFileSize),
                         &created) &&
        created)
        ShowMessage(msg::kSaveFailed);
}

} // namespace

void loadParamFile(MeasurementParams& params, const std::string& folder) {
    InputFile file;
    std::size_t got = 0;
    if (file.Open(ParamFilePath(folder))) {
        unsigned char bytes[kParamFileSize];
        got = file.ReadAt(0, bytes, kParamFileSize);
        // The bytes present replace the first bytes of the record; the rest keep
        // what they held.
        std::memcpy(&params, bytes, got);
        file.Close();
    }
    if (got < kParamFileSize)
        WriteParamFile(params, folder);
}

void saveParamFile(const MeasurementParams& params, const std::string& folder) {
    WriteParamFile(params, folder);
}
