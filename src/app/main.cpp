#include <iostream>

#include "app/CommandLine.h"
#include "platform/WorkingDirectory.h"
#include "record/Globals.h"

int main(int argc, char** argv) {
    int status = RunCommandLine(argc, argv, std::cout, std::cerr);
    if (status >= 0)
        return status;
    // The viewer window is still to come; until then the program shows what it read.
    if (argc >= 2) {
        std::string_view file = argv[1] == std::string_view("--") && argc >= 3 ? argv[2] : argv[1];
        return RunInfo(std::string(file), CurrentDirectory(), gParams, gStore, std::cout, std::cerr);
    }
    std::cerr << "ravur: give a measurement file to show (see ravur --help)\n";
    return 2;
}
