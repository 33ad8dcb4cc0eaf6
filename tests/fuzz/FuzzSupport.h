#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "record/DataStore.h"
#include "record/MeasurementParams.h"

// What the fuzz targets share: a check that ends the run with a readable account of
// what went wrong, scratch files for the readers that take a path, and comparisons of
// the records the readers fill.

// Ends the process (libFuzzer keeps the input as a crash) after printing where and why.
[[noreturn]] void FailFuzzCheck(const char* file, int line, const char* condition,
                                const std::string& detail);

// `detail` is only built when the check fails.
#define FUZZ_CHECK(condition, detail)                                                              \
    do {                                                                                           \
        if (!(condition))                                                                          \
            ::FailFuzzCheck(__FILE__, __LINE__, #condition, (detail));                             \
    } while (false)

// The input being replayed, named in a failure's account (the replay sets it; under
// libFuzzer the crash file names it).
void SetFuzzInputName(std::string name);

// The bytes of `data` as text a person can read: printable ASCII as it stands, every
// other byte as \xNN.
std::string Printable(std::string_view data);
// A float exactly: its decimal value and its bits.
std::string Describe(float value);
std::string Describe(double value);

// A folder of this process's own, removed at exit.
const std::string& ScratchFolder();
// Writes `bytes` to the file `name` in the scratch folder and returns its path.
std::string WriteScratchFile(std::string_view name, std::string_view bytes);
// The whole content of a file, or nothing when it cannot be read.
bool ReadWholeFile(const std::string& path, std::string& bytes);

// Keeps the messages the code under test shows to itself, for the whole process.
void SilenceMessages();
// The number of messages shown since the last call.
int TakeMessageCount();

// The records one open fills, as the program keeps them.
struct Records {
    MeasurementParams params{};
    DataStore store;
};

// Settings as they stand after a start-up without `param.bin`.
Records DefaultRecords();

// Where two sets of records differ, in words; empty when they are the same byte for
// byte (a NaN equals a NaN with the same bits).
std::string RecordsDifference(const Records& a, const Records& b);

// Same value, NaN included: equal bits, or both NaN with the same sign.
bool SameFloat(float a, float b);
// The main trace's detector a `detector:` line of this code states: 0 average,
// 1 quasi-peak, 2 peak, 3 peak with average; no other code states one.
MainDetector StatedDetector(std::int32_t code);
bool SameDouble(double a, double b);

// Reads fuzz bytes as the parts of a structured input; once the bytes run out, every
// part is zero.
class ByteReader final {
  public:
    ByteReader(const std::uint8_t* data, std::size_t size) : p_(data), end_(data + size) {}

    bool Empty() const { return p_ == end_; }
    std::uint8_t Byte() { return p_ < end_ ? *p_++ : 0; }
    bool Bool() { return Byte() & 1; }
    std::uint32_t U32();
    // A number in [0, limit].
    std::uint32_t Below(std::uint32_t limit) { return limit == 0 ? 0 : U32() % (limit + 1); }
    // Any float: raw bits, a value as files carry them, or one of the odd ones.
    float Float();
    double Double();
    // Up to `maxBytes` bytes of text, none of them in `excluded`.
    std::string Text(std::size_t maxBytes, std::string_view excluded);
    // The rest of the bytes.
    std::string_view Rest();

  private:
    const std::uint8_t* p_;
    const std::uint8_t* end_;
};
