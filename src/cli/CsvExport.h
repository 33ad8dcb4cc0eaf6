#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

struct DataStore;

// The points of each trace that one block of rows takes at most: a block's text is a
// few hundred kilobytes, large enough that handing it over costs little, small enough
// that the blocks waiting to be written cost little memory.
inline constexpr std::size_t kCsvBlockPoints = 1 << 14;

// From this many processors on, the CSV's writer has one of its own, and the room of a
// large file's CSV is set aside while the file is read (on fewer, that would take a
// processor from the reading).
inline constexpr unsigned kCsvWriterCpuFrom = 4;

// How the CSV is made: `threads` 0 formats beside the writer on as many threads as this
// process may run on, one fewer from kCsvWriterCpuFrom on (on one processor, on the
// writer's thread); 1 formats on the writer's thread. The rows go in blocks of up to
// `blockPoints` points of each trace.
struct CsvPlan {
    unsigned threads = 0;
    std::size_t blockPoints = kCsvBlockPoints;
};

// The measurement as CSV for spreadsheets: UTF-8, commas, '.' decimals. First the
// traces, a row for every frequency of either trace in ascending order under the header
// "frequency (MHz),main level,average level", a level cell empty where its trace lacks
// the frequency; then, after an empty line, the final-test rows with limit and margin
// as the results bar shows them, under "list,index,frequency (MHz),level,limit,margin",
// and last the verdict on them: "verdict," and PASS, FAIL, UNKNOWN or none.
//
// The rows of a large measurement are formatted in blocks on several threads and handed
// to `write` as they are done, in order, always on the calling thread; so the whole text
// is never held at once. `write` returns false to stop (a write that failed): StreamCsv
// then returns false at once, with nothing more handed over.
bool StreamCsv(const DataStore& store, const std::function<bool(std::string_view)>& write,
               CsvPlan plan = {});

// The same CSV in one string.
std::string FormatCsv(const DataStore& store);
