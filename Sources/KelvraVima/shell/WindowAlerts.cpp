/*
 * Shows the model's alerts as modal message boxes: box builds one with a button per title, and ask
 * runs it and returns the clicked button's index in the alert's order.
 */
#include "shell/WindowAlerts.h"

#include <QAbstractButton>
#include <QMessageBox>
#include <QPushButton>

std::unique_ptr<QMessageBox> WindowAlerts::box(const Alert& alert, std::vector<QAbstractButton*>& buttons) {
    auto box = std::make_unique<QMessageBox>();
    box->setText(QString::fromStdString(alert.message));
    box->setInformativeText(QString::fromStdString(alert.information));
    buttons.clear();
    for (const std::string& title : alert.buttons)
        buttons.push_back(box->addButton(QString::fromStdString(title), QMessageBox::ActionRole));
    // With no titles there is still one OK button, so front() below and the fallback index 0
    // always name a button.
    if (buttons.empty()) buttons.push_back(box->addButton(QMessageBox::Ok));
    box->setDefaultButton(qobject_cast<QPushButton*>(buttons.front()));
    return box;
}

std::size_t WindowAlerts::ask(const Alert& alert) {
    std::vector<QAbstractButton*> buttons;
    const std::unique_ptr<QMessageBox> asking = box(alert, buttons);
    asking->exec();
    for (std::size_t i = 0; i < buttons.size(); ++i)
        if (asking->clickedButton() == buttons[i]) return i;
    // Closed without a button (Escape with no cancel button): the default.
    return 0;
}
