#pragma once

#include <functional>

#include <QEventLoop>
#include <QTimer>

#include "model/AppModel.h"

// Runs the event loop until `done` holds after a change of the model's
// Smart Vima stage; the timer only guards against hanging.
inline bool waitForSmart(AppModel& model, const std::function<bool()>& done) {
    if (done()) return true;
    QEventLoop loop;
    QObject::connect(&model, &AppModel::smartChanged, &loop, [&] {
        if (done()) loop.quit();
    });
    QTimer::singleShot(20000, &loop, &QEventLoop::quit);
    loop.exec();
    return done();
}

// Runs the event loop until `done` holds after a change told by `changed`;
// the timer only guards against hanging.
template <typename Signal>
bool waitForModel(AppModel& model, Signal changed, const std::function<bool()>& done) {
    if (done()) return true;
    QEventLoop loop;
    QObject::connect(&model, changed, &loop, [&] {
        if (done()) loop.quit();
    });
    QTimer::singleShot(20000, &loop, &QEventLoop::quit);
    loop.exec();
    return done();
}
