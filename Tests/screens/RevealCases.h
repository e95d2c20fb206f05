#pragma once

// Show in Finder asked of a page's row where the desktop has a handler for
// folders, and where it has none, in English and Korean: what the row then
// says under it ("" for nothing).
struct RevealCase {
    const char* lang;
    bool handler;
    const char* note;
};

inline constexpr RevealCase revealCases[] = {
    {"en", true, ""},
    {"en", false, "This system has no file manager to show it in."},
    {"ko", false, "이 시스템에는 이 항목을 보여 줄 파일 관리자가 없습니다."},
};
