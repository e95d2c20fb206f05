/*
 * Registers four bundled weights from the resources, adds a Hangul substitute for the family, and
 * makes a 13-pixel regular font the application default; uiFont builds fonts of that family by
 * pixel size and weight.
 */
#include "design/Fonts.h"

#include <QFont>
#include <QFontDatabase>
#include <QGuiApplication>

QFont uiFont(int pixelSize, QFont::Weight weight) {
    QFont font(QStringLiteral("Inter"));
    font.setPixelSize(pixelSize);
    font.setWeight(weight);
    return font;
}

void loadBundledFonts() {
    for (const char* face : {"Regular", "Medium", "SemiBold", "Bold"})
        QFontDatabase::addApplicationFont(QStringLiteral(":/kv/fonts/Inter-%1.otf").arg(QLatin1String(face)));
    QFont::insertSubstitutions(QStringLiteral("Inter"), {QStringLiteral("Noto Sans CJK KR")});
    QGuiApplication::setFont(uiFont(13, QFont::Normal));
}
