#include "corrections/ShippedStandards.h"

#include <charconv>
#include <cmath>
#include <vector>

#include "record/DataStore.h"

namespace {

// Levels in dBuV for the conducted standards, dBuV/m for the radiated ones.

// Conducted emission at the mains port, class B (CISPR 32, CISPR 11, FCC part 15).
constexpr LimitBand kMainsBQp[] = {{0.15f, 0.5f, 66, 56}, {0.5f, 5, 56, 56}, {5, 30, 60, 60}};
constexpr LimitBand kMainsBAv[] = {{0.15f, 0.5f, 56, 46}, {0.5f, 5, 46, 46}, {5, 30, 50, 50}};
// The same, class A.
constexpr LimitBand kMainsAQp[] = {{0.15f, 0.5f, 79, 79}, {0.5f, 30, 73, 73}};
constexpr LimitBand kMainsAAv[] = {{0.15f, 0.5f, 66, 66}, {0.5f, 30, 60, 60}};
// Radiated emission, CISPR 32 and CISPR 11.
constexpr LimitBand kCisprB10m[] = {{30, 230, 30, 30}, {230, 1000, 37, 37}};
constexpr LimitBand kCisprA10m[] = {{30, 230, 40, 40}, {230, 1000, 47, 47}};
constexpr LimitBand kCisprB3m[] = {{30, 230, 40, 40}, {230, 1000, 47, 47}};
constexpr LimitBand kCisprA3m[] = {{30, 230, 50, 50}, {230, 1000, 57, 57}};
// Radiated emission, FCC part 15: class B at 3 m, class A at 10 m.
constexpr LimitBand kFccB3m[] = {
    {30, 88, 40, 40}, {88, 216, 43.5, 43.5}, {216, 960, 46, 46}, {960, 1000, 54, 54}};
constexpr LimitBand kFccA10m[] = {
    {30, 88, 39.1, 39.1}, {88, 216, 43.5, 43.5}, {216, 960, 46.4, 46.4}, {960, 1000, 49.5, 49.5}};

// The files of the first release, which wrote each sloped band as a single segment
// and put every step up on the band edge itself.
constexpr std::uint64_t kCispr32BCeV1[] = {0x26222fe4217c25f6};
constexpr std::uint64_t kCispr32ACeV1[] = {0xcaa26aa1149d4386};
constexpr std::uint64_t kCispr32BR10V1[] = {0x4ac0c22e5d3e15e1};
constexpr std::uint64_t kCispr32AR10V1[] = {0xa100833598ca5c3f};
constexpr std::uint64_t kCispr32BR3V1[] = {0x6e1cb1cbdac716f8};
constexpr std::uint64_t kCispr32AR3V1[] = {0x9820615ce5b2d8ae};
constexpr std::uint64_t kFcc15BR3V1[] = {0x76d32c3a7ca8affc};
constexpr std::uint64_t kFcc15AR10V1[] = {0x11e31a52d001a724};

const ShippedStandard kStandards[] = {
    {"CISPR32B-CE", LimitQuantity::MainsVoltage, kMainsBQp, kMainsBAv, kCispr32BCeV1},
    {"CISPR11B-CE", LimitQuantity::MainsVoltage, kMainsBQp, kMainsBAv, {}},
    {"FCC15B-CE", LimitQuantity::MainsVoltage, kMainsBQp, kMainsBAv, {}},
    {"CISPR32A-CE", LimitQuantity::MainsVoltage, kMainsAQp, kMainsAAv, kCispr32ACeV1},
    {"CISPR11A-CE", LimitQuantity::MainsVoltage, kMainsAQp, kMainsAAv, {}},
    {"FCC15A-CE", LimitQuantity::MainsVoltage, kMainsAQp, kMainsAAv, {}},
    {"CISPR32B-R10", LimitQuantity::FieldStrength, kCisprB10m, {}, kCispr32BR10V1},
    {"CISPR11B-R10", LimitQuantity::FieldStrength, kCisprB10m, {}, {}},
    {"CISPR32A-R10", LimitQuantity::FieldStrength, kCisprA10m, {}, kCispr32AR10V1},
    {"CISPR11A-R10", LimitQuantity::FieldStrength, kCisprA10m, {}, {}},
    {"CISPR32B-R3", LimitQuantity::FieldStrength, kCisprB3m, {}, kCispr32BR3V1},
    {"CISPR32A-R3", LimitQuantity::FieldStrength, kCisprA3m, {}, kCispr32AR3V1},
    {"FCC15B-R3", LimitQuantity::FieldStrength, kFccB3m, {}, kFcc15BR3V1},
    {"FCC15A-R10", LimitQuantity::FieldStrength, kFccA10m, {}, kFcc15AR10V1},
};

// How far the lookup's straight segments may stray from a sloped band's curve.
constexpr double kChordTolerance = 0.02; // dB
constexpr int kMaxSegments = 40;
// The longest line the table reader takes.
constexpr std::size_t kMaxLine = 79;

struct Point {
    float freq;
    float level;
};

bool IsFlat(const LimitBand& band) {
    return band.fromLevel == band.toLevel;
}

double CurveLevel(const LimitBand& band, double f) {
    const double share = std::log(f / band.low) / std::log(double(band.high) / band.low);
    return band.fromLevel + (band.toLevel - band.fromLevel) * share;
}

// The chain is as fine as a lookup straight in f would need: that lookup interpolated
// linearly in f, the curve is linear in ln f. Over one segment
// spanning u in ln f, the chord misses ln f by at most ln((e^u - 1)/u) - 1 + u/(e^u - 1);
// the fewest equal segments that keep it within the tolerance.
int SlopeSegments(const LimitBand& band) {
    const double span = std::log(double(band.high) / band.low);
    const double perNeper = std::abs(band.toLevel - band.fromLevel) / span;
    int n = 1;
    for (; n < kMaxSegments; ++n) {
        const double u = span / n, e = std::expm1(u);
        if (perNeper * (std::log(e / u) - 1.0 + u / e) <= kChordTolerance)
            break;
    }
    return n;
}

void AppendLine(std::span<const LimitBand> bands, std::vector<Point>& points) {
    for (std::size_t b = 0; b < bands.size(); ++b) {
        const LimitBand& band = bands[b];
        // The edge belongs to the upper band in the lookup, but to the lower limit in the
        // standard: a step up therefore begins on the next float.
        float start = band.low;
        if (b > 0 && bands[b - 1].toLevel < band.fromLevel)
            start = std::nextafter(band.low, band.high);
        if (IsFlat(band)) {
            points.push_back({start, static_cast<float>(band.fromLevel)});
            continue;
        }
        // Two points at one frequency begin a slope to the next point's frequency: the
        // first carries the level there, the second the level at the slope's end.
        const int n = SlopeSegments(band);
        auto at = [&](int k) {
            return k == 0   ? start
                   : k == n ? band.high
                            : static_cast<float>(
                                  band.low * std::pow(double(band.high) / band.low, double(k) / n));
        };
        auto level = [&](int k) {
            return static_cast<float>(k == 0   ? band.fromLevel
                                      : k == n ? band.toLevel
                                               : CurveLevel(band, at(k)));
        };
        for (int k = 0; k < n; ++k) {
            points.push_back({at(k), level(k)});
            points.push_back({at(k), level(k + 1)});
        }
    }
    // The last point holds only at its own frequency: the top of the band.
    points.push_back({bands.back().high, static_cast<float>(bands.back().toLevel)});
}

// The shortest text with at least three decimals that reads back as exactly `value`.
std::string NumberText(float value) {
    char text[64];
    for (int decimals = 3;; ++decimals) {
        const auto written = std::to_chars(text, text + sizeof text, double(value),
                                           std::chars_format::fixed, decimals);
        float back = 0.0f;
        std::from_chars(text, written.ptr, back);
        if (back == value || decimals == 12)
            return std::string(text, written.ptr);
    }
}

} // namespace

std::span<const ShippedStandard> ShippedStandards() {
    return kStandards;
}

const ShippedStandard* FindShippedStandard(std::string_view fileName) {
    for (const ShippedStandard& s : kStandards)
        if (fileName.size() == s.name.size() + 4 && fileName.starts_with(s.name) &&
            fileName.ends_with(".lmt"))
            return &s;
    return nullptr;
}

std::optional<std::string_view> ShippedStandardUnit(std::string_view name) {
    for (const ShippedStandard& s : kStandards)
        if (s.name == name)
            return s.quantity == LimitQuantity::MainsVoltage ? "dBuV" : "dBuV/m";
    return std::nullopt;
}

std::string ShippedStandardFile(const ShippedStandard& standard) {
    std::vector<Point> points;
    AppendLine(standard.qp, points);
    if (!standard.av.empty())
        AppendLine(standard.av, points);
    if (points.size() > static_cast<std::size_t>(kTablePoints))
        return {};
    std::string file = "limitfilename=" + std::string(standard.name) + "\r\n";
    for (std::size_t i = 0; i < points.size(); ++i) {
        const std::string line = "id=" + std::to_string(i) + " freq=" + NumberText(points[i].freq) +
                                 " level=" + NumberText(points[i].level);
        if (line.size() > kMaxLine)
            return {};
        file += line + "\r\n";
    }
    return file;
}

std::uint64_t Fnv1a64(std::string_view bytes) {
    std::uint64_t h = 0xcbf29ce484222325ull;
    for (unsigned char c : bytes) {
        h ^= c;
        h *= 0x100000001b3ull;
    }
    return h;
}

bool IsEarlierShippedVersion(std::string_view fileName, std::string_view bytes) {
    const ShippedStandard* s = FindShippedStandard(fileName);
    if (!s)
        return false;
    const std::uint64_t h = Fnv1a64(bytes);
    for (std::uint64_t earlier : s->earlierVersions)
        if (earlier == h)
            return true;
    return false;
}
