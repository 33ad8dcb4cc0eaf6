#include "FuzzSupport.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <limits>
#include <unistd.h>

#include "platform/Messages.h"

namespace {

std::string& InputName() {
    static std::string name;
    return name;
}

} // namespace

void FailFuzzCheck(const char* file, int line, const char* condition, const std::string& detail) {
    std::fprintf(stderr, "\n%s:%d: check failed: %s\n", file, line, condition);
    if (!InputName().empty())
        std::fprintf(stderr, "  input: %s\n", InputName().c_str());
    if (!detail.empty())
        std::fprintf(stderr, "  %s\n", detail.c_str());
    std::fflush(stderr);
    std::abort();
}

void SetFuzzInputName(std::string name) {
    InputName() = std::move(name);
}

std::string Printable(std::string_view data) {
    std::string out;
    for (unsigned char c : data) {
        if (c >= 0x20 && c < 0x7F && c != '\\') {
            out += static_cast<char>(c);
        } else {
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\x%02X", c);
            out += hex;
        }
    }
    return out;
}

std::string Describe(float value) {
    std::uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    char text[96];
    std::snprintf(text, sizeof text, "%.9g (%a, bits %08X)", static_cast<double>(value),
                  static_cast<double>(value), bits);
    return text;
}

std::string Describe(double value) {
    std::uint64_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    char text[96];
    std::snprintf(text, sizeof text, "%.17g (%a, bits %016llX)", value, value,
                  static_cast<unsigned long long>(bits));
    return text;
}

namespace {

class Scratch final {
  public:
    Scratch() {
        const char* tmp = std::getenv("TMPDIR");
        std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/ravur-fuzz-XXXXXX";
        if (!::mkdtemp(pattern.data())) {
            std::perror("ravur fuzz: cannot make a scratch folder");
            std::abort();
        }
        path = pattern;
    }
    ~Scratch() {
        std::error_code ec;
        std::filesystem::remove_all(path, ec);
    }
    Scratch(const Scratch&) = delete;
    Scratch& operator=(const Scratch&) = delete;

    std::string path;
};

} // namespace

const std::string& ScratchFolder() {
    static Scratch scratch;
    return scratch.path;
}

std::string WriteScratchFile(std::string_view name, std::string_view bytes) {
    std::string path = ScratchFolder() + "/" + std::string(name);
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    FUZZ_CHECK(fd >= 0, "cannot create " + path + ": " + std::strerror(errno));
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        FUZZ_CHECK(n > 0, "cannot write " + path + ": " + std::strerror(errno));
        done += static_cast<std::size_t>(n);
    }
    ::close(fd);
    return path;
}

bool ReadWholeFile(const std::string& path, std::string& bytes) {
    bytes.clear();
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    char buffer[1 << 14];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n <= 0) {
            ::close(fd);
            return n == 0;
        }
        bytes.append(buffer, static_cast<std::size_t>(n));
    }
}

namespace {

class CountingSink final : public MessageSink {
  public:
    void ShowMessage(std::string_view, std::string_view) override { ++count; }
    bool AskQuestion(std::string_view, std::string_view) override {
        ++count;
        return false;
    }
    int count = 0;
};

CountingSink& Sink() {
    static CountingSink sink;
    return sink;
}

} // namespace

void SilenceMessages() {
    SetMessageSink(&Sink());
}

int TakeMessageCount() {
    const int n = Sink().count;
    Sink().count = 0;
    return n;
}

Records DefaultRecords() {
    Records r;
    applyDefaults(r.params, r.store.testHeader);
    return r;
}

MainDetector StatedDetector(std::int32_t code) {
    return code == 0                ? MainDetector::Average
           : code == 1              ? MainDetector::QuasiPeak
           : code == 2 || code == 3 ? MainDetector::Peak
                                    : MainDetector::Unknown;
}

bool SameFloat(float a, float b) {
    if (std::isnan(a) || std::isnan(b))
        return std::isnan(a) && std::isnan(b) && std::signbit(a) == std::signbit(b);
    return std::memcmp(&a, &b, sizeof a) == 0;
}

bool SameDouble(double a, double b) {
    if (std::isnan(a) || std::isnan(b))
        return std::isnan(a) && std::isnan(b) && std::signbit(a) == std::signbit(b);
    return std::memcmp(&a, &b, sizeof a) == 0;
}

namespace {

template <typename T> bool SameBytes(const T& a, const T& b) {
    return std::memcmp(&a, &b, sizeof(T)) == 0;
}

std::string TraceDifference(const char* name, const SpectrumTrace& a, const SpectrumTrace& b) {
    if (a.Size() != b.Size())
        return std::string(name) + ": " + std::to_string(a.Size()) + " points against " +
               std::to_string(b.Size());
    for (std::size_t i = 0; i < a.Size(); ++i) {
        const auto& p = a[i];
        const auto& q = b[i];
        if (!SameFloat(p.freq, q.freq) || !SameFloat(p.level, q.level))
            return std::string(name) + " point " + std::to_string(i) + ": " + Describe(p.freq) +
                   " " + Describe(p.level) + " against " + Describe(q.freq) + " " +
                   Describe(q.level);
    }
    return {};
}

} // namespace

std::string RecordsDifference(const Records& a, const Records& b) {
    if (!SameBytes(a.params, b.params)) {
        const auto* p = reinterpret_cast<const unsigned char*>(&a.params);
        const auto* q = reinterpret_cast<const unsigned char*>(&b.params);
        std::size_t at = 0;
        while (p[at] == q[at])
            ++at;
        return "settings differ from byte " + std::to_string(at);
    }
    if (std::string d = TraceDifference("scan trace", a.store.scanTrace, b.store.scanTrace);
        !d.empty())
        return d;
    if (std::string d = TraceDifference("average trace", a.store.avTrace, b.store.avTrace);
        !d.empty())
        return d;
    for (int column = 0; column < 2; ++column) {
        const std::vector<FinalTestPoint>& p = a.store.finalTests.rows[column];
        const std::vector<FinalTestPoint>& q = b.store.finalTests.rows[column];
        if (p.size() != q.size())
            return "final tests " + std::to_string(column) + ": " + std::to_string(p.size()) +
                   " rows against " + std::to_string(q.size());
        for (std::size_t i = 0; i < p.size(); ++i)
            if (!SameFloat(p[i].freq, q[i].freq) || !SameFloat(p[i].level, q[i].level))
                return "final tests " + std::to_string(column) + " row " + std::to_string(i) +
                       ": " + Describe(p[i].freq) + " " + Describe(p[i].level) + " against " +
                       Describe(q[i].freq) + " " + Describe(q[i].level);
    }
    if (!SameBytes(a.store.testHeader, b.store.testHeader))
        return "test header differs";
    if (a.store.textHeaderLoaded != b.store.textHeaderLoaded)
        return "textHeaderLoaded differs";
    if (a.store.mainDetector != b.store.mainDetector)
        return "main detector differs";
    if (!std::equal(
            a.store.import.bandwidths.begin(), a.store.import.bandwidths.end(),
            b.store.import.bandwidths.begin(), b.store.import.bandwidths.end(),
            [](const StatedBandwidth& x, const StatedBandwidth& y) { return SameBytes(x, y); }))
        return "stated bandwidths differ";
    if (!SameBytes(a.store.limits, b.store.limits))
        return "limit table differs";
    if (!SameBytes(a.store.pkqpTransducer, b.store.pkqpTransducer))
        return "PK/QP transducer differs";
    if (!SameBytes(a.store.avTransducer, b.store.avTransducer))
        return "AV transducer differs";
    if (!SameBytes(a.store.namesInForce, b.store.namesInForce))
        return "names of the tables in force differ";
    if (a.store.import.skippedRows != b.store.import.skippedRows)
        return "rows that could not be read: " + std::to_string(a.store.import.skippedRows) +
               " and " + std::to_string(b.store.import.skippedRows);
    return {};
}

std::uint32_t ByteReader::U32() {
    std::uint32_t v = 0;
    for (int i = 0; i < 4; ++i)
        v = v << 8 | Byte();
    return v;
}

float ByteReader::Float() {
    static constexpr float kOdd[] = {0.0f,
                                     -0.0f,
                                     std::numeric_limits<float>::infinity(),
                                     -std::numeric_limits<float>::infinity(),
                                     std::numeric_limits<float>::quiet_NaN(),
                                     -std::numeric_limits<float>::quiet_NaN(),
                                     std::numeric_limits<float>::max(),
                                     std::numeric_limits<float>::denorm_min(),
                                     std::numeric_limits<float>::min(),
                                     1e-4f,
                                     0.0005f,
                                     999999.5f,
                                     16777217.0f};
    const std::uint8_t how = Byte();
    switch (how % 4) {
    case 0: {
        const std::uint32_t bits = U32();
        float f;
        std::memcpy(&f, &bits, sizeof f);
        return f;
    }
    case 1:
        return kOdd[(how >> 2) % std::size(kOdd)];
    default: {
        // As files carry them: a few digits on either side of the point.
        const auto n = static_cast<std::int32_t>(U32());
        const float scale = (how >> 2) % 2 ? 1000.0f : 100000.0f;
        return static_cast<float>(n % 100000000) / scale;
    }
    }
}

double ByteReader::Double() {
    const std::uint8_t how = Byte();
    if (how % 2 == 0) {
        std::uint64_t bits = static_cast<std::uint64_t>(U32()) << 32 | U32();
        double d;
        std::memcpy(&d, &bits, sizeof d);
        return d;
    }
    return static_cast<double>(Float());
}

std::string ByteReader::Text(std::size_t maxBytes, std::string_view excluded) {
    const std::size_t n = Byte() % (maxBytes + 1);
    std::string text;
    for (std::size_t i = 0; i < n && !Empty(); ++i) {
        char c = static_cast<char>(Byte());
        if (excluded.find(c) != std::string_view::npos)
            c = '_';
        text += c;
    }
    return text;
}

std::string_view ByteReader::Rest() {
    std::string_view rest(reinterpret_cast<const char*>(p_), static_cast<std::size_t>(end_ - p_));
    p_ = end_;
    return rest;
}
