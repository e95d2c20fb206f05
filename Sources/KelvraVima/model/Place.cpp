/*
 * Maps the Place and AppSection enums to their raw names, their titles in the current language
 * and, for places, their icons. Raw names go through EnumNames tables in both directions, one
 * function turning a value into its name and the other parsing a name back. Titles and icons come
 * from constant row tables indexed directly by the enum value. Each table is checked at compile
 * time with rowPerCaseInOrder, and the direct indexing depends on that check.
 */
#include "model/Place.h"

#include "base/EnumNames.h"
#include "foundation/Localization.h"

namespace {

// Both name() and place() use this table, so the name written for a case is the name read back for
// it.
constexpr EnumNames<Place> placeNames{
    {Place::overview, "overview"}, {Place::cleanup, "cleanup"},   {Place::checkup, "checkup"},
    {Place::performance, "performance"}, {Place::apps, "apps"}, {Place::clutter, "clutter"},
    {Place::spaceLens, "spaceLens"}, {Place::cloud, "cloud"},   {Place::tools, "tools"},
    {Place::activity, "activity"}, {Place::settings, "settings"},
};

struct PlaceRow {
    Place place;
    std::string_view english;
    std::string_view korean;
    std::string_view icon;
};

constexpr PlaceRow placeRows[] = {
    {Place::overview, "Smart Vima", "스마트 비마", "monitor"},
    {Place::cleanup, "Cleanup", "청소", "disc-3"},
    {Place::checkup, "Protection", "보호", "hand"},
    {Place::performance, "Performance", "성능", "zap"},
    {Place::apps, "Applications", "응용 프로그램", "app-window"},
    {Place::clutter, "My Clutter", "정리함", "folder"},
    {Place::spaceLens, "Durer Oded", "Durer Oded", "scan-search"},
    {Place::cloud, "Cloud Cleanup", "클라우드 정리", "cloud"},
    {Place::tools, "My Tools", "도구함", "layers"},
    {Place::activity, "My Activity", "내 활동", "chart-line"},
    {Place::settings, "Settings", "설정", "settings"},
};
// row() and title() index placeRows by static_cast of the enum, which is only right while this
// check holds.
static_assert(Enums::rowPerCaseInOrder(placeRows, &PlaceRow::place));

constexpr EnumNames<AppSection> sectionNames{
    {AppSection::uninstaller, "uninstaller"}, {AppSection::updates, "updates"},
    {AppSection::leftovers, "leftovers"},     {AppSection::installers, "installers"},
    {AppSection::unused, "unused"},           {AppSection::suspicious, "suspicious"},
    {AppSection::store, "store"},             {AppSection::vendor, "vendor"},
    {AppSection::audio, "audio"},             {AppSection::bits32, "bits32"},
};

struct SectionTitle {
    AppSection section;
    std::string_view english;
    std::string_view korean;
};

constexpr SectionTitle sectionTitles[] = {
    {AppSection::uninstaller, "Uninstaller", "제거 프로그램"},
    {AppSection::updates, "Updater", "업데이터"},
    {AppSection::leftovers, "Leftovers", "남은 파일"},
    {AppSection::installers, "Installers", "설치 파일"},
    {AppSection::unused, "Unused (6 months)", "미사용(6개월)"},
    {AppSection::suspicious, "Suspicious", "의심"},
    {AppSection::store, "By Store", "스토어별"},
    {AppSection::vendor, "By Vendor", "제조사별"},
    {AppSection::audio, "Audio Plugins", "오디오 플러그인"},
    {AppSection::bits32, "32-bit", "32비트"},
};
static_assert(Enums::rowPerCaseInOrder(sectionTitles, &SectionTitle::section));

// Indexes by the enum's number. count_ has no row and is not a place to look up.
const PlaceRow& row(Place place) { return placeRows[static_cast<std::size_t>(place)]; }

}  // namespace

std::string_view name(Place place) { return placeNames.name(place); }
std::optional<Place> place(std::string_view raw) { return placeNames.parse(raw); }

// Durer Oded returns its English row whatever the language. Every other place picks its English or
// Korean title.
std::string title(Place place) {
    // The product's own name is not translated.
    if (place == Place::spaceLens) return std::string(row(place).english);
    return T(row(place).english, row(place).korean);
}

std::string_view icon(Place place) { return row(place).icon; }

std::string_view name(AppSection section) { return sectionNames.name(section); }
std::optional<AppSection> appSection(std::string_view raw) { return sectionNames.parse(raw); }

std::string title(AppSection section) {
    // The same direct indexing as row(), relying on the sectionTitles check above.
    const SectionTitle& row = sectionTitles[static_cast<std::size_t>(section)];
    return T(row.english, row.korean);
}
