#pragma once

#include <QObject>
#include <QPalette>
#include <QtQml/qqmlregistration.h>

// What the windows take from the desktop: light or dark, and whether motion
// is reduced. Qt 6.4 has no colour-scheme or reduce-motion setting, so the
// appearance is derived from the platform palette and motion from the GTK
// settings file; environment variables force either for screenshots.
class Appearance : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(bool dark READ dark NOTIFY changed)
    Q_PROPERTY(bool reduceMotion READ reduceMotion NOTIFY changed)
public:
    explicit Appearance(QObject* parent = nullptr);

    bool dark() const { return dark_; }
    bool reduceMotion() const { return reduceMotion_; }

    bool eventFilter(QObject* watched, QEvent* event) override;

signals:
    void changed();

private:
    void refresh();
    bool dark_ = false;
    bool reduceMotion_ = false;
};

// The appearance forced by KELVRA_VIMA_APPEARANCE ("dark" or "light"), or the
// palette's when it is unset or holds anything else.
bool darkAppearance(const QString& forced, bool paletteIsDark);

// The application palette of the appearance, in the windows' own colours:
// what the toolkit draws by itself (tooltips, message boxes) then matches.
QPalette appearancePalette(bool dark);

// Reduce Motion from KELVRA_VIMA_REDUCE_MOTION ("1"/"0") when set, else from
// the text of a GTK settings file ("gtk-enable-animations=0" turns it on).
bool reducedMotion(const QString& forced, const QString& gtkSettings);
