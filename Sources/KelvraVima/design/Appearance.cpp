/*
 * Decides whether the windows draw dark or light, and whether motion is reduced, from environment
 * overrides, the application palette and the GTK settings file. An Appearance reads both when it
 * is made, brings the application palette in line when the appearance is forced against the
 * desktop's, and then watches the application for palette changes. refresh recomputes only
 * darkness and emits changed when it flips. appearancePalette builds the whole palette that
 * replaces the toolkit's own when they disagree.
 */
#include "design/Appearance.h"

#include <QDir>
#include <QEvent>
#include <QGuiApplication>
#include <QPalette>
#include <QRegularExpression>

#include "base/FileIO.h"

// Only the exact words force, case included: "Dark" or an unset variable falls back to the
// palette.
bool darkAppearance(const QString& forced, bool paletteIsDark) {
    if (forced == QLatin1String("dark")) return true;
    if (forced == QLatin1String("light")) return false;
    return paletteIsDark;
}

bool reducedMotion(const QString& forced, const QString& gtkSettings) {
    if (forced == QLatin1String("1")) return true;
    if (forced == QLatin1String("0")) return false;
    // Anchored to a whole line with the multiline option, so a line such as "gtk-enable-animations
    // = false" anywhere in the file turns Reduce Motion on, while "1", "true" or a line that
    // starts with "#" leave it off; the expression is built once and shared.
    static const QRegularExpression off(QStringLiteral("^\\s*gtk-enable-animations\\s*=\\s*(0|false)\\s*$"),
                                        QRegularExpression::MultilineOption | QRegularExpression::CaseInsensitiveOption);
    return off.match(gtkSettings).hasMatch();
}

namespace {

QString gtkSettingsText() {
    // An unset or empty XDG_CONFIG_HOME means the .config folder in the home directory.
    QString config = qEnvironmentVariable("XDG_CONFIG_HOME");
    if (config.isEmpty()) config = QDir::homePath() + QStringLiteral("/.config");
    // A settings file is a few lines; a larger one, or one that is no plain
    // file (a pipe would hold the window back for ever), is not read.
    const auto text = FileIO::read((config + QStringLiteral("/gtk-3.0/settings.ini")).toStdString(), 64 * 1024);
    // Without text, reducedMotion sees an empty string and motion stays on unless forced.
    return text ? QString::fromUtf8(text->data(), qsizetype(text->size())) : QString();
}

bool paletteIsDark() {
    const QPalette palette = QGuiApplication::palette();
    // Dark when the window ground is less light than its text, compared by HSL lightness.
    return palette.color(QPalette::Window).lightness() < palette.color(QPalette::WindowText).lightness();
}

// What the toolkit draws itself (tooltips, message boxes) takes the
// application palette; when the appearance is forced against the desktop's,
// that palette is made to agree with it.
void followAppearance(bool dark) {
    // Without an application object there is no palette to change; when the palette already
    // agrees, the desktop's own is kept.
    if (!qGuiApp || paletteIsDark() == dark) return;
    QGuiApplication::setPalette(appearancePalette(dark));
}

}  // namespace

QPalette appearancePalette(bool dark) {
    struct Roles {
        QRgb ground, card, sunken, ink, ink2, ink3, rule, accent, onAccent;
    };
    // The windows' own ground, card, text and rule colours.
    const Roles r = dark ? Roles{0x0C111D, 0x161B26, 0x1F242F, 0xF5F5F6, 0xCECFD2, 0x94969C, 0x333741, 0x9A82FF, 0x0C111D}
                         : Roles{0xFFFFFF, 0xFFFFFF, 0xF2F4F7, 0x101828, 0x475467, 0x667085, 0xEAECF0, 0x6A4AE6, 0xFFFFFF};
    QPalette palette;
    // Every colour is set in all three groups; only the disabled group swaps the text roles to the
    // faintest ink, so disabled controls read as off.
    for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        const bool off = group == QPalette::Disabled;
        palette.setColor(group, QPalette::Window, QColor(r.card));
        palette.setColor(group, QPalette::WindowText, QColor(off ? r.ink3 : r.ink));
        palette.setColor(group, QPalette::Base, QColor(r.ground));
        palette.setColor(group, QPalette::AlternateBase, QColor(r.sunken));
        palette.setColor(group, QPalette::Text, QColor(off ? r.ink3 : r.ink));
        palette.setColor(group, QPalette::PlaceholderText, QColor(r.ink3));
        palette.setColor(group, QPalette::Button, QColor(r.sunken));
        palette.setColor(group, QPalette::ButtonText, QColor(off ? r.ink3 : r.ink));
        palette.setColor(group, QPalette::BrightText, QColor(r.ink));
        palette.setColor(group, QPalette::ToolTipBase, QColor(r.card));
        palette.setColor(group, QPalette::ToolTipText, QColor(r.ink));
        palette.setColor(group, QPalette::Light, QColor(dark ? r.rule : r.card));
        palette.setColor(group, QPalette::Midlight, QColor(r.sunken));
        palette.setColor(group, QPalette::Mid, QColor(r.rule));
        palette.setColor(group, QPalette::Dark, QColor(r.rule));
        palette.setColor(group, QPalette::Shadow, QColor(r.ink3));
        palette.setColor(group, QPalette::Highlight, QColor(r.accent));
        palette.setColor(group, QPalette::HighlightedText, QColor(r.onAccent));
        palette.setColor(group, QPalette::Link, QColor(r.accent));
    }
    return palette;
}

Appearance::Appearance(QObject* parent) : QObject(parent) {
    // Reduced motion is decided only here: a later change to the GTK file or the variable is not
    // seen until the next start.
    reduceMotion_ = reducedMotion(qEnvironmentVariable("KELVRA_VIMA_REDUCE_MOTION"), gtkSettingsText());
    dark_ = darkAppearance(qEnvironmentVariable("KELVRA_VIMA_APPEARANCE"), paletteIsDark());
    followAppearance(dark_);
    // A theme change on the desktop arrives as a new application palette.
    if (qGuiApp) qGuiApp->installEventFilter(this);
}

bool Appearance::eventFilter(QObject* watched, QEvent* event) {
    // Returns false in every case, so the application and any other filter still receive the
    // event.
    if (watched == qGuiApp && event->type() == QEvent::ApplicationPaletteChange) refresh();
    return false;
}

void Appearance::refresh() {
    const bool dark = darkAppearance(qEnvironmentVariable("KELVRA_VIMA_APPEARANCE"), paletteIsDark());
    // changed fires only when darkness flips, so a palette change that keeps the same darkness
    // does not make the windows re-read.
    if (dark == dark_) return;
    dark_ = dark;
    followAppearance(dark_);
    emit changed();
}
