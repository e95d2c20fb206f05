/*
 * Builds one command line for a given runner by leaving plain words bare and passing every other
 * word through shellQuote, so "/Applications/My App/x" stays one word; without a runner the
 * program starts directly with the time-out.
 */
#include "system/ExternalProgram.h"

#include <algorithm>
#include <cctype>
#include <string_view>

namespace {

// Characters that no POSIX shell gives a meaning to inside a word.
bool plainWord(std::string_view word) {
    // An empty word is not plain, so it also goes through shellQuote.
    return !word.empty() && std::all_of(word.begin(), word.end(), [](unsigned char c) {
        return std::isalnum(c) || std::string_view("_@%+=:,./-").find(static_cast<char>(c)) != std::string_view::npos;
    });
}

}  // namespace

namespace ExternalProgram {

std::string commandLine(const std::string& path, const std::vector<std::string>& args) {
    std::string line = plainWord(path) ? path : shellQuote(path);
    for (const auto& arg : args) {
        line += ' ';
        line += plainWord(arg) ? arg : shellQuote(arg);
    }
    return line;
}

ShellResult run(const CommandRunner* runner, const std::string& path, const std::vector<std::string>& args,
                double timeout) {
    if (runner) return runner->run(commandLine(path, args));
    return Shell::exec(path, args, timeout, nullptr);
}

}  // namespace ExternalProgram
