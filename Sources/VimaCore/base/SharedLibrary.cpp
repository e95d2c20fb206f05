#include "base/SharedLibrary.h"

#include <dlfcn.h>

SharedLibrary::SharedLibrary(const std::vector<std::string>& files) {
    std::string reasons;
    for (const std::string& file : files) {
        // Local: the calls are reached through the bound table only, and no
        // name of the library's may stand in for one of the program's own.
        // Lazy, as for the libraries a program starts with: binding all of
        // libcrypto's calls up front costs a search that hashes a millisecond.
        handle_ = ::dlopen(file.c_str(), RTLD_LAZY | RTLD_LOCAL);
        if (handle_) {
            file_ = file;
            return;
        }
        const char* why = ::dlerror();
        reasons += (reasons.empty() ? "" : "; ") + std::string(why ? why : file + ": not found");
    }
    error_ = "cannot load a needed library (" + reasons + ")";
}

void* SharedLibrary::lookup(const char* name) {
    if (!handle_) return nullptr;
    ::dlerror();
    void* found = ::dlsym(handle_, name);
    if (!found && error_.empty()) error_ = file_ + " has no " + name + "; it may be too old";
    return found;
}
