#pragma once

#include <string>
#include <vector>

// A shared library opened where a run first calls into it rather than when
// the program starts: each library loaded at start (and each of the libraries
// it needs in turn) costs every run its mapping and relocations, and most runs
// never send a request, check a signature or open an archive. Once open it
// stays open for the process's life. Not copyable.
class SharedLibrary {
public:
    // Opens the first of `files` that loads: a bare name is looked up as the
    // system's loader looks up the libraries a program needs, a path is taken
    // as it is.
    explicit SharedLibrary(const std::vector<std::string>& files);
    SharedLibrary(const SharedLibrary&) = delete;
    SharedLibrary& operator=(const SharedLibrary&) = delete;

    // Looks `name` up into `slot`; a name the library lacks leaves it null and
    // is said by error().
    template <class Function>
    void bind(Function*& slot, const char* name) {
        slot = reinterpret_cast<Function*>(lookup(name));
    }

    // Empty when the library opened and had every name bound so far; else
    // what is missing, in words for a log or a report: which library could
    // not be loaded and why, or which call it lacks.
    const std::string& error() const { return error_; }

private:
    void* handle_ = nullptr;
    std::string file_;
    std::string error_;

    void* lookup(const char* name);
};

// A library's table of calls, bound on first use by `bindAll(SharedLibrary&,
// Calls&)` and kept for the process's life; meant as a function's static.
template <class Calls>
class LibraryCalls {
public:
    template <class Bind>
    LibraryCalls(const std::vector<std::string>& files, Bind&& bindAll) {
        SharedLibrary library(files);
        bindAll(library, calls_);
        error_ = library.error();
    }

    // The calls, or null with `why` (when given) saying what is missing.
    const Calls* get(std::string* why = nullptr) const {
        if (error_.empty()) return &calls_;
        if (why) *why = error_;
        return nullptr;
    }

private:
    Calls calls_{};
    std::string error_;
};
