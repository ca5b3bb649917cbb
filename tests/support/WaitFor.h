#pragma once
// Runs the event loop until a condition holds or the time runs out; for gui
// tests that wait on a worker (a reconstruction, a volume, a velocity search).
#include <QCoreApplication>
#include <QElapsedTimer>
#include <functional>

namespace calderix::test {

inline bool WaitFor(const std::function<bool()>& done, int timeoutMs = 60000) {
    QElapsedTimer t;
    t.start();
    while (!done()) {
        if (t.elapsed() > timeoutMs) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return true;
}

}  // namespace calderix::test
