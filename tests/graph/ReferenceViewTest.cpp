// Reference scans in the view as a user handles them: opened through the file command
// (its dialog replaced), kept over another measurement, cleared; and refused.
#include <gtest/gtest.h>
#include <QImage>
#include <QTest>

#include "graph/CRavurView.h"
#include "graph/ReferenceTraces.h"
#include "record/CRavurDoc.h"
#include "support/GlobalRecords.h"
#include "support/RecordingDc.h"
#include "support/TestSupport.h"

namespace {

// Builds a small measurement file: a line of scan parameters, then for each frequency a main point
// and an average point 10 dB lower. The levels are constant, so a single lookup such as the one at
// 1 MHz tells which file a trace came from.
std::string TextFile(float level) {
    std::string s = "startfreq:0.15 endfreq:30 freqstep:0.005\n";
    for (float f : {0.2f, 0.5f, 1.0f, 2.0f, 5.0f, 10.0f, 20.0f, 29.0f}) {
        s += "freq:" + std::to_string(f) + " lev:" + std::to_string(level) + "\n";
        s += "avfreq:" + std::to_string(f) + " avlev:" + std::to_string(level - 10) + "\n";
    }
    return s;
}

// Looks for one pixel of exactly this colour. Blended edge pixels do not count, so a line has to
// cover at least one pixel fully to be found.
bool HasColor(const QImage& image, Color c) {
    const QRgb wanted = qRgb(RedOf(c), GreenOf(c), BlueOf(c));
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixel(x, y) == wanted)
                return true;
    return false;
}

// Members are destroyed in reverse order, so the view goes before the document it points to and
// before the global records. Keep doc above view.
struct ReferenceViewFixture {
    GlobalRecords records;
    TempDir dir;
    CRavurDoc doc;
    CRavurView view{&doc};
    MessageRecorder messages;
    // What the replaced dialog returns; an empty string stands for a cancelled one. The counter
    // beside it tells whether the dialog was asked for at all.
    QString chosen;
    int dialogs = 0;
    ReferenceViewFixture() {
        view.SetReferenceDialog([this] {
            ++dialogs;
            return chosen;
        });
        WriteFileBytes(dir.File("a.bsa"), TextFile(45));
        WriteFileBytes(dir.File("b.bsa"), TextFile(35));
        // 77.5 occurs in neither of the measurements, so finding it in the records or in a saved
        // file would mean that the reference had leaked there.
        WriteFileBytes(dir.File("before.bsa"), TextFile(77.5f));
        view.resize(800, 600);
        view.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&view));
    }
    QString Path(const char* name) const { return QString::fromStdString(dir.File(name)); }
    // Renders the view anew. In this format each pixel is opaque, as qRgb makes its values, so
    // HasColor can compare the two directly.
    QImage Screen() { return view.grab().toImage().convertToFormat(QImage::Format_RGB32); }
};

TEST(ReferenceView, OpenedByTheCommandItStaysOverAnotherMeasurementUntilCleared) {
    ReferenceViewFixture f;
    ASSERT_TRUE(f.doc.OnOpenDocument(f.Path("a.bsa")));
    // The picture to return to at the end; it is taken with a.bsa open and the marker off.
    const QImage without = f.Screen();
    EXPECT_FALSE(HasColor(without, ReferenceColor(0)));

    f.chosen = f.Path("before.bsa");
    f.view.OnFileOpenReference();
    ASSERT_EQ(f.view.References().Size(), 1u);
    EXPECT_EQ(f.view.References()[0].name, "before.bsa");
    EXPECT_EQ(f.view.References()[0].scanTrace.Find(1.0f), 77.5f);
    EXPECT_TRUE(HasColor(f.Screen(), ReferenceColor(0)));
    EXPECT_TRUE(HasColor(f.Screen(), ReferenceAverageColor(0)));

    // Another measurement: the reference stays, and the measurement's own records
    // never took its points.
    ASSERT_TRUE(f.doc.OnOpenDocument(f.Path("b.bsa")));
    EXPECT_EQ(f.view.References().Size(), 1u);
    EXPECT_TRUE(HasColor(f.Screen(), ReferenceColor(0)));
    // The reference has a point at 1 MHz too; had it gone into the measurement's records, this
    // would be 77.5.
    EXPECT_EQ(gStore.scanTrace.Find(1.0f), 35.0f);
    // A save writes the measurement alone.
    ASSERT_TRUE(f.doc.OnSaveDocument(f.Path("saved.bsa")));
    const std::string saved = ReadFileBytes(f.dir.File("saved.bsa"));
    EXPECT_NE(saved.find("lev:35"), std::string::npos);
    EXPECT_EQ(saved.find("77.5"), std::string::npos);

    // With the marker on, the readout gives the reference's level and difference.
    f.view.markerOn = 1;
    // The marker is set by hand on the 35 dB point of b.bsa, so the expected difference is 35 -
    // 77.5 = -42.5 dB.
    f.view.scanMarkerFreq = 1.0f;
    f.view.scanMarkerLevel = 35.0f;
    f.view.markerInitPending = 0;
    RecordingDc dc;
    f.view.DrawGraph(dc);
    std::vector<std::string> readout;
    for (const TextRecord& t : dc.TextsWithColor(ReferenceColor(0)))
        readout.push_back(t.text);
    // The legend's name and the readout share the reference's colour and come in the order in
    // which they are drawn.
    EXPECT_EQ(readout, (std::vector<std::string>{"before.bsa", "77.500dB  Δ −42.5 dB"}));
    // Off again, or the marker would spoil the comparison with the first picture below.
    f.view.markerOn = 0;

    // A cancelled dialog changes nothing.
    f.chosen.clear();
    f.view.OnFileOpenReference();
    EXPECT_EQ(f.view.References().Size(), 1u);

    // The first picture shows a.bsa, so that measurement has to be back before the two are
    // compared.
    ASSERT_TRUE(f.doc.OnOpenDocument(f.Path("a.bsa")));
    f.view.OnClearReferences();
    EXPECT_TRUE(f.view.References().Empty());
    EXPECT_EQ(f.Screen(), without); // as before, pixel for pixel
    EXPECT_TRUE(f.messages.texts.empty());
}

TEST(ReferenceView, AFileThatCannotBeAReferenceOrAFifthOneChangesNothing) {
    ReferenceViewFixture f;
    WriteFileBytes(f.dir.File("empty.bsa"), "");
    WriteFileBytes(f.dir.File("header.bsa"), "operator:Li\n");
    ASSERT_TRUE(f.doc.OnOpenDocument(f.Path("a.bsa")));
    const struct {
        const char* file;
        // Only the start is compared, as the text after the colon of the first message may vary
        // with the system.
        std::string message; // its start
    } refused[] = {
        {"missing.bsa", "无法打开文件 " + f.dir.File("missing.bsa") + "："},
        {"empty.bsa", "文件中没有测量数据"},
        {"header.bsa", "文件中没有测量数据"},
    };
    for (const auto& c : refused) {
        // The recorder keeps adding, so it is emptied for each file to count that file's messages
        // alone.
        f.messages.texts.clear();
        f.chosen = f.Path(c.file);
        f.view.OnFileOpenReference();
        EXPECT_TRUE(f.view.References().Empty()) << c.file;
        // Stops the test here if there is no message, as the next line reads the first one.
        ASSERT_EQ(f.messages.texts.size(), 1u) << c.file;
        EXPECT_EQ(f.messages.texts[0].substr(0, c.message.size()), c.message) << c.file;
    }
    EXPECT_EQ(gStore.scanTrace.Find(1.0f), 45.0f); // the measurement is untouched

    // The same file may be opened more than once: each opening adds a reference, and the four
    // together reach the limit.
    f.chosen = f.Path("before.bsa");
    for (int i = 0; i < 4; ++i)
        f.view.OnFileOpenReference();
    ASSERT_EQ(f.view.References().Size(), 4u);
    f.messages.texts.clear();
    const int asked = f.dialogs;
    f.view.OnFileOpenReference();
    // The limit is checked before the dialog opens, so the user is not asked to choose a file in
    // vain.
    EXPECT_EQ(f.dialogs, asked); // no dialog for a file that could not be taken
    EXPECT_EQ(f.view.References().Size(), 4u);
    EXPECT_EQ(f.messages.texts, std::vector<std::string>{"最多可打开 4 条参考曲线"});
}

} // namespace
