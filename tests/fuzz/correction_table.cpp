// The correction table reader on any bytes: the same points from a buffer and from a
// file; one point for each line that begins with "id=", in file order, read as the C
// library reads "id=%d freq=%f level=%f", with 0 for a number that is not there and
// the point's place for an id that is not. The unit is the last "unit=" line's, and a
// reader of the unit gives the same points as one of points alone.

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "corrections/CorrectionTable.h"
#include "FuzzSupport.h"
#include "Patterns.h"
#include "platform/FileIo.h"
#include "ScanReference.h"

namespace {

std::string Describe(const CorrectionPoint& p) {
    return "id " + std::to_string(p.id) + " freq " + ::Describe(p.freq) + " level " +
           ::Describe(p.level);
}

bool SamePoint(const CorrectionPoint& a, const CorrectionPoint& b) {
    return a.id == b.id && SameFloat(a.freq, b.freq) && SameFloat(a.level, b.level);
}

CorrectionPoint FromReading(const ScanReading& r, int place) {
    CorrectionPoint p;
    p.id = r.matched >= 1 ? static_cast<int>(r.values[0]) : place;
    p.freq = r.matched >= 3 ? static_cast<float>(r.values[1]) : 0.0f;
    p.level = r.matched >= 5 ? static_cast<float>(r.values[2]) : 0.0f;
    return p;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const std::vector<CorrectionPoint> points = ReadCorrectionTableBuffer(text);
    const auto fromFile = ReadCorrectionTable(WriteScratchFile("table.lmt", text));
    FUZZ_CHECK(fromFile.has_value(), "the file cannot be read");
    FUZZ_CHECK(fromFile->size() == points.size(),
               std::to_string(points.size()) + " points from the buffer, " +
                   std::to_string(fromFile->size()) + " from the file");
    for (std::size_t i = 0; i < points.size(); ++i)
        FUZZ_CHECK(SamePoint(points[i], (*fromFile)[i]),
                   "point " + std::to_string(i) + ": " + Describe(points[i]) +
                       " from the buffer, " + Describe((*fromFile)[i]) + " from the file");

    const CorrectionTableFile withUnit = ReadCorrectionTableFileBuffer(text);
    const auto withUnitFromFile = ReadCorrectionTableFile(WriteScratchFile("table.tdr", text));
    FUZZ_CHECK(withUnitFromFile.has_value(), "the file cannot be read for its unit");
    FUZZ_CHECK(withUnit.unit == withUnitFromFile->unit,
               "unit \"" + Printable(withUnit.unit) + "\" from the buffer, \"" +
                   Printable(withUnitFromFile->unit) + "\" from the file");
    FUZZ_CHECK(withUnit.points.size() == points.size() &&
                   std::equal(points.begin(), points.end(), withUnit.points.begin(), SamePoint),
               "the reader of the unit gives other points");

    std::string unit;
    std::size_t n = 0;
    bool walked = ForEachLine(text, [&](std::string_view line) {
        if (line.substr(0, 5) == "unit=")
            unit = TableUnit(line.substr(5));
        if (line.substr(0, 3) != "id=")
            return true;
        if (n >= points.size())
            return false;
        const CorrectionPoint& got = points[n];
        const int place = static_cast<int>(n++);
        if (std::memchr(line.data(), 0, line.size()))
            return true; // beyond what the C library can read
        const std::vector<ScanReading> readings =
            ReferenceReadings(line.substr(3), kTablePointLine.rest);
        std::string expected;
        for (const ScanReading& r : readings) {
            if (SamePoint(got, FromReading(r, place)))
                return true;
            expected += "\n    " + Describe(FromReading(r, place));
        }
        FUZZ_CHECK(false, "\"" + Printable(line) + "\" gives " + Describe(got) + "; the C library" +
                              expected);
        return false;
    });
    FUZZ_CHECK(walked && n == points.size(), std::to_string(points.size()) + " points from " +
                                                 std::to_string(n) + " point lines or more");
    FUZZ_CHECK(!walked || unit == withUnit.unit, "unit \"" + Printable(withUnit.unit) +
                                                     "\", the last unit line \"" + Printable(unit) +
                                                     "\"");
    return 0;
}
