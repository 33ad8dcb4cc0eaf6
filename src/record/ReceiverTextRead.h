#pragma once

#include <cstdint>
#include <string_view>

#include "platform/FileIo.h"

struct MeasurementParams;
struct DataStore;

// How the receiver text reader cuts a file into blocks that are read side by side.
// The reader chooses by itself; tests and benchmarks choose, to walk every block
// boundary on a small file or to compare with reading on one thread.
struct TextReadPlan {
    unsigned threads = 0;         // 0: as many as pay for the file and the machine
    std::uint64_t blockBytes = 0; // 0: chosen from the file's length and the threads
};

// readReceiverText and readReceiverTextBuffer, read by `plan`. The store comes out the
// same whatever the plan.
void readReceiverText(InputFile& file, MeasurementParams& params, DataStore& store,
                      const TextReadPlan& plan);
void readReceiverTextBuffer(std::string_view text, MeasurementParams& params, DataStore& store,
                            const TextReadPlan& plan);
