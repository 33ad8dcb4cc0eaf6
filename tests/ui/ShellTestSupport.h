#pragma once

#include <gtest/gtest.h>
#include <memory>
#include <optional>
#include <QProcess>
#include <QString>
#include <string>
#include <unistd.h>

#include "app/CRavurApp.h"
#include "platform/UiLanguage.h"
#include "platform/WorkingDirectory.h"
#include "record/Globals.h"
#include "support/TestSupport.h"

// The text of a PDF file, as pdftotext lays it out.
inline QString PdfText(const std::string& pdf) {
    QProcess process;
    process.start(QStringLiteral("pdftotext"),
                  {QStringLiteral("-layout"), QString::fromStdString(pdf), QStringLiteral("-")});
    if (!process.waitForFinished(60000) || process.exitCode() != 0)
        return QString();
    return QString::fromUtf8(process.readAllStandardOutput());
}

// A test of the program's shell: a fresh working folder with `sysdata` as the current
// directory, zeroed records as at program start, settings in the temporary folder and
// the messages recorded instead of shown.
class ShellTest : public ::testing::Test {
  protected:
    void SetUp() override {
        folder_ = dir_.MakeWorkingFolder();
        oldDirectory_ = CurrentDirectory();
        ASSERT_EQ(::chdir(folder_.c_str()), 0);
        folder_ = CurrentDirectory();
        gParams = MeasurementParams{};
        gStore = DataStore{};
        workingDirectory.clear();
        settingsFile_ = QString::fromStdString(dir_.File("config/Ravur.conf"));
    }

    void TearDown() override {
        app_.reset();
        InstallUiLanguage(UiLanguage::Chinese);
        ASSERT_EQ(::chdir(oldDirectory_.c_str()), 0);
    }

    // Starts the program as main does, with `fileName` as its argument.
    CRavurApp& Start(const QString& fileName = QString()) {
        app_ = std::make_unique<CRavurApp>(settingsFile_);
        app_->SetCommandLineLanguage(language_);
        started_ = app_->InitInstance(fileName);
        return *app_;
    }

    // A copy of the sample receiver file in the temporary folder.
    QString SampleCopy(const std::string& name) const {
        WriteFileBytes(dir_.File(name), ReadFileBytes(SamplePath("sample.bsa")));
        return QString::fromStdString(dir_.File(name));
    }

    std::string ParamFile() const { return SysdataPath(folder_, "param.bin"); }

    TempDir dir_;
    std::string folder_;
    std::string oldDirectory_;
    QString settingsFile_;
    MessageRecorder messages_;
    // The language as if given on the command line: Chinese, whatever the machine's
    // locale, unless a test asks for another (nothing: the profile's, else the system's).
    std::optional<UiLanguage> language_ = UiLanguage::Chinese;
    std::unique_ptr<CRavurApp> app_;
    bool started_ = false;
};
