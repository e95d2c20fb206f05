#pragma once

#include <chrono>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "apps/AppInfo.h"
#include "apps/UpdateRecord.h"
#include "foundation/CleanItem.h"
#include "model/Place.h"

// The decisions of the Applications screen, apart from the view: which face
// it shows, which applications a section lists and in what order, and the
// sentences of its rows and panes.
namespace AppsRules {

enum class Face { intro, loading, empty, items, browser };
std::string_view name(Face face);

// `listed`: a listing has ended, so no applications means none were found,
// and the item sections stay within reach.
Face face(const std::vector<AppInfo>& apps, bool loading, bool listed, AppSection section);
// The four sections shown as a pane of items instead of the application list.
bool itemSection(AppSection section);

// Whether the application carries its developer's signature. Asked once per
// application of a listing: it reads the disk.
using SignatureProbe = std::function<bool(const AppInfo&)>;
// A "Contents/_CodeSignature" inside the bundle.
bool hasSignature(const AppInfo& app);

struct ListQuery {
    AppSection section = AppSection::uninstaller;
    std::string query;
    bool largest = false;
    std::chrono::system_clock::time_point now;
};
// The rows of the application list, in order. Every sort is stable and
// compares text by code point, so upper case sorts before lower case.
std::vector<AppInfo> list(const std::vector<AppInfo>& apps, const ListQuery& query, const SignatureProbe& signedApp);

std::string subtitle(const AppInfo& app, AppSection section);
// Shown in place of the rows when the list is empty.
std::string emptySentence(AppSection section);

// The tag of an item row: in the item pane its group first.
std::string detailTag(const CleanItem& item);
std::string paneTag(const CleanItem& item);

std::string updatesHeader(std::size_t count);
// The up-to-date sentence shows only once a check has ended with nothing.
bool upToDate(const std::vector<AppUpdate>& updates, bool checking);

struct PaneText {
    std::string heading;
    std::string explanation;
};
// The heading and explanation of the leftovers, installers and audio panes.
PaneText paneText(AppSection section);

}  // namespace AppsRules
