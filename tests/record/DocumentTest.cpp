// The document's open and save, driven as the file commands drive it, with the file
// dialogs replaced.
#include <cstring>
#include <gtest/gtest.h>
#include <QApplication>
#include <QFileDialog>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTimer>
#include <utility>

#include "graph/CRavurView.h"
#include "record/CRavurDoc.h"
#include "record/TextField.h"
#include "support/FinalTests.h"
#include "support/GlobalRecords.h"
#include "support/TestSupport.h"

namespace {

std::string Record18(double f, double level) {
    std::string r(18, '\0');
    std::memcpy(&r[2], &f, 8);
    std::memcpy(&r[10], &level, 8);
    return r;
}

struct DocFixture {
    GlobalRecords records;
    TempDir dir;
    CRavurDoc doc;
    CRavurView view{&doc};
    MessageRecorder messages;
    QString chosen;
    DocFixture() {
        doc.SetDialogs({[this] { return chosen; }, [this](const QString&) { return chosen; }});
        WriteFileBytes(dir.File("a.bsa"), "remark:first\nfreq:1 lev:40\nfreq:2 lev:41\n"
                                          "tablefreq:1 tablelev:39\nlimitfreq:0.15 limitlev:66\n"
                                          "limitfreq:30 limitlev:60\n");
        WriteFileBytes(dir.File("b.dat"), Record18(10.0, 50.0) + Record18(20.0, 51.0));
    }
    QString Path(const char* name) const { return QString::fromStdString(dir.File(name)); }
};

TEST(Document, ATextFileThenARecordFile) {
    DocFixture f;
    EXPECT_EQ(f.doc.fileKind, 0); // before any open: the graph alone in a bitmap
    f.chosen = f.Path("a.bsa");
    f.view.markerInitPending = 0;
    f.doc.OnFileOpen();
    EXPECT_EQ(f.doc.fileKind, 2);
    EXPECT_EQ(f.doc.GetTitle(), QStringLiteral("a"));
    EXPECT_EQ(f.view.markerInitPending, 1);
    EXPECT_EQ(gStore.scanTrace.Size(), 2u);

    ASSERT_TRUE(f.doc.OnOpenDocument(f.Path("b.dat")));
    EXPECT_EQ(f.doc.fileKind, 0);
    EXPECT_EQ(gStore.scanTrace.Find(10.0f), 50.0f);
    // The record file is shown alone, against the chosen standard (none here), never
    // against the lines the text file brought.
    EXPECT_EQ(FinalTestAt(std::as_const(gStore.finalTests), 0, 0).freq, 0.0f);
    EXPECT_EQ(GetTextField(gStore.testHeader.remark), "");
    EXPECT_EQ(gStore.limits.limitFreq[0], 0.0f);
    EXPECT_TRUE(f.messages.texts.empty());
}

TEST(Document, AFileWithoutAMeasurementIsRefusedWithAMessage) {
    DocFixture f;
    ASSERT_TRUE(f.doc.OnOpenDocument(f.Path("a.bsa")));
    f.doc.SetTitle(QStringLiteral("a"));
    WriteFileBytes(f.dir.File("README"), "Notes on the test\nnothing measured here\n");
    WriteFileBytes(f.dir.File("empty.dat"), "");
    for (const char* name : {"README", "empty.dat"}) {
        f.messages.texts.clear();
        f.chosen = f.Path(name);
        f.view.markerInitPending = 0;
        f.doc.OnFileOpen();
        EXPECT_EQ(f.messages.texts, std::vector<std::string>{"文件中没有测量数据"}) << name;
        EXPECT_EQ(f.view.markerInitPending, 0) << name;
    }
    // The data on screen stay, under their own title.
    EXPECT_EQ(f.doc.GetTitle(), QStringLiteral("a"));
    EXPECT_EQ(f.doc.fileKind, 2);
    EXPECT_EQ(gStore.scanTrace.Size(), 2u);
    EXPECT_EQ(FinalTestAt(std::as_const(gStore.finalTests), 0, 0).freq, 1.0f);
    EXPECT_EQ(GetTextField(gStore.testHeader.remark), "first");
}

TEST(Document, AFileThatCannotBeOpenedChangesNothingAndSaysSo) {
    DocFixture f;
    ASSERT_TRUE(f.doc.OnOpenDocument(f.Path("a.bsa")));
    f.doc.SetTitle(QStringLiteral("a"));
    for (const char* name : {"missing.bsa", ""}) {
        EXPECT_FALSE(f.doc.OnOpenDocument(f.Path(name))) << name;
    }
    // Told in the program's language: which file and why, without the system's English.
    const std::string folder = f.Path("").toStdString();
    EXPECT_EQ(f.messages.texts,
              (std::vector<std::string>{
                  "无法打开文件 " + f.Path("missing.bsa").toStdString() + "：文件不存在",
                  "无法打开文件 " + folder + "：这是一个文件夹，不是普通文件"}));
    EXPECT_EQ(f.doc.fileKind, 2);
    EXPECT_EQ(gStore.scanTrace.Size(), 2u);
    EXPECT_EQ(f.doc.GetTitle(), QStringLiteral("a"));
}

// Another receiver's export opens as the report of a receiver text file does; rows
// that could not be read are told, and the rest is shown.
TEST(Document, AnExportWithRowsThatCannotBeReadOpensAndSaysSo) {
    DocFixture f;
    WriteFileBytes(f.dir.File("scan.csv"), "Frequency [MHz],Peak,Avg\n0.15,40,30\n0.2,x,31\n"
                                           "0.25,42,32\n");
    f.chosen = f.Path("scan.csv");
    f.doc.OnFileOpen();
    EXPECT_EQ(f.doc.fileKind, 2);
    EXPECT_EQ(f.doc.GetTitle(), QStringLiteral("scan"));
    EXPECT_EQ(gStore.scanTrace.Size(), 2u);
    EXPECT_EQ(f.messages.texts, std::vector<std::string>{"文件中有 1 行数据无法读取，已跳过。"});
}

// An export the readers know but cannot take a point from is refused with the reason.
TEST(Document, AnExportWithoutAPointIsRefusedWithItsReason) {
    DocFixture f;
    ASSERT_TRUE(f.doc.OnOpenDocument(f.Path("a.bsa")));
    WriteFileBytes(f.dir.File("levels.csv"), "Peak;Average\n40;30\n41;31\n");
    f.chosen = f.Path("levels.csv");
    f.doc.OnFileOpen();
    EXPECT_EQ(f.messages.texts,
              std::vector<std::string>{"文件中没有可读的测量数据: no column of frequencies"});
    EXPECT_EQ(gStore.scanTrace.Size(), 2u); // the data on screen stay
    EXPECT_EQ(f.doc.fileKind, 2);
}

// A receiver text file tells its trace lines that are no measurement as an export does.
TEST(Document, AReceiverTextFileWithLinesThatAreNoMeasurementSaysSo) {
    DocFixture f;
    WriteFileBytes(f.dir.File("nan.bsa"), "freq:1 lev:40\nfreq:2 lev:nan\nfreq:3 lev:1e9\n");
    ASSERT_TRUE(f.doc.OnOpenDocument(f.Path("nan.bsa")));
    EXPECT_EQ(gStore.scanTrace.Size(), 1u);
    EXPECT_EQ(f.messages.texts, std::vector<std::string>{"文件中有 2 行数据无法读取，已跳过。"});
}

TEST(Document, SavingByExtension) {
    DocFixture f;
    ASSERT_TRUE(f.doc.OnOpenDocument(f.Path("a.bsa")));
    struct Case {
        const char* name;
        bool written;
    } cases[] = {{"out.bsa", true}, {"noext", false}, {"out.BSA", false}, {"out.txt", false}};
    for (const Case& c : cases) {
        f.messages.texts.clear();
        f.chosen = f.Path(c.name);
        f.doc.OnFileSave();
        EXPECT_EQ(FileExists(f.dir.File(c.name)), c.written) << c.name;
        // What is not saved is said, not passed over in silence.
        EXPECT_EQ(f.messages.texts.size(), c.written ? 0u : 1u) << c.name;
    }
    EXPECT_NE(ReadFileBytes(f.dir.File("out.bsa")).find("freq:2 lev:41\r\n"), std::string::npos);

    // A bitmap goes to the export; the title and path stay.
    QString exported;
    f.doc.exportBitmap = [&](const QString& path) {
        exported = path;
        return true;
    };
    f.chosen = f.Path("pic.bmp");
    f.doc.OnFileSaveAs();
    EXPECT_EQ(exported, f.Path("pic.bmp"));

    f.chosen.clear(); // cancel
    f.doc.OnFileSave();
}

TEST(Document, ANewDocumentKeepsTheData) {
    DocFixture f;
    ASSERT_TRUE(f.doc.OnOpenDocument(f.Path("a.bsa")));
    QSignalSpy titles(&f.doc, &CRavurDoc::titleChanged);
    EXPECT_TRUE(f.doc.OnNewDocument());
    EXPECT_EQ(f.doc.GetTitle(), QStringLiteral("无标题"));
    EXPECT_EQ(titles.count(), 1);
    EXPECT_EQ(gStore.scanTrace.Size(), 2u);
    EXPECT_EQ(GetTextField(gStore.testHeader.remark), "first");
    EXPECT_EQ(f.doc.fileKind, 2);
}

// A save that fails is told as "保存文件失败" with the file and why, in a box without a
// caption; the save still counts as done, as it always has.
TEST(Document, AFailedSaveIsTold) {
    DocFixture f;
    ASSERT_TRUE(f.doc.OnOpenDocument(f.Path("a.bsa")));
    f.chosen = f.Path("no-folder/out.bsa");
    f.doc.OnFileSave();
    const std::string failed =
        "保存文件失败\n" + f.dir.File("no-folder/out.bsa") + "：文件夹不存在";
    EXPECT_EQ(f.messages.texts, std::vector<std::string>{failed});
    EXPECT_EQ(f.messages.captions, std::vector<std::string>{""});
    EXPECT_TRUE(f.doc.OnSaveDocument(f.chosen));
    EXPECT_EQ(f.messages.texts, (std::vector<std::string>{failed, failed}));
}

// The open dialog starts with every kind of file the program reads, in either case of
// letters, then the file types it always had.
TEST(Document, TheOpenDialogOffersEveryMeasurementFileFirst) {
    QStringList shown;
    QString selected;
    QTimer::singleShot(0, [&] {
        if (auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget())) {
            shown = dialog->nameFilters();
            selected = dialog->selectedNameFilter();
            dialog->reject();
        }
    });
    EXPECT_TRUE(CRavurDoc::RunOpenDialog().isEmpty());
    const QString all =
        QStringLiteral("所有测量文件 (*.bsa *.BSA *.dat *.DAT *.txt *.TXT *.csv *.CSV)");
    EXPECT_EQ(shown, (QStringList{all, QStringLiteral("Receiver文件，(*.bsa)"),
                                  QStringLiteral("All Files(*.*)"),
                                  QStringLiteral("其他接收机文件 (*.dat *.txt *.csv)")}));
    EXPECT_EQ(selected, all);

    // The patterns, matched as a file dialog matches them on Linux: letter case counts.
    const QString patterns = all.section(QLatin1Char('('), 1).chopped(1);
    auto taken = [&](const QString& name) {
        for (const QString& p : patterns.split(QLatin1Char(' ')))
            if (QRegularExpression(QRegularExpression::wildcardToRegularExpression(p))
                    .match(name)
                    .hasMatch())
                return true;
        return false;
    };
    for (const char* name : {"sample.bsa", "RUN1.BSA", "test_2.DAT", "r.dat", "scan.TXT",
                             "scan.txt", "trace.csv", "TRACE.CSV"})
        EXPECT_TRUE(taken(QString::fromUtf8(name))) << name;
    for (const char* name : {"report.bmp", "report.pdf", "sample.bsa.bak"})
        EXPECT_FALSE(taken(QString::fromUtf8(name))) << name;
}

} // namespace
