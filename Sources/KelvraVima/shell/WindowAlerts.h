#pragma once

#include <memory>
#include <vector>

#include "model/Alerts.h"

class QAbstractButton;
class QMessageBox;

// The model's questions as modal message boxes of the application.
class WindowAlerts final : public Alerts {
public:
    std::size_t ask(const Alert& alert) override;

    // The box that asks `alert`, its buttons in the alert's order in
    // `buttons`; the first is the default.
    static std::unique_ptr<QMessageBox> box(const Alert& alert, std::vector<QAbstractButton*>& buttons);
};
