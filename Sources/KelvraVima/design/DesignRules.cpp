/*
 * Bridges the windows' QML to the plain rules: each DesignRules method takes Qt variants, converts
 * them to the standard types that the functions of ChromeRules and CleaningText use, and converts
 * their answers back. A clean result reaches QML as a map made by resultRecord and returns through
 * cleanResult, which accepts fields that QML left undefined or null; resultCard then turns that
 * map into the card's texts. The sidebar's places, the announcements, the seasonal overlay and the
 * main button's look take the same path.
 */
#include "design/DesignRules.h"

#include <set>

#include <QCoreApplication>

#include "design/ChromeRules.h"
#include "design/CleaningText.h"
#include "design/DisplayText.h"
#include "foundation/Localization.h"
#include "model/Place.h"

namespace {

QString q(const std::string& text) { return QString::fromStdString(text); }

std::vector<std::string> announcementIds(const QVariantList& announcements) {
    std::vector<std::string> ids;
    // An entry without an id still adds an empty string, so the indices match the list that QML
    // holds and featured's answer points into it.
    for (const QVariant& entry : announcements) ids.push_back(entry.toMap().value(QStringLiteral("id")).toString().toStdString());
    return ids;
}

std::set<std::string> idSet(const QStringList& read) {
    std::set<std::string> set;
    for (const QString& id : read) set.insert(id.toStdString());
    return set;
}

// The places of the sidebar, in its two groups.
constexpr Place kTopPlaces[] = {Place::overview, Place::cleanup, Place::checkup, Place::performance,
                                Place::apps,     Place::clutter, Place::spaceLens, Place::cloud};
constexpr Place kBottomPlaces[] = {Place::tools, Place::activity};

template <std::size_t N>
QVariantList placeEntries(const Place (&places)[N]) {
    QVariantList entries;
    // Each place becomes a map of name, title and icon; sidebarGroups returns the top group first,
    // then the bottom one.
    for (const Place p : places)
        entries.push_back(QVariantMap{{QStringLiteral("name"), q(std::string(name(p)))},
                                      {QStringLiteral("title"), q(title(p))},
                                      {QStringLiteral("icon"), q(std::string(icon(p)))}});
    return entries;
}

}  // namespace

QVariantMap resultRecord(const CleanResult& result) {
    QVariantList skipped;
    for (const auto& skip : result.skipped)
        skipped.push_back(QVariantMap{{QStringLiteral("path"), q(skip.path)},
                                      {QStringLiteral("reason"), q(skip.reason)},
                                      {QStringLiteral("cause"), static_cast<int>(skip.cause)}});
    // Byte counts cross as doubles, which hold whole numbers exactly up to 2^53.
    QVariantMap record{{QStringLiteral("moved"), result.moved},
                       {QStringLiteral("bytes"), double(result.bytes)},
                       {QStringLiteral("skipped"), skipped},
                       {QStringLiteral("notRestored"), result.notRestored},
                       {QStringLiteral("trashed"), result.trashed},
                       {QStringLiteral("administrator"), result.administrator},
                       {QStringLiteral("trashedBytes"), double(result.trashedBytes)}};
    // restored and note are present only when set, so the absence of restored is what marks a
    // clean rather than an undo.
    if (result.restored) record.insert(QStringLiteral("restored"), *result.restored);
    if (result.note) record.insert(QStringLiteral("note"), q(*result.note));
    return record;
}

CleanResult cleanResult(const QVariantMap& record) {
    CleanResult result;
    result.moved = record.value(QStringLiteral("moved")).toInt();
    // Converted back from double, dropping any fraction.
    result.bytes = static_cast<std::int64_t>(record.value(QStringLiteral("bytes")).toDouble());
    for (const QVariant& entry : record.value(QStringLiteral("skipped")).toList()) {
        const QVariantMap skip = entry.toMap();
        // A record made in QML may name no cause, or one this build does not know.
        const int cause = skip.value(QStringLiteral("cause")).toInt();
        // Only values from 0 to promptNotShown are cast; any other becomes other, so no
        // out-of-range cause reaches the advice.
        const bool known = cause >= 0 && cause <= static_cast<int>(CleanSkip::Cause::promptNotShown);
        result.skipped.push_back({skip.value(QStringLiteral("path")).toString().toStdString(),
                                  skip.value(QStringLiteral("reason")).toString().toStdString(),
                                  known ? static_cast<CleanSkip::Cause>(cause) : CleanSkip::Cause::other});
    }
    // QML writes an absent field as undefined or null.
    const QVariant restored = record.value(QStringLiteral("restored"));
    // A present restored makes this an undo result even at 0, which then shows "Nothing was put
    // back".
    if (restored.isValid() && !restored.isNull()) result.restored = restored.toInt();
    // A missing numeric field reads as 0.
    result.notRestored = record.value(QStringLiteral("notRestored")).toInt();
    result.trashed = record.value(QStringLiteral("trashed")).toInt();
    result.administrator = record.value(QStringLiteral("administrator")).toInt();
    result.trashedBytes = static_cast<std::int64_t>(record.value(QStringLiteral("trashedBytes")).toDouble());
    const QVariant note = record.value(QStringLiteral("note"));
    if (note.isValid() && !note.isNull()) result.note = note.toString().toStdString();
    return result;
}

bool DesignRules::seasonArgument() {
    return QCoreApplication::instance() && QCoreApplication::arguments().contains(QStringLiteral("--season"));
}

QVariantList DesignRules::sidebarGroups() { return {placeEntries(kTopPlaces), placeEntries(kBottomPlaces)}; }

QVariantMap DesignRules::resultCard(const QVariantMap& result, bool canUndo, const QString& batch,
                                    const QString& lastBatch) {
    // An empty batch id never owns the last batch, even when lastBatch is empty as well, so a
    // clean that wrote no batch offers no Undo.
    const bool owns = !batch.isEmpty() && batch == lastBatch;
    const ResultCardText text = resultCardText(cleanResult(result), canUndo, owns);
    QStringList skipped;
    for (const auto& line : text.skippedLines) skipped.push_back(q(line));
    // Absent optional texts become empty strings, so QML tests for emptiness rather than for
    // undefined.
    return {{QStringLiteral("icon"), q(text.icon)},
            {QStringLiteral("warning"), text.warning},
            {QStringLiteral("title"), q(text.title)},
            {QStringLiteral("sentence"), q(text.sentence.value_or(""))},
            {QStringLiteral("fate"), q(text.fate.value_or(""))},
            {QStringLiteral("skipped"), skipped},
            {QStringLiteral("more"), q(text.more.value_or(""))},
            {QStringLiteral("viewLog"), text.viewLog},
            {QStringLiteral("undo"), text.undo}};
}

QString DesignRules::lastComponent(const QString& path) { return q(::lastComponent(path.toStdString())); }

QString DesignRules::fileSize(double bytes) { return q(::fileSize(static_cast<std::int64_t>(bytes))); }

QString DesignRules::selectionSummary(const QVariantList& items) {
    std::int64_t total = 0;
    // An item without a bytes field adds 0 to the total.
    for (const QVariant& item : items) total += static_cast<std::int64_t>(item.toMap().value(QStringLiteral("bytes")).toDouble());
    return q(::selectionSummary(int(items.size()), total));
}

QString DesignRules::selectionSentence() { return q(::selectionSentence()); }

QString DesignRules::lastOpened(const QDateTime& date) {
    // QDateTime's milliseconds since the epoch become a system_clock time point.
    return q(lastOpenedText(std::chrono::system_clock::time_point(std::chrono::milliseconds(date.toMSecsSinceEpoch()))));
}

bool DesignRules::offersInsights(const QString& kind, const QString& path) {
    const auto parsed = leftoverKind(kind.toStdString());
    // A kind string that does not parse offers nothing.
    return parsed && rowOffersInsights(*parsed, path.toStdString());
}

int DesignRules::featured(const QVariantList& announcements, const QStringList& read) {
    const auto index = featuredAnnouncement(announcementIds(announcements), idSet(read));
    // -1 tells QML that there is nothing to feature.
    return index ? int(*index) : -1;
}

bool DesignRules::unread(const QVariantList& announcements, const QStringList& read) {
    return anyUnread(announcementIds(announcements), idSet(read));
}

QString DesignRules::localized(const QVariant& pair) {
    const QVariantMap map = pair.toMap();
    // Only the code "ko" picks the Korean text; every other language shows the English one.
    return map.value(Lang::code() == "ko" ? QStringLiteral("ko") : QStringLiteral("en")).toString();
}

// An empty string is refused before it is parsed.
bool DesignRules::isPlace(const QString& raw) { return !raw.isEmpty() && place(raw.toStdString()).has_value(); }

bool DesignRules::seasonActive(const QDateTime& now, bool themes) {
    // The local calendar date decides, so the season begins at local midnight.
    const QDate date = now.toLocalTime().date();
    return ::seasonActive(date.month(), date.day(), themes, seasonArgument());
}

QVariantList DesignRules::seasonDots(double t, double width, double height) {
    QVariantList dots;
    // Each of the kSeasonDots dots becomes a three-element list of x, y and side for QML.
    for (int i = 0; i < kSeasonDots; ++i) {
        const SeasonDot dot = seasonDot(i, t, width, height);
        dots.push_back(QVariantList{dot.x, dot.y, dot.side});
    }
    return dots;
}

QString DesignRules::placeIcon(const QString& raw) {
    const auto parsed = place(raw.toStdString());
    return parsed ? q(std::string(icon(*parsed))) : QString();
}

double DesignRules::introColumnTop(int rows) { return ::introColumnTop(rows); }

QVariantMap DesignRules::roundButton(bool over, bool breathe, bool enabled, bool busy, bool hasProgress,
                                     bool reduceMotion) {
    const RoundButtonLook look = roundButtonLook(over, breathe, enabled, busy, hasProgress, reduceMotion);
    // The indicator becomes the word QML compares against: arc, spinner or none.
    const char* indicator = look.indicator == RoundButtonLook::Indicator::arc       ? "arc"
                            : look.indicator == RoundButtonLook::Indicator::spinner ? "spinner"
                                                                                    : "none";
    return {{QStringLiteral("scale"), look.scale},
            {QStringLiteral("shadowOpacity"), look.shadowOpacity},
            {QStringLiteral("hoverFill"), look.hoverFill},
            {QStringLiteral("opacity"), look.opacity},
            {QStringLiteral("indicator"), QString::fromLatin1(indicator)}};
}
