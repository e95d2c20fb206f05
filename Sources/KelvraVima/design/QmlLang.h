#pragma once

#include <QDateTime>
#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

// The one translation function and the display text helpers, for QML.
class QmlLang : public QObject {
    Q_OBJECT
    QML_NAMED_ELEMENT(Lang)
    QML_SINGLETON
    Q_PROPERTY(bool korean READ korean CONSTANT)
public:
    using QObject::QObject;

    bool korean() const;
    Q_INVOKABLE QString t(const QString& english, const QString& korean) const;
    // A count's text: `one` or `other` by the count (English), see Tn().
    Q_INVOKABLE QString tn(double count, const QString& one, const QString& other, const QString& korean) const;
    Q_INVOKABLE QString words(const QString& text) const;
    Q_INVOKABLE QString day(const QDateTime& date, bool time) const;
};
