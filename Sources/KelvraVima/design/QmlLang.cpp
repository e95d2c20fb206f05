/*
 * Forwards QML calls to the shared translation and display-text functions, converting QString and
 * QDateTime to the standard types they take and converting the results back.
 */
#include "design/QmlLang.h"

#include "design/DisplayText.h"
#include "foundation/Localization.h"

bool QmlLang::korean() const { return Lang::isKorean(); }

QString QmlLang::t(const QString& english, const QString& korean) const {
    return QString::fromStdString(T(english.toStdString(), korean.toStdString()));
}

QString QmlLang::tn(double count, const QString& one, const QString& other, const QString& korean) const {
    // A fractional count from QML is truncated toward zero, so 1.9 chooses the text for one.
    return QString::fromStdString(Tn(static_cast<std::int64_t>(count), one.toStdString(), other.toStdString(),
                                     korean.toStdString()));
}

QString QmlLang::words(const QString& text) const {
    return QString::fromStdString(::words(text.toStdString()));
}

QString QmlLang::day(const QDateTime& date, bool time) const {
    return QString::fromStdString(
        ::day(std::chrono::system_clock::time_point(std::chrono::milliseconds(date.toMSecsSinceEpoch())), time));
}
