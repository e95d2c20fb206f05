#pragma once

#include <QObject>

// Counts the emissions of one signal of `sender` while it lives.
class Emissions {
public:
    template <typename Sender, typename Signal>
    Emissions(Sender* sender, Signal signal) {
        connection_ = QObject::connect(sender, signal, [this] { ++count_; });
    }
    ~Emissions() { QObject::disconnect(connection_); }
    Emissions(const Emissions&) = delete;
    Emissions& operator=(const Emissions&) = delete;
    int count() const { return count_; }

private:
    QMetaObject::Connection connection_;
    int count_ = 0;
};
