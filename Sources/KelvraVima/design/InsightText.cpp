/*
 * Builds the texts around a file description: the five fact lines with the home folder shortened
 * to "~", the instruction text in the interface's language, and the localized fallback sentence.
 */
#include "design/InsightText.h"

#include "design/CleaningText.h"
#include "design/DisplayText.h"
#include "foundation/Localization.h"

std::string homeAsTilde(std::string_view path, std::string_view home) {
    while (home.size() > 1 && home.back() == '/') home.remove_suffix(1);
    if (home.empty() || home == "/") return std::string(path);
    if (path == home) return "~";
    // The slash check keeps a sibling such as "/home/u2/x" from becoming "~2/x" under home
    // "/home/u".
    if (path.size() > home.size() && path.starts_with(home) && path[home.size()] == '/')
        return "~" + std::string(path.substr(home.size()));
    return std::string(path);
}

std::string insightFacts(std::string_view path, const FileFacts& facts, std::string_view home) {
    std::string_view trimmed = path;
    while (trimmed.size() > 1 && trimmed.back() == '/') trimmed.remove_suffix(1);
    const auto slash = trimmed.rfind('/');
    // The parent is empty for a bare name, "/" for an entry right under the root, and otherwise
    // everything before the last slash. For example, "/home/u/a.txt/" trims to "/home/u/a.txt"
    // with folder "/home/u", shown as "~".
    const std::string_view parent = slash == std::string_view::npos ? std::string_view{}
                                    : slash == 0                     ? std::string_view("/")
                                                                     : trimmed.substr(0, slash);
    std::string text = "Name: " + lastComponent(trimmed);
    text += "\nFolder: " + homeAsTilde(parent, home);
    text += "\nType: " + facts.type.value_or("unknown");
    text += "\nSize: " + fileSize(facts.size.value_or(0));
    text += "\nLast opened: " + (facts.accessed ? day(*facts.accessed, false) : std::string("unknown"));
    return text;
}

std::string insightInstructions() {
    const std::string language = Lang::code() == "ko" ? "Korean" : "English";
    return "You explain files on a Mac to a non-technical person in at most two short sentences: what the file most "
           "likely is and whether removing it is usually safe. Answer in " +
           language + ". Never invent facts beyond the ones given.";
}

std::string insightFallback() {
    return T("Apple Intelligence is not available on this Mac, so Smart Insights cannot describe this file.",
             "이 맥에서 Apple Intelligence를 쓸 수 없어 스마트 인사이트가 이 파일을 설명하지 못합니다.");
}
