#pragma once

#include <string_view>
#include <vector>

#include "ScanReference.h"

// The number lines of the program's files, as their readers scan them: the key, then
// the pattern of the rest of the line.
struct LinePattern {
    std::string_view key;
    std::vector<PatternItem> rest;
};

inline const LinePattern kTraceLine{"freq:", {kFloat, Lit(" lev:"), kFloat}};
inline const LinePattern kAverageLine{"avfreq:", {kFloat, Lit(" avlev:"), kFloat}};
inline const LinePattern kFinalTestLine{"tablefreq:", {kFloat, Lit(" tablelev:"), kFloat}};
inline const LinePattern kFinalTestAvLine{"tablefreqav:", {kFloat, Lit(" tablelevav:"), kFloat}};
inline const LinePattern kLimitLine{"limitfreq:", {kFloat, Lit(" limitlev:"), kFloat}};
inline const LinePattern kTransducerLine{"tdrfreq:", {kFloat, Lit(" tdrlev:"), kFloat}};
inline const LinePattern kRangeLine{"startfreq:",
                                    {kFloat, Lit(" endfreq:"), kFloat, Lit(" freqstep:"), kFloat}};
inline const LinePattern kDetectorLine{"detector:", {kInt}};
inline const LinePattern kTablePointLine{"id=",
                                         {kInt, Lit(" freq="), kFloat, Lit(" level="), kFloat}};

inline const LinePattern* const kLinePatterns[] = {
    &kTraceLine,      &kAverageLine, &kFinalTestLine, &kFinalTestAvLine, &kLimitLine,
    &kTransducerLine, &kRangeLine,   &kDetectorLine,  &kTablePointLine,
};
