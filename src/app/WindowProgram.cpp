#include "app/WindowProgram.h"

#include <iostream>
#include <QApplication>
#include <QFile>
#include <QString>
#include <QStringList>
#include <string_view>
#include <utility>

#include "app/CRavurApp.h"
#include "cli/BatchCommand.h"
#include "cli/CommandLine.h"
#include "cli/ExportCommand.h"
#include "cli/WorkingFolder.h"
#include "platform/Messages.h"
#include "platform/QtMessageSink.h"
#include "platform/UiLanguage.h"
#include "platform/WorkingDirectory.h"

extern "C" int RavurWindowProgram(int argc, char** argv) {
    // The export runs without a display.
    if (IsBatchCommand(argc, argv)) {
        const std::optional<BatchCommand> command = ParseBatchCommand(argc, argv, std::cerr);
        if (!command)
            return 2;
        return RunForEachFile(
            *command,
            [](const FileCommand& one, std::ostream& said) { return RunExport(one, said); },
            std::cerr, WantsProgress(std::cerr));
    }

    // The window program takes the file to open ("--" lets its name begin with a dash)
    // and the references to lay over it. Taken before Qt sees the arguments.
    const std::optional<WindowCommand> command = ParseWindowCommand(argc, argv, std::cerr);
    if (!command)
        return 2;
    const QString fileName = QFile::decodeName(command->file.c_str());
    QStringList references;
    for (const std::string& path : command->references)
        references.append(QFile::decodeName(path.c_str()));

    // Started where there is no sysdata (from a desktop launcher, most often), the
    // window keeps its settings and standards in the user's own folder.
    WindowWorkingFolder folder =
        PrepareWindowWorkingFolder(CurrentDirectory(), UserWorkingFolder());
    if (!folder.error.empty() && folder.user.empty())
        std::cerr << "ravur: no folder of the user's own: " << folder.error << '\n';
    else if (!folder.error.empty())
        std::cerr << "ravur: cannot prepare " << folder.user << ": " << folder.error << '\n';

    QApplication qtApp(argc, argv);
    QtMessageSink messages;
    MessageSink* previous = SetMessageSink(&messages);
    int result = 1;
    {
        CRavurApp app;
        app.SetCommandLineLanguage(UiLanguageFromCode(QString::fromStdString(command->language)));
        app.UseWorkingFolder(std::move(folder));
        if (app.InitInstance(fileName, references))
            result = QApplication::exec();
        else if (!app.StartError().isEmpty())
            std::cerr << "ravur: " << app.StartError().toStdString() << '\n';
    }
    SetMessageSink(previous);
    return result;
}

#ifndef RAVUR_WINDOW_MODULE
int RunWindowProgram(int argc, char** argv) {
    return RavurWindowProgram(argc, argv);
}
#endif
