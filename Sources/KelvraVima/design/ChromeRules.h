#pragma once

#include <optional>
#include <set>
#include <string>
#include <vector>

#include "model/Place.h"

// The rules of the window's frame: the seasonal overlay, the sidebar's rail,
// the intro page, the main button and the announcements pill.

// Whether the snow falls on a day of the user's calendar (month 1 to 12):
// from 15 December to 5 January, or on any day when started with --season;
// never with the "themes" setting off.
bool seasonActive(int month, int day, bool themes, bool seasonArgument);

// One falling dot of the seasonal overlay at `t` seconds on a canvas of
// `width` by `height`: the top-left corner of its square and its side.
struct SeasonDot {
    double x = 0;
    double y = 0;
    double side = 0;
};
inline constexpr int kSeasonDots = 70;
SeasonDot seasonDot(int index, double t, double width, double height);

// The sidebar is a narrow rail while Smart Vima is past its intro.
bool sidebarRail(Place place, const SmartStage& smart);

// How far down the intro page's text column starts: four rows and more move
// it up so that the column stays clear of the main button.
double introColumnTop(int rows);

// The main button's look in one state.
struct RoundButtonLook {
    enum class Indicator { none, arc, spinner };
    double scale = 1;
    double shadowOpacity = 0.25;
    bool hoverFill = false;
    double opacity = 1;
    Indicator indicator = Indicator::none;
    bool operator==(const RoundButtonLook&) const = default;
};
RoundButtonLook roundButtonLook(bool over, bool breathe, bool enabled, bool busy, bool hasProgress, bool reduceMotion);

// The announcement the pill features: the first unread one, else the first;
// nothing without announcements.
std::optional<std::size_t> featuredAnnouncement(const std::vector<std::string>& ids, const std::set<std::string>& read);
bool anyUnread(const std::vector<std::string>& ids, const std::set<std::string>& read);
