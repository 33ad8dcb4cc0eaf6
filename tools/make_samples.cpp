// Writes the bundled sample measurements: a conducted-emission scan of a switched-mode
// power supply from 0.15 to 30 MHz as a receiver text file, and two raw record files
// of the receiver (18-byte and 26-byte records). The levels follow what such a scan
// really shows: switching harmonics falling with frequency over a noise floor, a
// resonance hump in the upper MHz, and an average trace well below the peak one where
// the emission is broadband.
//
// Usage: ravur_make_samples OUTPUT_FOLDER

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <random>
#include <string>
#include <vector>

#include "platform/Cp936.h"
#include "platform/FileIo.h"
#include "record/DataStore.h"
#include "record/MeasurementParams.h"
#include "record/ReceiverText.h"
#include "record/TextField.h"

namespace {

// A generator whose numbers are the same with every standard library.
class Noise {
  public:
    explicit Noise(std::uint32_t seed) : engine_(seed) {}
    double Uniform() { return (engine_() + 0.5) / 4294967296.0; }
    double Gauss() {
        double u1 = Uniform(), u2 = Uniform();
        return std::sqrt(-2.0 * std::log(u1)) * std::cos(2.0 * M_PI * u2);
    }

  private:
    std::mt19937 engine_;
};

double PowerSum(double a, double b) {
    return 10.0 * std::log10(std::pow(10.0, a / 10.0) + std::pow(10.0, b / 10.0));
}

double Round2(double v) {
    return std::round(v * 100.0) / 100.0;
}

// The power supply switches at 66 kHz; every harmonic is a narrowband line seen
// through the receiver's 9 kHz bandwidth.
struct Emission {
    double peak;
    double average;
};

Emission EmissionAt(double f, Noise& noise) {
    constexpr double fs = 0.066;
    double floorPk = 24.0 - 8.0 * std::log10(f / 0.15) + 1.2 * noise.Gauss();
    double floorAv = floorPk - 11.0 + 0.8 * noise.Gauss();
    double pk = floorPk, av = floorAv;
    int n = static_cast<int>(std::lround(f / fs));
    for (int k = n - 1; k <= n + 1; ++k) {
        if (k < 1)
            continue;
        double fh = k * fs;
        double envelope = 64.0 - 21.0 * std::log10(fh / 0.15);
        // A resonance of the input filter lifts the harmonics around 12 MHz.
        double lx = std::log10(fh / 12.0);
        envelope += 22.0 * std::exp(-lx * lx / (2 * 0.12 * 0.12));
        double df = (f - fh) / 0.0042;
        double line = envelope - 8.7 * 0.5 * df * df;
        if (line < floorPk - 20)
            continue;
        pk = PowerSum(pk, line);
        av = PowerSum(av, line - 5.0 - 1.5 * std::abs(noise.Gauss()));
    }
    return {Round2(pk), Round2(av)};
}

void SetCp936(char* field, std::size_t width, const char* utf8) {
    std::string cp = Utf8ToCp936(utf8).value_or(utf8);
    std::size_t n = Cp936FitLength(cp, width - 1);
    std::memset(field, 0, width);
    std::memcpy(field, cp.data(), n);
}

void FillTextSample(MeasurementParams& p, DataStore& store) {
    TestHeader header{};
    applyDefaults(p, header);
    SetCp936(p.operatorName, sizeof p.operatorName, "Zhang");
    SetCp936(p.testorgan, sizeof p.testorgan, "EMC-Lab");
    SetCp936(p.eut, sizeof p.eut, "PSU-65W");
    SetCp936(p.testplace, sizeof p.testplace, "屏蔽室1");
    SetCp936(p.remark, sizeof p.remark, "L1,230V/50Hz,满载");
    SetCp936(p.limitName, sizeof p.limitName, "CISPR32B-CE");
    SetCp936(p.transducerName, sizeof p.transducerName, "LISN-ENV216");
    p.startFreq = 0.15;
    p.stopFreq = 30.0;
    p.freqStep = 0.005;

    Noise noise(20261221);
    std::vector<double> freqs, pks, avs;
    for (int i = 0; i < 5970; ++i) {
        double f = std::round((0.15 + i * 0.005) * 1000.0) / 1000.0;
        Emission e = EmissionAt(f, noise);
        freqs.push_back(f);
        pks.push_back(e.peak);
        avs.push_back(e.average);
        store.scanTrace.Set(static_cast<float>(f), static_cast<float>(e.peak));
        store.avTrace.Set(static_cast<float>(f), static_cast<float>(e.average));
    }

    // Final tests at the six strongest harmonics, one per frequency decade third.
    const double bands[][2] = {{0.15, 0.3}, {0.3, 0.8},  {0.8, 2.0},
                               {2.0, 6.0},  {6.0, 15.0}, {15.0, 30.0}};
    for (const auto& band : bands) {
        std::size_t best = 0;
        for (std::size_t i = 0; i < freqs.size(); ++i)
            if (freqs[i] >= band[0] && freqs[i] < band[1] && (best == 0 || pks[i] > pks[best]))
                best = i;
        double qp = Round2(pks[best] - 2.0 - 1.5 * noise.Uniform());
        double av = Round2(avs[best] - 0.5 * noise.Uniform());
        store.finalTests.rows[0].push_back(
            {static_cast<float>(freqs[best]), static_cast<float>(qp)});
        store.finalTests.rows[1].push_back(
            {static_cast<float>(freqs[best]), static_cast<float>(av)});
    }

    // CISPR 32 class B, mains port: QP 66 sloping to 56 dBuV up to 0.5 MHz, 56 to
    // 5 MHz, 60 to 30 MHz; AV 10 dB lower.
    const float limit[][2] = {{0.15f, 66}, {0.15f, 56}, {0.5f, 56}, {5, 60}, {30, 60},
                              {0.15f, 56}, {0.15f, 46}, {0.5f, 46}, {5, 50}, {30, 50}};
    int i = 0;
    for (const auto& pt : limit) {
        store.limits.limitFreq[i] = pt[0];
        store.limits.limitLevel[i] = pt[1];
        ++i;
    }
    // A save names the tables in force: the file's own, as the settings name them.
    std::memcpy(store.namesInForce.limitName, p.limitName, sizeof p.limitName);
    std::memcpy(store.namesInForce.transducerName, p.transducerName, sizeof p.transducerName);
    const float lisn[][2] = {{0.15f, 0.42f}, {1, 0.21f}, {10, 0.28f}, {30, 0.61f}};
    i = 0;
    for (const auto& pt : lisn) {
        store.pkqpTransducer.freq[i] = pt[0];
        store.pkqpTransducer.factor[i] = pt[1];
        ++i;
    }
}

void PutDouble(std::vector<unsigned char>& out, double v) {
    unsigned char b[8];
    std::memcpy(b, &v, 8);
    out.insert(out.end(), b, b + 8);
}

std::vector<unsigned char> RecordFile(int count, bool withAverage, Noise& noise) {
    std::vector<unsigned char> out;
    for (int i = 0; i < count; ++i) {
        double f;
        Emission e;
        if (withAverage) {
            // Conducted scan on a logarithmic grid, 0.15 to 30 MHz.
            f = 0.15 * std::pow(200.0, i / double(count - 1));
            e = EmissionAt(f, noise);
        } else {
            // Radiated scan 30 to 230 MHz: clock harmonics over the antenna noise.
            f = 30.0 + i * 0.5;
            double level = 18.0 + 2.0 * noise.Gauss();
            double h = std::fmod(f, 25.0);
            if (h < 0.6 || h > 24.4)
                level = 34.0 - 6.0 * std::log10(f / 30.0) + noise.Gauss();
            e = {Round2(level), 0};
        }
        out.push_back(static_cast<unsigned char>(i & 0xFF));
        out.push_back(static_cast<unsigned char>(i >> 8));
        PutDouble(out, f);
        PutDouble(out, e.peak);
        if (withAverage)
            PutDouble(out, e.average);
    }
    return out;
}

bool Write(const std::string& path, std::string_view bytes) {
    if (WriteFileSafely(path, bytes))
        return true;
    std::fprintf(stderr, "make_samples: cannot write %s\n", path.c_str());
    return false;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: ravur_make_samples OUTPUT_FOLDER\n");
        return 2;
    }
    std::string folder = argv[1];

    MeasurementParams params{};
    DataStore store;
    FillTextSample(params, store);
    std::tm savedAt{};
    savedAt.tm_year = 2026 - 1900;
    savedAt.tm_mon = 11;
    savedAt.tm_mday = 21;
    savedAt.tm_hour = 14;
    savedAt.tm_min = 5;
    std::string text = FormatReceiverText(params, store, savedAt);
    // A receiver text file whose length is a multiple of 18 or 26 would be taken for
    // a record file.
    if (text.size() % 18 == 0 || text.size() % 26 == 0) {
        std::fprintf(stderr, "make_samples: text sample has a record-file length\n");
        return 1;
    }

    Noise noise(7);
    auto rec18 = RecordFile(400, false, noise);
    auto rec26 = RecordFile(402, true, noise);
    auto view = [](const std::vector<unsigned char>& v) {
        return std::string_view(reinterpret_cast<const char*>(v.data()), v.size());
    };
    bool ok = Write(folder + "/sample.bsa", text) &&
              Write(folder + "/radiated18.dat", view(rec18)) &&
              Write(folder + "/conducted26.dat", view(rec26));
    return ok ? 0 : 1;
}
