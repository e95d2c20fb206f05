#pragma once

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <vector>

#include "base/StopFlag.h"

// The model's work under way that a stop reaches: each operation holds a flag
// of its own from its start to its end, so that a stop meant for one never
// reaches an operation started after it, and stopping everything reaches
// every operation, including one that another started beside it displaced
// as the newest.
class RunningWork {
public:
    enum class Kind {
        checkup,   // the Protection checkup
        scan,      // the cleanup, clutter, startup-item and cloud scans
        spaceMap,  // the Durer Oded listing
    };

    // One operation under way: in the set for as long as this lives, and
    // never after the set is gone.
    class Operation {
    public:
        Operation(Operation&&) noexcept = default;
        Operation& operator=(Operation&&) noexcept = default;
        Operation(const Operation&) = delete;
        Operation& operator=(const Operation&) = delete;
        ~Operation();

        const std::shared_ptr<StopFlag>& flag() const { return flag_; }
        bool stopped() const { return flag_->stopped(); }

    private:
        friend class RunningWork;
        struct Entries;
        Operation(std::weak_ptr<Entries> entries, std::shared_ptr<StopFlag> flag)
            : entries_(std::move(entries)), flag_(std::move(flag)) {}
        std::weak_ptr<Entries> entries_;
        std::shared_ptr<StopFlag> flag_;
    };

    RunningWork();

    // Starts an operation of `kind` with a fresh flag; it is the newest of
    // its kind until another starts.
    Operation start(Kind kind);
    // Starts an operation of `kind` in place of those of its kind under way:
    // their flags are raised and they are no longer in the set, so that
    // none of them counts as the newest again.
    Operation takeOver(Kind kind);
    // The flag of the newest operation of one of `kinds` still under way.
    std::shared_ptr<StopFlag> newest(std::initializer_list<Kind> kinds) const;
    // Raises every flag under way.
    void stopAll();

private:
    std::shared_ptr<Operation::Entries> entries_;
};
