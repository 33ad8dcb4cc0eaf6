#pragma once

#include <string>
#include <sys/resource.h>
#include <vector>

// Builds, once per run, a receiver text file of `points` points in each trace, with
// the levels and spacing of a real conducted scan; `shuffled` writes the point lines
// in random order. Returns its path (in the temporary folder).
const std::string& LargeReceiverFile(int points, bool shuffled);

// Runs a program to its end and returns its wall time in seconds and its resources.
double RunProgram(const std::vector<std::string>& argv, rusage* usage = nullptr);
