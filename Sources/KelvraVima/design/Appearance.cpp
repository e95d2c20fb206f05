#include "design/Appearance.h"

#include <QDir>
#include <QEvent>
#include <QFile>
#include <QGuiApplication>
#include <QPalette>
#include <QRegularExpression>

bool darkAppearance(const QString& forced, bool paletteIsDark) {
    if (forced == QLatin1String("dark")) return true;
    if (forced == QLatin1String("light")) return false;
    return paletteIsDark;
}

bool reducedMotion(const QString& forced, const QString& gtkSettings) {
    if (forced == QLatin1String("1")) return true;
    if (forced == QLatin1String("0")) return false;
    static const QRegularExpression off(QStringLiteral("^\\s*gtk-enable-animations\\s*=\\s*(0|false)\\s*$"),
                                        QRegularExpression::MultilineOption | QRegularExpression::CaseInsensitiveOption);
    return off.match(gtkSettings).hasMatch();
}

namespace {

QString gtkSettingsText() {
    QString config = qEnvironmentVariable("XDG_CONFIG_HOME");
    if (config.isEmpty()) config = QDir::homePath() + QStringLiteral("/.config");
    QFile file(config + QStringLiteral("/gtk-3.0/settings.ini"));
    if (!file.open(QIODevice::ReadOnly)) return {};
    // A settings file is a few lines; a larger one is not ours to read whole.
    return QString::fromUtf8(file.read(64 * 1024));
}

bool paletteIsDark() {
    const QPalette palette = QGuiApplication::palette();
    return palette.color(QPalette::Window).lightness() < palette.color(QPalette::WindowText).lightness();
}

}  // namespace

Appearance::Appearance(QObject* parent) : QObject(parent) {
    reduceMotion_ = reducedMotion(qEnvironmentVariable("KELVRA_VIMA_REDUCE_MOTION"), gtkSettingsText());
    dark_ = darkAppearance(qEnvironmentVariable("KELVRA_VIMA_APPEARANCE"), paletteIsDark());
    // A theme change on the desktop arrives as a new application palette.
    if (qGuiApp) qGuiApp->installEventFilter(this);
}

bool Appearance::eventFilter(QObject* watched, QEvent* event) {
    if (watched == qGuiApp && event->type() == QEvent::ApplicationPaletteChange) refresh();
    return false;
}

void Appearance::refresh() {
    const bool dark = darkAppearance(qEnvironmentVariable("KELVRA_VIMA_APPEARANCE"), paletteIsDark());
    if (dark == dark_) return;
    dark_ = dark;
    emit changed();
}
