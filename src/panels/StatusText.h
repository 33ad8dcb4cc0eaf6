#pragma once

#include <string>
#include <string_view>

struct MeasurementParams;
struct TestHeader;
struct TableNames;

// The text of the status panel, in code page 936 like the record's own texts, lines
// ended by "\r\n": the detector, the scan ranges that are set, the measurement time,
// the limit standard and transducers in force, and the test's descriptive fields
// ending with the wrapped remark (no line end after it).
std::string BuildStatusText(const MeasurementParams& params, const TestHeader& header,
                            const TableNames& names);

// The remark broken into lines of about 20 bytes for the narrow panel: a break
// ("\r\n ", so that every line starts with a space) follows byte 20, 40, 60 and 80,
// or the byte after it where that one would split a double-byte character. No break
// follows the last byte unless it falls on such a place.
std::string WrapRemark(std::string_view remark);
