#include <iostream>
#include <new>
#include <string_view>
#include <system_error>

#include "app/WindowProgram.h"
#include "cli/CommandLine.h"

#ifdef RAVUR_WINDOW_MODULE
#include <dlfcn.h>
#include <filesystem>
#include <system_error>

// The window program's module lies beside the executable in the build tree, and in
// the library folder of an installed program.
int RunWindowProgram(int argc, char** argv) {
    std::error_code error;
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
    std::filesystem::path module = self.parent_path() / RAVUR_WINDOW_MODULE;
#ifdef RAVUR_WINDOW_MODULE_INSTALLED
    if (!std::filesystem::exists(module, error))
        module = self.parent_path() / RAVUR_WINDOW_MODULE_INSTALLED;
#endif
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
    // The command line checks every action's arguments; what needs drawing (the window,
    // an export to a picture or a PDF) goes on to the window program. Memory that runs
    // out where nothing closer catches it still ends in one line and status 1.
    try {
        const int status = RunCommandLine(argc, argv, std::cout, std::cerr);
        if (status >= 0)
            return status;
        return RunWindowProgram(argc, argv);
    } catch (const std::bad_alloc&) {
        std::cerr << "ravur: not enough memory\n";
    } catch (const std::system_error& e) {
        std::cerr << "ravur: cannot start a thread: " << e.what() << '\n';
    }
    return 1;
}
