#pragma once

#include "model/Alerts.h"

// The model's questions as modal message boxes of the application.
class WindowAlerts final : public Alerts {
public:
    std::size_t ask(const Alert& alert) override;
};
