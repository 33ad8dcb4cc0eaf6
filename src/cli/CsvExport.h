#pragma once

#include <string>

struct DataStore;

// The measurement as CSV for spreadsheets: UTF-8, commas, '.' decimals. First the
// traces, a row for every frequency of either trace in ascending order under the header
// "frequency (MHz),main level,average level", a level cell empty where its trace lacks
// the frequency; then, after an empty line, the final-test rows with limit and margin
// as the results bar shows them, under "list,index,frequency (MHz),level,limit,margin",
// and last the verdict on them: "verdict," and PASS, FAIL, UNKNOWN or none.
std::string FormatCsv(const DataStore& store);
