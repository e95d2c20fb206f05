#pragma once

#include <QDateTime>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

#include "model/CleanResult.h"

// A clean result as the result card takes it: "moved", "bytes", "skipped"
// (a list of "path", "reason" and "cause", the cause's number), "restored"
// (only for an undo), "notRestored" and "note" (only when there is one).
QVariantMap resultRecord(const CleanResult& result);
CleanResult cleanResult(const QVariantMap& record);

// The decisions of the shared components, for QML: which lines a card shows,
// the sentences they build, which announcement is featured, when the snow
// falls. QML only lays out what these return.
class DesignRules : public QObject {
    Q_OBJECT
    QML_NAMED_ELEMENT(Rules)
    QML_SINGLETON
    // This system has no on-device language model to explain files with.
    Q_PROPERTY(bool insightsAvailable READ insightsAvailable CONSTANT)
    Q_PROPERTY(bool seasonArgument READ seasonArgument CONSTANT)
    Q_PROPERTY(QVariantList sidebarGroups READ sidebarGroups CONSTANT)
public:
    using QObject::QObject;

    static bool insightsAvailable() { return false; }
    static bool seasonArgument();
    static QVariantList sidebarGroups();

    // "icon", "warning", "title", "sentence" ("" for none), "skipped",
    // "more" ("" for none), "viewLog", "undo". The card owns the Trash's last
    // batch when its own batch is that batch.
    Q_INVOKABLE static QVariantMap resultCard(const QVariantMap& result, bool canUndo, const QString& batch,
                                              const QString& lastBatch);
    Q_INVOKABLE static QString lastComponent(const QString& path);
    Q_INVOKABLE static QString fileSize(double bytes);
    Q_INVOKABLE static QString selectionSummary(const QVariantList& items);
    Q_INVOKABLE static QString selectionSentence();
    Q_INVOKABLE static QString lastOpened(const QDateTime& date);
    Q_INVOKABLE static bool offersInsights(const QString& kind, const QString& path);

    // Announcements: -1 when there are none.
    Q_INVOKABLE static int featured(const QVariantList& announcements, const QStringList& read);
    Q_INVOKABLE static bool unread(const QVariantList& announcements, const QStringList& read);
    // An "en" and "ko" pair in the interface's language.
    Q_INVOKABLE static QString localized(const QVariant& pair);
    Q_INVOKABLE static bool isPlace(const QString& raw);
    // The icon of a place by its raw name; "" for no place.
    Q_INVOKABLE static QString placeIcon(const QString& raw);

    // `now` read in the user's calendar.
    Q_INVOKABLE static bool seasonActive(const QDateTime& now, bool themes);
    // [x, y, side] of every dot at `t` seconds.
    Q_INVOKABLE static QVariantList seasonDots(double t, double width, double height);

    Q_INVOKABLE static double introColumnTop(int rows);
    // "scale", "shadowOpacity", "hoverFill", "opacity", "indicator" ("none",
    // "arc" or "spinner").
    Q_INVOKABLE static QVariantMap roundButton(bool over, bool breathe, bool enabled, bool busy, bool hasProgress,
                                              bool reduceMotion);
};
