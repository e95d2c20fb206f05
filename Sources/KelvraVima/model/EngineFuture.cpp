/*
 * Creates the engine's worker pool on its first call and returns that same pool every time.
 */
#include "model/EngineFuture.h"

#include <algorithm>

QThreadPool& engineWorkers() {
    static QThreadPool* const pool = [] {
        auto* made = new QThreadPool;
        made->setMaxThreadCount(std::max(4, QThread::idealThreadCount()));
        return made;
    }();
    return *pool;
}
