#include "model/Alerts.h"

namespace {
class DefaultButton final : public Alerts {
public:
    std::size_t ask(const Alert&) override { return 0; }
};
}  // namespace

std::shared_ptr<Alerts> Alerts::defaultButton() { return std::make_shared<DefaultButton>(); }
