/*
 * Writes a launchd property list at a path relative to the fake home: the label, one program
 * argument and RunAtLoad true, so a login item exists on disk for a test.
 */
#pragma once

#include <string>
#include <string_view>

#include "fixtures/FakeHome.h"

// A launchd property list that starts `program` at login.
inline void launchAgent(FakeHome& mac, std::string_view relative, const std::string& label,
                        const std::string& program) {
    mac.text(relative,
             "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
             "<plist version=\"1.0\"><dict><key>Label</key><string>" +
                 label + "</string><key>ProgramArguments</key><array><string>" + program +
                 "</string></array><key>RunAtLoad</key><true/></dict></plist>\n");
}
