#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <vector>

// A modal question to the user; the windows show it, tests script it.
struct Alert {
    std::string message;
    std::string information;
    // The first is the default button.
    std::vector<std::string> buttons;
    bool operator==(const Alert&) const = default;
};

class Alerts {
public:
    virtual ~Alerts() = default;
    // The index of the button the user chose.
    virtual std::size_t ask(const Alert& alert) = 0;

    // Until a window can ask, every question takes its default button.
    static std::shared_ptr<Alerts> defaultButton();
    // Asks through `inner`, telling `waiting` true before each question and
    // false once it is answered.
    static std::shared_ptr<Alerts> watched(std::shared_ptr<Alerts> inner, std::function<void(bool)> waiting);
};
