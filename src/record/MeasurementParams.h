#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "platform/FileIo.h"

struct TestHeader;

// The record of measurement settings shared by the whole program. It is also the exact
// byte image of `param.bin`: 977 bytes, packed, little-endian. Fields named stored* are
// kept and written back only.
#pragma pack(push, 1)
struct MeasurementParams {
    std::int32_t storedInt0;
    std::int32_t detectorMode; // detector code, see DetectorCode
    std::int32_t storedInt8;
    std::int32_t logFreqAxis; // 1 logarithmic frequency axis, 0 linear
    std::int32_t storedInt16;
    std::int32_t storedInt20;
    std::int32_t measureTimeMs; // measurement time per frequency point
    std::int32_t storedInt28;
    std::int32_t storedInt32;
    std::int32_t storedInt36;
    std::int32_t storedInt40;
    std::int32_t storedInt44;
    std::int32_t storedInt48;
    std::int32_t storedInt52;
    std::int32_t levelUnit; // 0 "dBuV", 1 "dBuV/m", 2 "dBmW"
    std::int32_t storedInt60;
    std::int32_t storedInt64;
    std::int32_t storedInt68;
    std::int32_t storedInt72;
    char storedText76[13];
    char storedText89[13];
    char limitName[13];        // limit-standard file name without ".lmt"
    char transducerName[13];   // PK/QP transducer file name without ".tdr"
    char avTransducerName[13]; // AV transducer file name without ".atd"
    char storedText141[13];
    char operatorName[13];
    char testorgan[13];
    char eut[13];
    char testplace[13];
    char remark[200];
    double storedDouble406;
    double storedDouble414;
    double storedDouble422;
    double storedDouble430;
    double storedDouble438;
    double storedDouble446;
    char storedText454[13];
    std::int32_t storedInt467;
    double startFreq; // scan range 1, MHz
    double stopFreq;
    double freqStep;
    double storedDouble495;
    double levelTop; // level axis, dB
    double levelBottom;
    double storedDouble519;
    char storedText527[26];
    double storedTable553[4][10];
    unsigned char storedBytes873[8];
    double rangeStart[4]; // scan ranges 2 to 5, MHz
    double rangeStop[4];
    double rangeStep[4];
};
#pragma pack(pop)

static_assert(std::endian::native == std::endian::little,
              "param.bin is the record's little-endian byte image");
static_assert(sizeof(MeasurementParams) == 977);
static_assert(offsetof(MeasurementParams, detectorMode) == 4);
static_assert(offsetof(MeasurementParams, storedInt8) == 8);
static_assert(offsetof(MeasurementParams, logFreqAxis) == 12);
static_assert(offsetof(MeasurementParams, storedInt16) == 16);
static_assert(offsetof(MeasurementParams, storedInt20) == 20);
static_assert(offsetof(MeasurementParams, measureTimeMs) == 24);
static_assert(offsetof(MeasurementParams, storedInt28) == 28);
static_assert(offsetof(MeasurementParams, storedInt32) == 32);
static_assert(offsetof(MeasurementParams, storedInt36) == 36);
static_assert(offsetof(MeasurementParams, storedInt40) == 40);
static_assert(offsetof(MeasurementParams, storedInt44) == 44);
static_assert(offsetof(MeasurementParams, storedInt48) == 48);
static_assert(offsetof(MeasurementParams, storedInt52) == 52);
static_assert(offsetof(MeasurementParams, levelUnit) == 56);
static_assert(offsetof(MeasurementParams, storedInt60) == 60);
static_assert(offsetof(MeasurementParams, storedInt64) == 64);
static_assert(offsetof(MeasurementParams, storedInt68) == 68);
static_assert(offsetof(MeasurementParams, storedInt72) == 72);
static_assert(offsetof(MeasurementParams, storedText76) == 76);
static_assert(offsetof(MeasurementParams, storedText89) == 89);
static_assert(offsetof(MeasurementParams, limitName) == 102);
static_assert(offsetof(MeasurementParams, transducerName) == 115);
static_assert(offsetof(MeasurementParams, avTransducerName) == 128);
static_assert(offsetof(MeasurementParams, storedText141) == 141);
static_assert(offsetof(MeasurementParams, operatorName) == 154);
static_assert(offsetof(MeasurementParams, testorgan) == 167);
static_assert(offsetof(MeasurementParams, eut) == 180);
static_assert(offsetof(MeasurementParams, testplace) == 193);
static_assert(offsetof(MeasurementParams, remark) == 206);
static_assert(offsetof(MeasurementParams, storedDouble406) == 406);
static_assert(offsetof(MeasurementParams, storedDouble414) == 414);
static_assert(offsetof(MeasurementParams, storedDouble422) == 422);
static_assert(offsetof(MeasurementParams, storedDouble430) == 430);
static_assert(offsetof(MeasurementParams, storedDouble438) == 438);
static_assert(offsetof(MeasurementParams, storedDouble446) == 446);
static_assert(offsetof(MeasurementParams, storedText454) == 454);
static_assert(offsetof(MeasurementParams, storedInt467) == 467);
static_assert(offsetof(MeasurementParams, startFreq) == 471);
static_assert(offsetof(MeasurementParams, stopFreq) == 479);
static_assert(offsetof(MeasurementParams, freqStep) == 487);
static_assert(offsetof(MeasurementParams, storedDouble495) == 495);
static_assert(offsetof(MeasurementParams, levelTop) == 503);
static_assert(offsetof(MeasurementParams, levelBottom) == 511);
static_assert(offsetof(MeasurementParams, storedDouble519) == 519);
static_assert(offsetof(MeasurementParams, storedText527) == 527);
static_assert(offsetof(MeasurementParams, storedTable553) == 553);
static_assert(offsetof(MeasurementParams, storedBytes873) == 873);
static_assert(offsetof(MeasurementParams, rangeStart) == 881);
static_assert(offsetof(MeasurementParams, rangeStop) == 913);
static_assert(offsetof(MeasurementParams, rangeStep) == 945);

inline constexpr std::size_t kParamFileSize = sizeof(MeasurementParams);

// Detector codes shared by `detectorMode` and `TestHeader::detector`.
enum DetectorCode : std::int32_t {
    kDetectorAverage = 0,
    kDetectorQuasiPeak = 1,
    kDetectorPeak = 2,
    kDetectorPeakAverage = 3,
};

// Stores the defaults of the settings into the record; fields without a default keep
// what they hold. Also empties the first seven texts of `header` and sets its
// detector to quasi-peak.
void applyDefaults(MeasurementParams& params, TestHeader& header);

// Reads `param.bin` of the `sysdata` folder under `folder` over the record: the bytes
// present replace the first bytes of the record, the rest keep what they held. Never
// writes a file, so a command that only reads leaves the folder as it was. Returns the
// number of bytes read (kParamFileSize for a whole record).
std::size_t readParamFile(MeasurementParams& params, const std::string& folder);

// The window's start-up read: readParamFile, and when the file is missing or shorter
// than the record, the record as it then stands is written back at once. Returns the
// failure of a write that failed after the file was begun, the one failure the user is
// told of ("保存文件失败", the file and why); nothing in every other case.
std::optional<WriteFailure> loadParamFile(MeasurementParams& params, const std::string& folder);

// Writes the record to `param.bin`. A folder that does not allow the file is no failure
// to tell (the program runs on without settings, as without `sysdata`); a write that
// fails after the file was begun keeps the old file and is returned.
std::optional<WriteFailure> saveParamFile(const MeasurementParams& params,
                                          const std::string& folder);

// The save at the close of a window: `param.bin` is read again and only the fields in
// which `params` differs from `atStart` (the record as the window's start-up read it)
// are written over it, so that what another window saved meanwhile in the other fields
// stays. Nothing is written when no field changed. A missing or short file takes the
// whole of `params` where its bytes are missing. A write that fails is returned as
// saveParamFile returns it.
std::optional<WriteFailure> saveParamChanges(const MeasurementParams& params,
                                             const MeasurementParams& atStart,
                                             const std::string& folder);
