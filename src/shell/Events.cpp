/*
 * Keeps window events flowing while the program waits. The one-argument WaitSeconds passes the
 * wall clock and a pump of PumpEvents plus a 10 ms sleep to the general loop, which polls until
 * enough time has passed.
 */
#include "Events.h"

#include <QCoreApplication>
#include <QThread>
#include <QTime>

namespace storemill::shell {

void PumpEvents() {
    QCoreApplication* app = QCoreApplication::instance();
    // Events are processed only on the thread that owns the application object.
    if (app && QThread::currentThread() == app->thread())
        QCoreApplication::processEvents();
}

void WaitSeconds(double seconds, const std::function<double()>& secondsOfDay, const std::function<void()>& pump) {
    const double start = secondsOfDay();
    for (;;) {
        pump();
        double now = secondsOfDay();
        // Midnight wrap: a start of 86399.5 and a reading of 0.5 give 86400.5, one second elapsed.
        if (now < start)
            now += 86400.0;
        // A wait of zero or less still pumps once before returning.
        if (now >= start + seconds)
            return;
    }
}

void WaitSeconds(double seconds) {
    WaitSeconds(
        seconds, [] { return QTime::currentTime().msecsSinceStartOfDay() / 1000.0; },
        [] {
            PumpEvents();
            QThread::msleep(10); // do not spin a core while waiting
        });
}

} // namespace storemill::shell
