#pragma once

// Adds the bundled Inter faces to the application and makes Inter its font,
// with Noto Sans CJK KR (from the system) standing in for Hangul.
void loadBundledFonts();
