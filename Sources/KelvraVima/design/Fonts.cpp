#include "design/Fonts.h"

#include <QFont>
#include <QFontDatabase>
#include <QGuiApplication>

void loadBundledFonts() {
    for (const char* face : {"Regular", "Medium", "SemiBold", "Bold"})
        QFontDatabase::addApplicationFont(QStringLiteral(":/kv/fonts/Inter-%1.otf").arg(QLatin1String(face)));
    QFont::insertSubstitutions(QStringLiteral("Inter"), {QStringLiteral("Noto Sans CJK KR")});
    QFont font(QStringLiteral("Inter"));
    font.setPixelSize(13);
    QGuiApplication::setFont(font);
}
