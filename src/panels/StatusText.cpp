#include "panels/StatusText.h"

#include <array>
#include <cstddef>

#include "platform/Cp936.h"
#include "platform/Translate.h"
#include "record/DataStore.h"
#include "record/MeasurementParams.h"
#include "record/NumberFormat.h"
#include "record/TextField.h"

namespace {

// The panel's own words in the language in force, converted to code page 936.
struct Labels {
    std::array<std::string, 4> detector;
    std::string start, stop, step;
    std::string measureTime, limit, transducer;
    std::string organ, operatorName, eut, place, remark;
};

std::string Cp(const std::string& utf8) {
    return Utf8ToCp936(utf8).value_or(std::string());
}

Labels GetLabels() {
    const Labels labels{
        {Cp(TrText("CStatusPanel", "平均值")), Cp(TrText("CStatusPanel", "准峰值")),
         Cp(TrText("CStatusPanel", "峰值")), Cp("PK+AV")},
        Cp(TrText("CStatusPanel", " 起始频率:")),
        Cp(TrText("CStatusPanel", " 终止频率:")),
        Cp(TrText("CStatusPanel", " 步长:")),
        Cp(TrText("CStatusPanel", " 测量时间: ")),
        Cp(TrText("CStatusPanel", " 限制标准: ")),
        Cp(TrText("CStatusPanel", " 传导因子: ")),
        Cp(TrText("CStatusPanel", " 测试单位:")),
        Cp(TrText("CStatusPanel", " 测试人员:")),
        Cp(TrText("CStatusPanel", " 被测设备:")),
        Cp(TrText("CStatusPanel", " 测试地点:")),
        Cp(TrText("CStatusPanel", " 备注: ")),
    };
    return labels;
}

// "%s%.3f%s\r\n" of label, value and "MHz"; nothing for a value that is not above 0
// (NaN included), so an unset range leaves no line.
void AppendRangeLine(std::string& out, const std::string& label, double value) {
    if (!(value > 0.0))
        return;
    out += label;
    AppendFixed(out, value, 3);
    out += "MHz\r\n";
}

void AppendRange(std::string& out, const Labels& labels, double start, double stop, double step) {
    AppendRangeLine(out, labels.start, start);
    AppendRangeLine(out, labels.stop, stop);
    AppendRangeLine(out, labels.step, step);
}

} // namespace

std::string WrapRemark(std::string_view remark) {
    std::string out;
    out.reserve(remark.size() + 16);
    bool inCharacter = false; // the byte before was the first half of a double-byte character
    bool brokeAfterPrevious = false;
    for (std::size_t j = 0; j < remark.size(); ++j) {
        const auto byte = static_cast<unsigned char>(remark[j]);
        out += remark[j];
        // Byte j ends a character unless it is a lead byte that starts one; a lead
        // byte at the very end ends nothing.
        const bool ends = inCharacter || !IsCp936LeadByte(byte);
        inCharacter = !ends;
        // A line may end after byte 20, 40, ..., or one byte later where byte 20 is
        // the first half of a double-byte character; never inside a character, not
        // even one whose second byte is below 0x80.
        const bool breakHere =
            j >= 2 && ends && (j % 20 == 0 || ((j - 1) % 20 == 0 && !brokeAfterPrevious));
        if (breakHere)
            out += "\r\n ";
        brokeAfterPrevious = breakHere;
    }
    return out;
}

std::string BuildStatusText(const MeasurementParams& params, const TestHeader& header,
                            const TableNames& names) {
    const Labels labels = GetLabels();
    std::string out;
    out.reserve(512);

    out += ' ';
    if (params.detectorMode >= 0 && params.detectorMode < 4)
        out += labels.detector[static_cast<std::size_t>(params.detectorMode)];
    out += "\r\n";

    AppendRange(out, labels, params.startFreq, params.stopFreq, params.freqStep);
    for (int k = 0; k < 4; ++k)
        AppendRange(out, labels, params.rangeStart[k], params.rangeStop[k], params.rangeStep[k]);

    auto line = [&out](std::string_view label, std::string_view value, std::string_view unit = {}) {
        out += label;
        out += value;
        out += unit;
        out += "\r\n";
    };
    line(labels.measureTime, GetTextField(header.ttime), " ms");
    line(labels.limit, GetTextField(names.limitName));
    line(labels.transducer, GetTextField(names.transducerName));
    // The AV transducer stands right under the PK/QP one, past the width of its label (a
    // double-byte character as wide as two single ones): further out, the narrow panel
    // would cut its name off.
    line(std::string(labels.transducer.size(), ' '), GetTextField(names.avTransducerName));

    line(labels.organ, GetTextField(header.testorgan));
    line(labels.operatorName, GetTextField(header.operatorName));
    line(labels.eut, GetTextField(header.eut));
    line(labels.place, GetTextField(header.testplace));
    line(" ", GetTextField(header.testtime));
    out += labels.remark;
    out += "\r\n";
    out += ' ';
    out += WrapRemark(GetTextField(header.remark));
    return out;
}
