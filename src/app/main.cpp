#include <iostream>
#include <string_view>

#include "app/CommandLine.h"
#include "app/WindowProgram.h"

#ifdef RAVUR_WINDOW_MODULE
#include <dlfcn.h>
#include <filesystem>
#include <system_error>

// The window program's module lies beside the executable.
int RunWindowProgram(int argc, char** argv) {
    std::error_code error;
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
    const std::string module = (self.parent_path() / RAVUR_WINDOW_MODULE).string();
    // Never closed: the window system's libraries stay until the program ends.
    void* handle = dlopen(module.c_str(), RTLD_NOW | RTLD_LOCAL);
    auto* run = handle ? reinterpret_cast<int (*)(int, char**)>(dlsym(handle, "RavurWindowProgram"))
                       : nullptr;
    if (!run) {
        std::cerr << "ravur: cannot load the window program: " << dlerror() << '\n';
        return 1;
    }
    return run(argc, argv);
}
#endif

int main(int argc, char** argv) {
    if (argc >= 2 && std::string_view(argv[1]) == "--export") {
        if (argc != 4) {
            std::cerr << "ravur: --export takes an output file and a measurement file\n";
            return 2;
        }
        return RunWindowProgram(argc, argv);
    }
    const int status = RunCommandLine(argc, argv, std::cout, std::cerr);
    if (status >= 0)
        return status;
    return RunWindowProgram(argc, argv);
}
