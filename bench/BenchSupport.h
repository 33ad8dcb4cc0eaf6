#pragma once

#include <string>
#include <sys/resource.h>
#include <vector>

// How the numbers of a benchmark file are written: as this program's writer writes
// them ("%g", six significant digits), or as receivers with fine frequency steps write
// their frequencies, with eight significant digits.
enum class NumberForm { Writer, EightDigits };

// Builds, once, a receiver text file of `points` points in each trace: a full-band
// sweep from 9 kHz to 6 GHz with the levels of a real scan, the header and tables of a
// saved file; `shuffled` writes the point lines in random order. Returns its path (in
// the temporary folder); a file made by an earlier run is used again.
const std::string& LargeReceiverFile(int points, bool shuffled,
                                     NumberForm form = NumberForm::Writer);

// Runs a program to its end and returns its wall time in seconds (-1 when it could not
// be started) and its resources, read with wait4; `status` (if given) receives its exit
// status, or -1 when it did not exit of its own. Its peak memory (ru_maxrss) includes
// what this process holds when it starts the program, so memory is measured while this
// process is small.
double RunProgram(const std::vector<std::string>& argv, rusage* usage = nullptr,
                  int* status = nullptr);

// The middle value (the upper one of an even count); 0 for none.
double Median(std::vector<double> values);

// Times of a thing and of its anchor, taken in turn in the same run. The machines are
// shared: what another job takes away hits both of a pair alike, so the figure is the
// median of the ratios of the pairs, not the ratio of sums.
struct PairedTimes {
    std::vector<double> subject, anchor;

    void Add(double subjectSeconds, double anchorSeconds) {
        subject.push_back(subjectSeconds);
        anchor.push_back(anchorSeconds);
    }
    double MedianRatio() const;
    double MedianSubject() const { return Median(subject); }
    double MedianAnchor() const { return Median(anchor); }
};
