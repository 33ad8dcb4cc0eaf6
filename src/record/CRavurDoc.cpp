#include "record/CRavurDoc.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QTime>

#include "platform/Messages.h"
#include "record/Globals.h"
#include "record/MeasurementFile.h"
#include "record/ReceiverText.h"

namespace {

constexpr std::string_view kAppTitle = "Ravur";

// The filters of the file dialogs, translated where a dialog shows them.
constexpr const char* kOpenFilterBsa = QT_TRANSLATE_NOOP("CRavurDoc", "Receiver文件，(*.bsa)");
constexpr const char* kSaveFilterBsa = QT_TRANSLATE_NOOP("CRavurDoc", "Receiver文件,(*.bsa)");
constexpr const char* kFilterBmp = QT_TRANSLATE_NOOP("CRavurDoc", "图象文件(*.bmp)");
constexpr const char* kFilterAll = QT_TRANSLATE_NOOP("CRavurDoc", "All Files(*.*)");
constexpr const char* kFilterOtherReceivers =
    QT_TRANSLATE_NOOP("CRavurDoc", "其他接收机文件 (*.dat *.txt *.csv)");

QString Filter(const char* filter) {
    return QCoreApplication::translate("CRavurDoc", filter);
}

std::string LocalPath(const QString& path) {
    return QFile::encodeName(path).toStdString();
}

void Tell(const QString& text) {
    ShowMessage(text.toStdString(), kAppTitle);
}

QString RunSaveDialog(const QString& title) {
    QFileDialog dialog(nullptr, title);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setNameFilters({Filter(kSaveFilterBsa), Filter(kFilterBmp), Filter(kFilterAll)});
    // A name typed without an extension takes the chosen filter's, as file dialogs
    // do everywhere; the overwrite question then asks about the real file.
    dialog.setDefaultSuffix(QStringLiteral("bsa"));
    QObject::connect(
        &dialog, &QFileDialog::filterSelected, &dialog, [&dialog](const QString& filter) {
            dialog.setDefaultSuffix(filter == Filter(kSaveFilterBsa) ? QStringLiteral("bsa")
                                    : filter == Filter(kFilterBmp)   ? QStringLiteral("bmp")
                                                                     : QString());
        });
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    return dialog.selectedFiles().first();
}

} // namespace

QStringList CRavurDoc::OpenFilters() {
    // First every kind the readers take, in either case of letters, as receivers and
    // other systems name their files.
    const QString measurementFiles =
        tr("所有测量文件") + QStringLiteral(" (*.bsa *.BSA *.dat *.DAT *.txt *.TXT *.csv *.CSV)");
    return {measurementFiles, Filter(kOpenFilterBsa), Filter(kFilterAll),
            Filter(kFilterOtherReceivers)};
}

QString CRavurDoc::RunOpenDialog(const QString& title) {
    QFileDialog dialog(nullptr, title);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setNameFilters(OpenFilters());
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    return dialog.selectedFiles().first();
}

QString CRavurDoc::OpenFailureText(const QString& path, const OpenResult& result) {
    if (result.noMeasurement && !result.reason.empty())
        // A file of a format read, but nothing in it can be shown: say why.
        return QCoreApplication::translate("Messages", kNoReadableMeasurementMessage.data()) +
               QString::fromStdString(result.reason);
    if (result.noMeasurement)
        return QCoreApplication::translate("Messages", kNoMeasurementMessage.data());
    // In the words of the program's messages, not the system's English.
    return tr("无法打开文件 %1：%2")
        .arg(path, QString::fromStdString(ReadFailureReason(result.errorNumber)));
}

CRavurDoc::CRavurDoc(QObject* parent) : QObject(parent) {
    dialogs_.open = [] { return RunOpenDialog(); };
    dialogs_.save = RunSaveDialog;
    connect(&watch_, &FileWatch::changed, this, [this] {
        if (autoReload_)
            ReloadDocument();
        else
            missedChange_ = true;
    });
}

void CRavurDoc::SetTitle(const QString& title) {
    title_ = title;
    emit titleChanged(title_);
}

void CRavurDoc::SetPathName(const QString& path) {
    pathName_ = path;
    SetTitle(QFileInfo(path).fileName());
}

bool CRavurDoc::OnNewDocument() {
    // Nothing of the measurement is emptied: the view keeps showing the same data
    // under an untitled document.
    pathName_.clear();
    // The data are no longer the file's: its changes are not followed.
    shownPath_.clear();
    watch_.Watch(QString());
    missedChange_ = false;
    reloadNote_.clear();
    SetTitle(tr("无标题"));
    return true;
}

bool CRavurDoc::OnOpenDocument(const QString& path) {
    // Nothing changes unless the file opens and holds a measurement: a file that
    // cannot be read, or holds none, leaves the data on screen as it was.
    OpenResult result = OpenMeasurementFileKeepingOnFailure(LocalPath(path), gParams, gStore);
    if (result.outOfMemory) {
        Tell(tr("内存不足，无法打开文件 %1").arg(path));
        return false;
    }
    if (!result.opened) {
        Tell(OpenFailureText(path, result));
        return false;
    }
    fileKind = result.fileKind;
    shownPath_ = QFileInfo(path).absoluteFilePath();
    watch_.Watch(shownPath_);
    missedChange_ = false;
    reloadNote_.clear();
    if (view_)
        view_->OnDocumentOpened();
    // What was read is shown; the rows an export had that could not be read are told.
    if (gStore.import.skippedRows > 0)
        Tell(tr("文件中有 %1 行数据无法读取，已跳过。")
                 .arg(static_cast<qulonglong>(gStore.import.skippedRows)));
    return true;
}

bool CRavurDoc::ReloadDocument() {
    if (shownPath_.isEmpty())
        return false;
    const OpenResult result = ReopenMeasurementFile(LocalPath(shownPath_), gParams, gStore);
    if (!result.opened)
        return false;
    fileKind = result.fileKind;
    if (view_)
        view_->OnDocumentReloaded();
    reloadNote_ = tr(" (已刷新 %1)").arg(QTime::currentTime().toString(QStringLiteral("HH:mm:ss")));
    emit reloaded();
    return true;
}

void CRavurDoc::SetAutoReload(bool on) {
    autoReload_ = on;
    if (on && missedChange_) {
        missedChange_ = false;
        ReloadDocument();
    }
}

bool CRavurDoc::OnSaveDocument(const QString& path) {
    // The save is told as the program always told it: no caption, and still done.
    if (const std::optional<WriteFailure> failure =
            writeReceiverText(LocalPath(path), gParams, gStore))
        ShowMessage(SaveFailedText(failure->path, failure->errorNumber));
    return true;
}

void CRavurDoc::OnFileOpen() {
    const QString path = dialogs_.open();
    if (path.isEmpty())
        return;
    // A file that was not opened does not lend its name to the data still shown.
    if (OnOpenDocument(path))
        SetTitle(QFileInfo(path).completeBaseName());
}

void CRavurDoc::OnFileSave() {
    SaveWithDialog(tr("保存为"));
}

void CRavurDoc::OnFileSaveAs() {
    SaveWithDialog(QString());
}

void CRavurDoc::SaveWithDialog(const QString& title) {
    const QString path = dialogs_.save(title);
    if (path.isEmpty())
        return;
    const QString name = QFileInfo(path).fileName();
    const int dot = name.lastIndexOf(QLatin1Char('.'));
    const QString ext = dot < 0 ? QString() : name.mid(dot + 1);
    if (ext == QStringLiteral("bmp") && exportBitmap) {
        exportBitmap(path);
    } else if (ext == QStringLiteral("bsa")) {
        OnSaveDocument(path);
    } else {
        // Saving nothing without a word would leave the user believing the file exists.
        Tell(tr("没有保存：文件扩展名须为 bsa（测量数据）或 bmp（图象）。"));
    }
}
