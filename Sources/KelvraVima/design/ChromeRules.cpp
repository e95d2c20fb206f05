/*
 * Pure functions behind the window frame's look: when the seasonal overlay shows and where its
 * dots fall, when the sidebar narrows to a rail, where the intro column starts, how the main
 * button looks, and which announcement the pill features.
 */
#include "design/ChromeRules.h"

#include <cmath>

bool seasonActive(int month, int day, bool themes, bool seasonArgument) {
    if (!themes) return false;
    if (month == 12 && day >= 15) return true;
    if (month == 1 && day <= 5) return true;
    return seasonArgument;
}

SeasonDot seasonDot(int index, double t, double width, double height) {
    // Each dot falls at its own speed, from 14 to 32 by its index modulo 7, and takes a horizontal
    // offset from the fractional part of its phase.
    const double speed = 14 + 3 * (index % 7);
    const double phase = 97.13 * index;
    const double fraction = phase - std::floor(phase);
    SeasonDot dot;
    // fmod keeps the sign of the dividend, as the sway to the left needs.
    dot.x = width > 0 ? std::fmod((index / double(kSeasonDots) + fraction) * width + 12 * std::sin(0.5 * t + phase), width) : 0;
    // The fall wraps over height + 10, and the shift of -5 makes y run from -5 to height + 5, so a
    // dot leaves and re-enters just off the canvas.
    dot.y = std::fmod(speed * t + 13 * phase, height + 10) - 5;
    // The side is 1.2, 2.2 or 3.2.
    dot.side = (index % 3) + 1.2;
    return dot;
}

bool sidebarRail(Place place, const SmartStage& smart) {
    return place == Place::overview && smart.kind != SmartStage::Kind::intro;
}

double introColumnTop(int rows) { return rows >= 4 ? 170 : 190; }

RoundButtonLook roundButtonLook(bool over, bool breathe, bool enabled, bool busy, bool hasProgress, bool reduceMotion) {
    RoundButtonLook look;
    // Reduce Motion never lets the pulse start; a stale phase is ignored too.
    const bool breathing = breathe && !reduceMotion;
    // Hover stops the breathing scale but shows the strongest shadow: over and breathing gives
    // scale 1 and shadow 0.45.
    look.scale = breathing && !over ? 1.025 : 1;
    look.shadowOpacity = over ? 0.45 : breathing ? 0.35 : 0.25;
    look.hoverFill = over;
    look.opacity = enabled ? 1 : 0.5;
    // A known progress shows the arc even under Reduce Motion; only the spinner is dropped there.
    if (hasProgress)
        look.indicator = RoundButtonLook::Indicator::arc;
    else if (busy && !reduceMotion)
        look.indicator = RoundButtonLook::Indicator::spinner;
    return look;
}

std::optional<std::size_t> featuredAnnouncement(const std::vector<std::string>& ids, const std::set<std::string>& read) {
    if (ids.empty()) return std::nullopt;
    for (std::size_t i = 0; i < ids.size(); ++i)
        if (!read.contains(ids[i])) return i;
    // Once every announcement is read, the first is featured again.
    return 0;
}

bool anyUnread(const std::vector<std::string>& ids, const std::set<std::string>& read) {
    for (const auto& id : ids)
        if (!read.contains(id)) return true;
    return false;
}
