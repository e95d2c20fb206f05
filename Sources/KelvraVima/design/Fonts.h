#pragma once

#include <QFont>

// The windows' type face, as KV.family names it, at a size and weight.
QFont uiFont(int pixelSize, QFont::Weight weight);

// Adds the bundled Inter faces to the application and makes Inter its font,
// with Noto Sans CJK KR (from the system) standing in for Hangul.
void loadBundledFonts();
