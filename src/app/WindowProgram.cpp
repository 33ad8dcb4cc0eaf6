#include "app/WindowProgram.h"

#include <iostream>
#include <QApplication>
#include <QFile>
#include <QString>
#include <string_view>

#include "app/CommandLine.h"
#include "app/CRavurApp.h"
#include "platform/Messages.h"
#include "platform/QtMessageSink.h"
#include "report/ExportCommand.h"

extern "C" int RavurWindowProgram(int argc, char** argv) {
    // The export runs without a display.
    if (argc >= 2 && std::string_view(argv[1]) == "--export") {
        const std::optional<FileCommand> command = ParseFileCommand(argc, argv, true, std::cerr);
        if (!command)
            return 2;
        return RunExport(*command, std::cerr);
    }

    // The one argument of the window program is the file to open; "--" lets its name
    // begin with a dash. Taken before Qt sees the arguments.
    QString fileName;
    if (argc >= 2) {
        const bool dashes = std::string_view(argv[1]) == "--";
        if (!dashes || argc >= 3)
            fileName = QFile::decodeName(argv[dashes ? 2 : 1]);
    }

    QApplication qtApp(argc, argv);
    QtMessageSink messages;
    MessageSink* previous = SetMessageSink(&messages);
    int result = 1;
    {
        CRavurApp app;
        if (app.InitInstance(fileName))
            result = QApplication::exec();
    }
    SetMessageSink(previous);
    return result;
}

#ifndef RAVUR_WINDOW_MODULE
int RunWindowProgram(int argc, char** argv) {
    return RavurWindowProgram(argc, argv);
}
#endif
