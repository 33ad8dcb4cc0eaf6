#include "record/DataStore.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <iterator>
#include <type_traits>

#include "record/MeasurementParams.h"
#include "record/TextField.h"

void ClearHeaderTexts(TestHeader& header) {
    ClearTextField(header.operatorName);
    ClearTextField(header.eut);
    ClearTextField(header.limitLabel);
    ClearTextField(header.testorgan);
    ClearTextField(header.testplace);
    ClearTextField(header.testtime);
    ClearTextField(header.transducerLabel);
}

void resetOnOpen(MeasurementParams& params, DataStore& store) {
    for (int k = 0; k < 4; ++k) {
        params.rangeStart[k] = 0.0;
        params.rangeStop[k] = 0.0;
        params.rangeStep[k] = 0.0;
    }
    // Nothing of the measurement shown before may stay beside the new one: no final
    // test, no header text, no detector of another file. Only the readers of files that
    // carry a header set it again.
    store.finalTests = FinalTestTable{};
    store.finalTestsFromPeaks = false;
    store.testHeader = TestHeader{};
    store.testHeader.detector = kDetectorQuasiPeak;
    store.textHeaderLoaded = false;
    store.import = ImportInfo{};
    store.mainDetector = MainDetector::Unknown;
    store.transducerUse[0] = TransducerUse{};
    store.transducerUse[1] = TransducerUse{};
    store.levelUnit.clear();
    store.scanTrace.Clear();
    store.avTrace.Clear();
}

void resetForTextFile(MeasurementParams& params, DataStore& store) {
    // Its unit too: the file's own factors state none.
    store.pkqpTransducer = TransducerTable{};
    std::fill(std::begin(store.limits.limitLevel), std::end(store.limits.limitLevel), 0.0f);
    std::fill(std::begin(store.limits.limitFreq), std::end(store.limits.limitFreq), 0.0f);
    ClearTextField(store.namesInForce.limitName);
    ClearTextField(store.namesInForce.transducerName);
    resetOnOpen(params, store);
}

void TakeTablesAsChosen(const MeasurementParams& params, DataStore& store) {
    store.chosen.limits = store.limits;
    store.chosen.pkqpTransducer = store.pkqpTransducer;
    store.chosen.avTransducer = store.avTransducer;
    PutChoiceInForce(params, store);
}

void PutChoiceInForce(const MeasurementParams& params, DataStore& store, bool keepLimits,
                      bool keepTransducer) {
    if (!keepLimits) {
        store.limits = store.chosen.limits;
        SetTextField(store.namesInForce.limitName, GetTextField(params.limitName));
        store.limitGrounds.origin =
            store.limits.limitFreq[0] != 0.0f ? LimitOrigin::Library : LimitOrigin::None;
    }
    store.avTransducer = store.chosen.avTransducer;
    SetTextField(store.namesInForce.avTransducerName, GetTextField(params.avTransducerName));
    if (!keepTransducer) {
        store.pkqpTransducer = store.chosen.pkqpTransducer;
        SetTextField(store.namesInForce.transducerName, GetTextField(params.transducerName));
    }
}

bool TransducersChangedSinceOpen(const DataStore& store) {
    const TransducerTable* inForce[2] = {&store.pkqpTransducer, &store.avTransducer};
    for (int k = 0; k < 2; ++k) {
        const TransducerUse& use = store.transducerUse[k];
        if (use.kind != TransducerUse::Kind::InTheLevels &&
            std::memcmp(&use.table, inForce[k], sizeof(TransducerTable)) != 0)
            return true;
    }
    return false;
}

std::string LevelUnitKey(std::string_view unit) {
    std::string key;
    for (std::size_t i = 0; i < unit.size(); ++i) {
        const std::string_view rest = unit.substr(i);
        if (rest.starts_with("\xC2\xB5") || rest.starts_with("\xCE\xBC") ||
            rest.starts_with("\xA6\xCC")) {
            key += 'u';
            ++i;
        } else if (rest[0] == '\xB5') {
            key += 'u';
        } else if (rest[0] != ' ') {
            key += static_cast<char>(std::tolower(static_cast<unsigned char>(rest[0])));
        }
    }
    return key;
}

int ListedRowCount(const FinalTestTable& table, int column) {
    return static_cast<int>(
        std::count_if(table.rows[column].begin(), table.rows[column].end(),
                      [](const FinalTestPoint& row) { return !IsPaddingRow(row); }));
}

static_assert(sizeof TableNames::limitName == sizeof MeasurementParams::limitName);
static_assert(sizeof TableNames::transducerName == sizeof MeasurementParams::transducerName);
static_assert(sizeof TableNames::avTransducerName == sizeof MeasurementParams::avTransducerName);
// Tables are copied, cleared and compared as plain bytes.
static_assert(std::is_trivially_copyable_v<TransducerTable>);
static_assert(sizeof(TransducerTable) == sizeof TransducerTable::freq +
                                             sizeof TransducerTable::factor +
                                             sizeof TransducerTable::unit);

namespace {
template <std::size_t N> int CountUntilZero(const float (&freq)[N]) {
    int n = 0;
    while (n < kTablePoints && freq[n] != 0.0f)
        ++n;
    return n;
}
} // namespace

int TablePointCount(const float (&freq)[kTablePoints]) {
    return CountUntilZero(freq);
}
int TablePointCount(const float (&freq)[kTablePoints + 1]) {
    return CountUntilZero(freq);
}
