// The measurement settings dialog: listing and choosing the tables, creating, changing
// and deleting them, and what OK, Cancel and Enter do to the settings and the tables.

#include <QComboBox>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <array>
#include <cstring>
#include <gtest/gtest.h>
#include <memory>

#include "corrections/CCorrectionTableDialog.h"
#include "corrections/CSettingsDialog.h"
#include "corrections/DialogTestSupport.h"
#include "record/DataStore.h"
#include "record/MeasurementParams.h"
#include "record/TextField.h"

namespace {

struct EditorCall {
    std::string name;
    TableKind kind;
    friend bool operator==(const EditorCall&, const EditorCall&) = default;
};

std::string Name(const char (&field)[13]) {
    return std::string(GetTextField(field));
}

bool AllZero(const void* data, std::size_t size) {
    const auto* bytes = static_cast<const unsigned char*>(data);
    return std::all_of(bytes, bytes + size, [](unsigned char b) { return b == 0; });
}

std::vector<std::string> Items(const QComboBox& combo) {
    std::vector<std::string> items;
    for (int i = 0; i < combo.count(); ++i)
        items.push_back(combo.itemText(i).toStdString());
    return items;
}

class SettingsDialogTest : public ::testing::Test {
  public:
    // Writes a table of `points` points with frequencies from `first` on.
    void Table(const char* file, int points = 2, float first = 1) {
        std::string text = "limitfilename=x\r\n";
        for (int i = 0; i < points; ++i)
            text += "id=" + std::to_string(i) + " freq=" + std::to_string(first + i) +
                    " level=" + std::to_string(40 + i) + "\r\n";
        WriteTable(folder, file, text);
    }
    void Names(const char* limit, const char* pkqp, const char* av) {
        SetTextField(params.limitName, limit);
        SetTextField(params.transducerName, pkqp);
        SetTextField(params.avTransducerName, av);
    }
    CSettingsDialog& Open() {
        dialog = std::make_unique<CSettingsDialog>(params, store, folder, [this] { ++repaints; });
        dialog->SetDeleteConfirmation([this] {
            ++questions;
            return confirm;
        });
        dialog->SetTableEditor([this](const std::string& name, TableKind kind) {
            editorCalls.push_back({name, kind});
        });
        EXPECT_TRUE(ShowActive(*dialog));
        return *dialog;
    }
    QComboBox& combo(TableKind kind) { return dialog->Combo(kind); }
    void Choose(TableKind kind, const char* text) {
        const int index = combo(kind).findText(QString::fromUtf8(text), Qt::MatchFixedString);
        ASSERT_GE(index, 0) << text;
        combo(kind).setCurrentIndex(index);
    }
    void Click(const char* button, TableKind kind) {
        ClickButton(*dialog, (std::string(button) + std::to_string(kind)).c_str());
    }

    TempDir dir;
    std::string folder = dir.MakeWorkingFolder();
    MessageRecorder messages;
    MeasurementParams params{};
    DataStore store;
    int repaints = 0;
    int questions = 0;
    bool confirm = true;
    std::vector<EditorCall> editorCalls;
    std::unique_ptr<CSettingsDialog> dialog;
};

// Each list holds the empty item first and the tables of its kind sorted ignoring
// case; the stored name is selected whatever the case of its letters. Without a table
// file of the kind, or when the stored name has none, nothing is selected.
TEST_F(SettingsDialogTest, ListsTheTablesAndSelectsTheStoredName) {
    Table("b.lmt");
    Table("A.lmt");
    Table("C.LMT");
    Table("Example.tdr");
    Table("MIX.tdr");
    Table("Mix.tdr");
    Table("x.atd");
    Names("a", "Mix", "gone");
    Open();
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("测量设置"));
    EXPECT_EQ(Items(combo(kLimitStandard)), (std::vector<std::string>{"", "A", "b", "C"}));
    EXPECT_EQ(combo(kLimitStandard).currentText().toStdString(), "A");
    // Where the letters' case tells two tables apart, the stored name's own is chosen.
    EXPECT_EQ(Items(combo(kPkQpTransducer)),
              (std::vector<std::string>{"", "Example", "MIX", "Mix"}));
    EXPECT_EQ(combo(kPkQpTransducer).currentIndex(), 3);
    EXPECT_EQ(combo(kAvTransducer).currentIndex(), -1);
    EXPECT_TRUE(combo(kLimitStandard).hasFocus());

    // With no file of a kind the list holds the empty item only, and none is selected.
    std::filesystem::remove(folder + "/sysdata/x.atd");
    Names("", "", "");
    Open();
    EXPECT_EQ(Items(combo(kAvTransducer)), std::vector<std::string>{""});
    EXPECT_EQ(combo(kAvTransducer).currentIndex(), -1);
    EXPECT_EQ(combo(kLimitStandard).currentIndex(), 0);

    // OK with a name found in another case stores the file's name and loads it.
    Names("a", "", "");
    Open();
    ClickButton(*dialog, "ok");
    EXPECT_EQ(Name(params.limitName), "A");
    EXPECT_EQ(store.limits.limitFreq[1], 2.0f);
    EXPECT_TRUE(messages.texts.empty());
}

// Choosing the empty item selects no table: its name is emptied, and its table is left
// all zero (the graph loses its limit lines, the levels their factors). The AV
// transducer too: its factors are added to the average trace.
TEST_F(SettingsDialogTest, TheEmptyItemEmptiesTheNameAndItsTable) {
    Table("L.lmt", 4);
    Table("P.tdr", 4);
    Table("V.atd", 4);
    for (TableKind kind : {kLimitStandard, kPkQpTransducer, kAvTransducer}) {
        SCOPED_TRACE(kind);
        Names("L", "P", "V");
        store = DataStore{};
        ApplyMeasurementSettings(params, store, folder, {});
        const DataStore loaded = store;
        repaints = 0;
        Open();
        combo(kind).setCurrentIndex(0);
        ClickButton(*dialog, "ok");
        EXPECT_FALSE(dialog->isVisible());
        EXPECT_EQ(repaints, 1);
        EXPECT_TRUE(messages.texts.empty());
        EXPECT_EQ(Name(params.limitName), kind == kLimitStandard ? "" : "L");
        EXPECT_EQ(Name(params.transducerName), kind == kPkQpTransducer ? "" : "P");
        EXPECT_EQ(Name(params.avTransducerName), kind == kAvTransducer ? "" : "V");
        EXPECT_EQ(AllZero(&store.limits, sizeof store.limits), kind == kLimitStandard);
        EXPECT_EQ(AllZero(&store.pkqpTransducer, sizeof store.pkqpTransducer),
                  kind == kPkQpTransducer);
        EXPECT_EQ(AllZero(&store.avTransducer, sizeof store.avTransducer), kind == kAvTransducer);
        if (kind != kAvTransducer) {
            EXPECT_EQ(
                std::memcmp(&store.avTransducer, &loaded.avTransducer, sizeof store.avTransducer),
                0);
        }
    }
}

// A stored name whose file is gone: nothing is selected, OK keeps the name, the load
// fails with the kind's message, and the limit and PK/QP names are emptied.
TEST_F(SettingsDialogTest, AStoredNameWhoseFileIsGone) {
    Table("Other.lmt");
    Table("Other.tdr");
    Table("Other.atd");
    Names("GoneL", "GoneP", "GoneV");
    store.limits.limitFreq[0] = 1;
    store.pkqpTransducer.freq[0] = 1;
    Open();
    for (TableKind kind : {kLimitStandard, kPkQpTransducer, kAvTransducer})
        EXPECT_EQ(combo(kind).currentIndex(), -1) << kind;
    ClickButton(*dialog, "ok");
    EXPECT_EQ(messages.texts,
              (std::vector<std::string>{"打开限值标准文件失败", "打开传导因子文件失败",
                                        "打开传导因子文件失败"}));
    EXPECT_EQ(messages.captions, (std::vector<std::string>{"Ravur", "Ravur", "Ravur"}));
    EXPECT_EQ(Name(params.limitName), "");
    EXPECT_EQ(Name(params.transducerName), "");
    EXPECT_EQ(Name(params.avTransducerName), "GoneV");
    EXPECT_TRUE(AllZero(&store.limits, sizeof store.limits));
    EXPECT_TRUE(AllZero(&store.pkqpTransducer, sizeof store.pkqpTransducer));
    EXPECT_EQ(repaints, 1);
}

// Delete asks first, takes the item out of the list, then removes the file. The stored
// name and the loaded table stay until OK, whose load then fails.
TEST_F(SettingsDialogTest, DeleteThenOk) {
    Table("A.lmt");
    Table("B.lmt");
    Names("A", "", "");
    ApplyMeasurementSettings(params, store, folder, {});
    const LimitTable loaded = store.limits;
    Open();
    Click("delete", kLimitStandard);
    EXPECT_EQ(questions, 1);
    EXPECT_FALSE(FileExists(folder + "/sysdata/A.lmt"));
    EXPECT_TRUE(FileExists(folder + "/sysdata/B.lmt"));
    EXPECT_EQ(Items(combo(kLimitStandard)), (std::vector<std::string>{"", "B"}));
    EXPECT_EQ(combo(kLimitStandard).currentIndex(), -1);
    EXPECT_EQ(Name(params.limitName), "A");
    EXPECT_EQ(std::memcmp(&store.limits, &loaded, sizeof loaded), 0);
    EXPECT_TRUE(messages.texts.empty());

    ClickButton(*dialog, "ok");
    EXPECT_EQ(messages.texts, std::vector<std::string>{"打开限值标准文件失败"});
    EXPECT_EQ(Name(params.limitName), "");
    EXPECT_TRUE(AllZero(&store.limits, sizeof store.limits));
}

TEST_F(SettingsDialogTest, DeleteNeedsASelectedTableAndAYes) {
    Table("A.tdr");
    Names("", "A", "");
    Open();
    confirm = false;
    Click("delete", kPkQpTransducer);
    EXPECT_EQ(questions, 1);
    EXPECT_TRUE(FileExists(folder + "/sysdata/A.tdr"));
    EXPECT_EQ(combo(kPkQpTransducer).count(), 2);

    // Text typed into the field names no table.
    confirm = true;
    combo(kPkQpTransducer).setCurrentIndex(0);
    combo(kPkQpTransducer).lineEdit()->setText(QStringLiteral("A"));
    Click("delete", kPkQpTransducer);
    Click("modify", kPkQpTransducer);
    EXPECT_EQ(questions, 1);
    EXPECT_TRUE(editorCalls.empty());
    EXPECT_TRUE(FileExists(folder + "/sysdata/A.tdr"));

    // A file that cannot be removed is reported; its item is gone all the same.
    Choose(kPkQpTransducer, "A");
    std::filesystem::remove(folder + "/sysdata/A.tdr");
    Click("delete", kPkQpTransducer);
    EXPECT_EQ(messages.texts, std::vector<std::string>{"删除文件失败"});
    EXPECT_EQ(Items(combo(kPkQpTransducer)), std::vector<std::string>{""});
}

// Only the selected item counts at OK: text typed into a combo's field is never used,
// not even when it names another table of the list.
TEST_F(SettingsDialogTest, TypedTextIsNotUsedAtOk) {
    Table("A.lmt", 2, 1);
    Table("B.lmt", 2, 5);
    Table("P.tdr");
    Table("Q.tdr");
    Names("A", "", "");
    Open();
    Choose(kPkQpTransducer, "P");
    for (TableKind kind : {kLimitStandard, kPkQpTransducer}) {
        QLineEdit* field = combo(kind).lineEdit();
        field->setFocus();
        field->selectAll();
        QTest::keyClicks(field, kind == kLimitStandard ? QStringLiteral("B") : QStringLiteral("q"));
    }
    QTest::mouseClick(dialog->findChild<QPushButton*>(QStringLiteral("ok")), Qt::LeftButton);
    EXPECT_EQ(Name(params.limitName), "A");
    EXPECT_EQ(Name(params.transducerName), "P");
    EXPECT_EQ(store.limits.limitFreq[0], 1.0f); // A's table, not B's
}

TEST_F(SettingsDialogTest, NewAndModifyOpenTheEditorOnTheGroupsKind) {
    Table("L.lmt");
    Table("P.tdr");
    Table("V.atd");
    Names("L", "P", "V");
    Open();
    for (TableKind kind : {kLimitStandard, kPkQpTransducer, kAvTransducer}) {
        Click("new", kind);
        Click("modify", kind);
    }
    EXPECT_EQ(editorCalls, (std::vector<EditorCall>{{"", kLimitStandard},
                                                    {"L", kLimitStandard},
                                                    {"", kPkQpTransducer},
                                                    {"P", kPkQpTransducer},
                                                    {"", kAvTransducer},
                                                    {"V", kAvTransducer}}));
    // The empty item names no table to change.
    combo(kAvTransducer).setCurrentIndex(0);
    Click("modify", kAvTransducer);
    EXPECT_EQ(editorCalls.size(), 6u);
}

// Without a replacement the question is a message box with OK and Cancel in Chinese.
TEST_F(SettingsDialogTest, DeleteAsksInAMessageBox) {
    Table("A.lmt");
    Names("A", "", "");
    dialog = std::make_unique<CSettingsDialog>(params, store, folder, [] {});
    ASSERT_TRUE(ShowActive(*dialog));
    for (const char* answer : {"取消", "确定"}) {
        SCOPED_TRACE(answer);
        bool asked = false;
        QTimer::singleShot(0, dialog.get(), [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            ASSERT_NE(box, nullptr);
            asked = true;
            EXPECT_EQ(box->text(), QStringLiteral("确认要删除吗?"));
            EXPECT_EQ(box->windowTitle(), QStringLiteral("Ravur"));
            EXPECT_EQ(box->icon(), QMessageBox::Information);
            EXPECT_EQ(box->button(QMessageBox::Ok)->text(), QStringLiteral("确定"));
            EXPECT_EQ(box->button(QMessageBox::Cancel)->text(), QStringLiteral("取消"));
            const bool yes = std::string(answer) == "确定";
            box->button(yes ? QMessageBox::Ok : QMessageBox::Cancel)->click();
        });
        Click("delete", kLimitStandard);
        EXPECT_TRUE(asked);
        EXPECT_EQ(FileExists(folder + "/sysdata/A.lmt"), std::string(answer) == "取消");
    }
    EXPECT_EQ(Items(combo(kLimitStandard)), std::vector<std::string>{""});
}

// New opens the real editor; the table written there is listed from the next opening.
TEST_F(SettingsDialogTest, ANewTableIsListedWhenTheDialogOpensAgain) {
    Table("Old.lmt");
    dialog = std::make_unique<CSettingsDialog>(params, store, folder, [this] { ++repaints; });
    ASSERT_TRUE(ShowActive(*dialog));
    bool editorSeen = false;
    QTimer::singleShot(0, dialog.get(), [&] {
        auto* editor = qobject_cast<CCorrectionTableDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(editor, nullptr);
        editorSeen = true;
        EXPECT_EQ(editor->tableKind(), kLimitStandard);
        auto* name = editor->findChild<QLineEdit*>(QStringLiteral("tableName"));
        EXPECT_TRUE(name->text().isEmpty());
        name->setText(QStringLiteral("Fresh"));
        ClickButton(*editor, "add");
        ClickButton(*editor, "ok");
    });
    Click("new", kLimitStandard);
    EXPECT_TRUE(editorSeen);
    EXPECT_EQ(ReadFileBytes(folder + "/sysdata/Fresh.lmt"), "limitfilename=Fresh\r\n");
    EXPECT_EQ(Items(combo(kLimitStandard)), (std::vector<std::string>{"", "Old"}));
    ClickButton(*dialog, "cancel");

    dialog = std::make_unique<CSettingsDialog>(params, store, folder, [] {});
    EXPECT_EQ(Items(combo(kLimitStandard)), (std::vector<std::string>{"", "Fresh", "Old"}));
}

// Cancel, Escape and Enter on a list close the dialog without storing a name, loading a
// table or repainting; what was done to the files stays done.
TEST_F(SettingsDialogTest, ClosingWithoutOkChangesNothing) {
    const struct {
        const char* how;
        std::function<void(SettingsDialogTest&)> close;
        int result;
    } cases[] = {
        {"Cancel", [](auto& t) { ClickButton(*t.dialog, "cancel"); }, QDialog::Rejected},
        {"Escape", [](auto& t) { QTest::keyClick(&t.combo(kPkQpTransducer), Qt::Key_Escape); },
         QDialog::Rejected},
        {"Enter on a list",
         [](auto& t) {
             t.combo(kPkQpTransducer).setFocus();
             QTest::keyClick(t.combo(kPkQpTransducer).lineEdit(), Qt::Key_Return);
         },
         QDialog::Accepted},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.how);
        Table("A.lmt");
        Table("B.lmt");
        Table("P.tdr");
        Table("Q.tdr");
        Names("A", "P", "");
        store = DataStore{};
        ApplyMeasurementSettings(params, store, folder, {});
        const MeasurementParams paramsBefore = params;
        const DataStore storeBefore = store;
        repaints = 0;
        Open();
        Click("delete", kLimitStandard);
        Choose(kLimitStandard, "B");
        Choose(kPkQpTransducer, "Q");
        c.close(*this);
        EXPECT_FALSE(dialog->isVisible());
        EXPECT_EQ(dialog->result(), c.result);
        EXPECT_EQ(std::memcmp(&params, &paramsBefore, sizeof params), 0);
        EXPECT_EQ(std::memcmp(&store.limits, &storeBefore.limits, sizeof store.limits), 0);
        EXPECT_EQ(std::memcmp(&store.pkqpTransducer, &storeBefore.pkqpTransducer,
                              sizeof store.pkqpTransducer),
                  0);
        EXPECT_EQ(repaints, 0);
        EXPECT_FALSE(FileExists(folder + "/sysdata/A.lmt"));
        EXPECT_TRUE(messages.texts.empty());
    }
}

// The logic behind OK, on its own: a group without a selection keeps its name; names
// are cut to the 12 bytes their fields hold; the AV transducer is loaded over the old
// one, whose later points stay behind a shorter table.
// A shorter AV table chosen after a longer one keeps none of the longer one's points.
TEST(ApplyMeasurementSettings, StoresTheSelectionAndLoadsTheAvTableAfresh) {
    TempDir dir;
    const std::string folder = dir.MakeWorkingFolder();
    MessageRecorder messages;
    WriteTable(folder, "Long.atd",
               "id=0 freq=1 level=1\nid=1 freq=2 level=2\nid=2 freq=3 level=3\n");
    WriteTable(folder, "Short.atd", "id=0 freq=9 level=9\n");
    WriteTable(folder, "L.lmt", "id=0 freq=5 level=50\n");
    WriteTable(folder, "ABCDEFGHIJKL.tdr", "id=0 freq=7 level=7\n");
    MeasurementParams params{};
    DataStore store;
    SetTextField(params.limitName, "L");
    ApplyMeasurementSettings(params, store, folder, {std::nullopt, std::nullopt, "Long"});
    ApplyMeasurementSettings(params, store, folder,
                             {std::nullopt, "ABCDEFGHIJKLMN", std::string("Short")});
    EXPECT_EQ(Name(params.limitName), "L");
    EXPECT_EQ(store.limits.limitLevel[0], 50.0f);
    EXPECT_EQ(Name(params.avTransducerName), "Short");
    const float expected[] = {9, 0, 0, 0};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(store.avTransducer.freq[i], expected[i]) << i;
    EXPECT_EQ(Name(params.transducerName), "ABCDEFGHIJKL");
    EXPECT_EQ(store.pkqpTransducer.freq[0], 7.0f);
    EXPECT_TRUE(messages.texts.empty());
}

// Without the dialog nothing is shown: the tables that could not be read come back, in
// the order they were loaded, for the window to tell.
TEST(ApplyMeasurementSettings, ReturnsTheTablesThatCouldNotBeRead) {
    TempDir dir;
    const std::string folder = dir.MakeWorkingFolder();
    MessageRecorder messages;
    WriteTable(folder, "Here.tdr", "id=0 freq=7 level=7\n");
    MeasurementParams params{};
    DataStore store;
    SetTextField(params.limitName, "GoneL");
    SetTextField(params.avTransducerName, "GoneV");
    const std::vector<TableLoadFailure> failures =
        ApplyMeasurementSettings(params, store, folder, {std::nullopt, "Here", std::nullopt});
    ASSERT_EQ(failures.size(), 2u);
    EXPECT_EQ(failures[0].kind, kLimitStandard);
    EXPECT_EQ(failures[0].name, "GoneL");
    EXPECT_EQ(failures[0].message, "打开限值标准文件失败");
    EXPECT_EQ(failures[1].kind, kAvTransducer);
    EXPECT_EQ(failures[1].name, "GoneV");
    EXPECT_EQ(failures[1].message, "打开传导因子文件失败");
    EXPECT_EQ(store.pkqpTransducer.freq[0], 7.0f);
    EXPECT_TRUE(messages.texts.empty());
    EXPECT_TRUE(ApplyMeasurementSettings(params, store, folder, {"", "Here", ""}).empty());
}

} // namespace
