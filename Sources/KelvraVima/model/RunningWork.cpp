/*
 * Keeps the operations under way in a list of kind and stop flag, shared between RunningWork and
 * every Operation it hands out. An Operation holds only a weak reference to that list and takes
 * its own entry out when destroyed. newest searches the list from its end, and takeOver raises and
 * removes the flags of one kind before starting a new operation.
 */
#include "model/RunningWork.h"

#include <algorithm>

struct RunningWork::Operation::Entries {
    struct Entry {
        Kind kind;
        std::shared_ptr<StopFlag> flag;
    };
    // Oldest first.
    std::vector<Entry> list;
};

namespace {

bool among(RunningWork::Kind kind, std::initializer_list<RunningWork::Kind> kinds) {
    return std::find(kinds.begin(), kinds.end(), kind) != kinds.end();
}

}  // namespace

RunningWork::Operation::~Operation() {
    const std::shared_ptr<Entries> entries = entries_.lock();
    // Nothing to remove when RunningWork is gone, or when this Operation has been moved from and
    // its flag left null.
    if (!entries || !flag_) return;
    std::erase_if(entries->list, [&](const Entries::Entry& entry) { return entry.flag == flag_; });
}

RunningWork::RunningWork() : entries_(std::make_shared<Operation::Entries>()) {}

RunningWork::Operation RunningWork::start(Kind kind) {
    auto flag = std::make_shared<StopFlag>();
    entries_->list.push_back({kind, flag});
    return Operation(entries_, std::move(flag));
}

std::shared_ptr<StopFlag> RunningWork::newest(std::initializer_list<Kind> kinds) const {
    // Walks from the end, where start appends, so the first match is the newest.
    for (auto entry = entries_->list.rbegin(); entry != entries_->list.rend(); ++entry)
        if (among(entry->kind, kinds)) return entry->flag;
    return nullptr;
}

RunningWork::Operation RunningWork::takeOver(Kind kind) {
    // The displaced operations keep their raised flags through their own Operation, while their
    // entries leave the list here.
    std::erase_if(entries_->list, [&](const Operation::Entries::Entry& entry) {
        if (entry.kind != kind) return false;
        entry.flag->stop();
        return true;
    });
    return start(kind);
}

void RunningWork::stopAll() {
    // Raises flags but leaves every entry in place. Entries go only when their Operation ends or a
    // takeOver replaces them.
    for (const auto& entry : entries_->list) entry.flag->stop();
}
