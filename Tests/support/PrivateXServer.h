#pragma once

#include <atomic>
#include <memory>
#include <string>
#include <thread>

#include "fixtures/ScratchFolder.h"

class StopFlag;

// A real X server of the test's own, an Xvfb on a display number no one
// else uses, from the moment it takes clients until the value goes.
class PrivateXServer {
public:
    PrivateXServer();
    PrivateXServer(const PrivateXServer&) = delete;
    PrivateXServer& operator=(const PrivateXServer&) = delete;
    ~PrivateXServer();

    // False when this machine has no Xvfb or it did not start.
    explicit operator bool() const { return !name_.empty(); }
    // For DISPLAY: ":<number>".
    const std::string& name() const { return name_; }

    // Ends the server now, as when it dies: every client's connection breaks.
    void end();

private:
    ScratchFolder folder_;
    std::shared_ptr<StopFlag> stop_;
    std::atomic<bool> ended_{false};
    std::thread running_;
    std::string name_;
};
