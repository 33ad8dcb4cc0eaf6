#include "cli/ExportCommand.h"

#include <QBuffer>
#include <QByteArray>
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <string_view>
#include <system_error>

#include "cli/CommandLine.h"
#include "cli/WorkingFolder.h"
#include "corrections/SettingsStartUp.h"
#include "graph/GraphView.h"
#include "platform/FileIo.h"
#include "platform/UiLanguage.h"
#include "platform/WorkingDirectory.h"
#include "record/DataStore.h"
#include "record/Globals.h"
#include "record/MeasurementFile.h"
#include "record/MeasurementParams.h"
#include "record/ReferenceScans.h"
#include "report/BitmapExport.h"
#include "report/PrintedReport.h"
#include "report/ReportPage.h"

namespace {

enum class OutputKind { None, Bitmap, Png, Pdf };

OutputKind KindOf(const std::string& path) {
    const std::size_t slash = path.find_last_of('/');
    const std::size_t dot = path.find_last_of('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
        return OutputKind::None;
    std::string ext = path.substr(dot + 1);
    std::transform(ext.begin(), ext.end(), ext.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    if (ext == "bmp")
        return OutputKind::Bitmap;
    if (ext == "png")
        return OutputKind::Png;
    if (ext == "pdf")
        return OutputKind::Pdf;
    return OutputKind::None;
}

// `error` receives the errno of a failed write, or 0 when the picture could not be
// encoded.
bool WritePng(const std::string& path, const PlotView& view, int fileKind, const ReportTime& now,
              std::string_view fileName, int* error) {
    *error = 0;
    const QImage picture = RenderBitmapPicture(view, fileKind, now, fileName);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    if (!picture.save(&buffer, "PNG"))
        return false;
    if (WriteFileSafely(
            path, std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size()))))
        return true;
    *error = errno;
    return false;
}

// The command line prints its own output and its own errors only: Qt's notes on its
// environment (a missing runtime folder, fonts) are not for the user of a command.
void QuietQtMessages(QtMsgType type, const QMessageLogContext&, const QString& message) {
    if (type == QtFatalMsg) {
        std::fputs(message.toLocal8Bit().constData(), stderr);
        std::fputc('\n', stderr);
    }
}

// A drawing needs a Qt application object for its fonts; the command line has none of
// its own, and there may be no display.
class OffscreenApplication final {
  public:
    OffscreenApplication() {
        if (!QCoreApplication::instance()) {
            previousHandler_ = qInstallMessageHandler(QuietQtMessages);
            quiet_ = true;
            app_ = std::make_unique<QGuiApplication>(argc_, argv_);
        }
    }
    ~OffscreenApplication() {
        app_.reset();
        if (quiet_)
            qInstallMessageHandler(previousHandler_);
    }
    OffscreenApplication(const OffscreenApplication&) = delete;
    OffscreenApplication& operator=(const OffscreenApplication&) = delete;
    // False when the program already runs a Qt application without graphics.
    bool usable() const { return qobject_cast<QGuiApplication*>(QCoreApplication::instance()); }

  private:
    char name_[6] = "ravur";
    char option_[10] = "-platform";
    char platform_[10] = "offscreen";
    char* argv_[4] = {name_, option_, platform_, nullptr};
    int argc_ = 3;
    std::unique_ptr<QGuiApplication> app_;
    QtMessageHandler previousHandler_ = nullptr;
    bool quiet_ = false;
};

// The language of a drawn report for as long as it is drawn: Chinese unless English is
// asked for, whatever the locale, so that a script's reports do not change with the
// machine it runs on. The language in force before comes back afterwards.
class ReportLanguage final {
  public:
    explicit ReportLanguage(const std::string& code)
        : previous_(CurrentUiLanguage()),
          installed_(InstallUiLanguage(code == "en" ? UiLanguage::English : UiLanguage::Chinese)) {}
    ~ReportLanguage() { InstallUiLanguage(previous_); }
    ReportLanguage(const ReportLanguage&) = delete;
    ReportLanguage& operator=(const ReportLanguage&) = delete;
    // False when the translation asked for was not found.
    bool installed() const { return installed_; }

  private:
    UiLanguage previous_;
    bool installed_;
};

} // namespace

int RunExport(const FileCommand& command, std::ostream& err) {
    return RunExport(command, CommandLineWorkingFolder(), gParams, gStore, err);
}

int RunExport(const std::string& out, const std::string& file, const std::string& workingFolder,
              MeasurementParams& params, DataStore& store, std::ostream& err,
              std::optional<PeakSearchSettings> peaks) {
    FileCommand command;
    command.out = out;
    command.file = file;
    command.peaks = peaks;
    return RunExport(command, workingFolder, params, store, err);
}

namespace {

int RunExportOf(const FileCommand& command, const std::string& workingFolder,
                MeasurementParams& params, DataStore& store, std::ostream& err);

} // namespace

int RunExport(const FileCommand& command, const std::string& workingFolder,
              MeasurementParams& params, DataStore& store, std::ostream& err) {
    // Memory that runs out while the file is read or the report drawn is one line and
    // a failure, not an abort.
    try {
        return RunExportOf(command, workingFolder, params, store, err);
    } catch (const std::bad_alloc&) {
        err << "ravur: cannot write " << command.out << ": not enough memory\n";
    } catch (const std::system_error& e) {
        err << "ravur: cannot write " << command.out << ": cannot start a thread: " << e.what()
            << '\n';
    }
    return 1;
}

namespace {

int RunExportOf(const FileCommand& command, const std::string& workingFolder,
                MeasurementParams& params, DataStore& store, std::ostream& err) {
    const std::string& out = command.out;
    // The CSV is the command line's; it draws nothing.
    if (IsCsvName(out))
        return RunCsvExport(command, workingFolder, params, store, err);
    const OutputKind kind = KindOf(out);
    if (kind == OutputKind::None) {
        err << "ravur: cannot write " << out << ": the name must end in .bmp, .png, .pdf or .csv\n";
        return 1;
    }

    OpenResult opened;
    if (!OpenForCommand(command, workingFolder, params, store, opened, err))
        return 1;
    ReferenceScans references;
    if (!OpenReferencesForCommand(command, params, references, err))
        return 1;

    OffscreenApplication app;
    if (!app.usable()) {
        err << "ravur: cannot draw the report without a graphical application\n";
        return 1;
    }
    const ReportLanguage language(command.language);
    if (!language.installed()) {
        err << "ravur: cannot write " << out << ": the English translation was not found\n";
        return 1;
    }

    // Freshly opened: the full frequency range, as the view shows it after an open.
    const PlotView view{params, store, ZoomState{}, nullptr, &references};
    const ReportTime now = CurrentReportTime();
    // The report's footer names the measurement file, without its folder.
    const std::string fileName =
        QFileInfo(QFile::decodeName(QByteArray::fromStdString(command.file)))
            .fileName()
            .toStdString();
    bool written = false;
    int error = 0;
    switch (kind) {
    case OutputKind::Bitmap:
        written = WriteBitmapFile(out, view, opened.fileKind, now, fileName, &error);
        break;
    case OutputKind::Png:
        written = WritePng(out, view, opened.fileKind, now, fileName, &error);
        break;
    case OutputKind::Pdf:
        written = WriteReportPdf(out, view, now, fileName, 600, &error);
        break;
    case OutputKind::None:
        break;
    }
    if (!written) {
        // The user needs to know what to mend: the folder, the permissions, the disk.
        err << "ravur: cannot write " << out << ": "
            << (error != 0 ? std::strerror(error) : "the report could not be drawn") << '\n';
        return 1;
    }
    return 0;
}

} // namespace
