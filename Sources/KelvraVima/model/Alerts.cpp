#include "model/Alerts.h"

namespace {
class DefaultButton final : public Alerts {
public:
    std::size_t ask(const Alert&) override { return 0; }
};

class Watched final : public Alerts {
public:
    Watched(std::shared_ptr<Alerts> inner, std::function<void(bool)> waiting)
        : inner_(std::move(inner)), waiting_(std::move(waiting)) {}
    std::size_t ask(const Alert& alert) override {
        // A question asked while another waits (from the event loop of the
        // first) leaves the waiting told until the first is answered.
        if (open_++ == 0) waiting_(true);
        const std::size_t answer = inner_->ask(alert);
        if (--open_ == 0) waiting_(false);
        return answer;
    }

private:
    std::shared_ptr<Alerts> inner_;
    std::function<void(bool)> waiting_;
    int open_ = 0;
};
}  // namespace

std::shared_ptr<Alerts> Alerts::defaultButton() { return std::make_shared<DefaultButton>(); }

std::shared_ptr<Alerts> Alerts::watched(std::shared_ptr<Alerts> inner, std::function<void(bool)> waiting) {
    return std::make_shared<Watched>(std::move(inner), std::move(waiting));
}
