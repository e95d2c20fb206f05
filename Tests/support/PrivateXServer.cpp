/*
 * Starts Xvfb through /bin/sh on a thread of its own and polls the file into which Xvfb writes its
 * display number; raising the shared stop flag and joining the thread ends it.
 */
#include "support/PrivateXServer.h"

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "base/Shell.h"
#include "base/StopFlag.h"

namespace {

constexpr const char* kXvfb = "/usr/bin/Xvfb";

}  // namespace

PrivateXServer::PrivateXServer() : folder_("xserver"), stop_(std::make_shared<StopFlag>()) {
    if (!std::filesystem::exists(kXvfb)) return;
    const std::filesystem::path number = folder_.path() / "display";
    // The server picks a free display and writes its number once it takes
    // clients, and only listens on its local socket.
    running_ = std::thread([this, number] {
        (void)Shell::exec("/bin/sh",
                          {"-c", "exec \"$0\" -displayfd 3 -nolisten tcp -screen 0 1024x768x24 3>\"$1\"", kXvfb,
                           number.string()},
                          3600, stop_);
        ended_ = true;
    });
    // Ends with name_ empty when the thread ends first, as when Xvfb does not start; a trailing
    // newline marks a complete number, so "5\n" gives ":5".
    while (!ended_) {
        std::ifstream in(number);
        std::stringstream text;
        text << in.rdbuf();
        if (text.str().ends_with('\n')) {
            name_ = ":" + text.str().substr(0, text.str().size() - 1);
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

PrivateXServer::~PrivateXServer() { end(); }

void PrivateXServer::end() {
    stop_->stop();
    if (running_.joinable()) running_.join();
}
