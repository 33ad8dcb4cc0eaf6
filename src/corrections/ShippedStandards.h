#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

// The limit standards the program ships, defined once here: the generator writes the
// files of resources/sysdata from these definitions, the tests hold the files to them,
// and preparing a working folder tells a shipped file of an earlier version from one
// the user changed.

// One frequency band of a limit line: flat when both levels are equal, else the level
// runs linearly in log f from `fromLevel` at `low` to `toLevel` at `high`.
struct LimitBand {
    float low;  // MHz
    float high; // MHz
    double fromLevel;
    double toLevel;
};

// What a standard limits, and so the unit of the levels it is set against.
enum class LimitQuantity {
    MainsVoltage,  // the disturbance voltage at a mains port, dBµV
    FieldStrength, // the radiated field strength, dBµV/m
};

struct ShippedStandard {
    std::string_view name;
    LimitQuantity quantity;
    std::span<const LimitBand> qp; // in rising frequency, each band starting where the last ends
    std::span<const LimitBand> av; // empty: the standard has no average line
    // Fnv1a64 of every file of this name shipped before the present one. When the
    // generator's output of a standard changes, the checksum of the file it replaces
    // goes here, so that working folders holding it are brought up to date.
    std::span<const std::uint64_t> earlierVersions;
};

std::span<const ShippedStandard> ShippedStandards();

// The unit of the levels a shipped standard of this name is set against ("dBuV",
// "dBuV/m"), known by its name alone: a table of the user's own names none.
std::optional<std::string_view> ShippedStandardUnit(std::string_view name);

// The definition of the standard whose file is `fileName` ("CISPR32B-CE.lmt"); null
// for any other file.
const ShippedStandard* FindShippedStandard(std::string_view fileName);

// The limit standard file of a definition, byte for byte as it is shipped. A sloped
// band is written as a chain of sloped segments whose ends lie on the curve; the lookup,
// straight over log f as the curve is, follows it exactly. (The chain is as fine as a
// lookup straight in f once needed to stay within 0.02 dB; the files keep it, so that
// they stay what earlier versions shipped and read the same anywhere.) Where a
// line steps up, the higher level begins one float above the band edge, so that the
// edge itself keeps the lower limit. Empty when the points do not fit the table.
std::string ShippedStandardFile(const ShippedStandard& standard);

// 64-bit FNV-1a of the bytes.
std::uint64_t Fnv1a64(std::string_view bytes);

// Whether `bytes` are a file of this name that an earlier version of the program
// shipped (and the user has not changed since).
bool IsEarlierShippedVersion(std::string_view fileName, std::string_view bytes);
