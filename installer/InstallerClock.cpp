/*
 * Scales the installer's fixed waits by one shared factor, held atomically so any thread may read
 * or set it, and waits on a local event loop that a single-shot timer ends.
 */
#include "InstallerClock.h"

#include <QEventLoop>
#include <QTimer>

#include <atomic>
#include <cmath>

namespace InstallerClock {

static std::atomic<double> g_scale{1.0};

void setScale(double scale)
{
    g_scale = scale < 0 ? 0 : scale;
}

double scale()
{
    return g_scale;
}

int scaledMs(int ms)
{
    if (ms <= 0)
        return 0;
    // At scale 0.01, 150 ms becomes ceil(1.5) = 2 and 30 ms becomes 1; at scale 0, every wait
    // becomes 0.
    const double scaled = std::ceil(ms * g_scale.load());
    if (scaled < 1)
        return g_scale.load() > 0 ? 1 : 0;
    return static_cast<int>(scaled);
}

void waitWithEvents(int ms)
{
    const int real = scaledMs(ms);
    QEventLoop loop;
    QTimer timer;
    timer.setSingleShot(true);
    timer.setTimerType(Qt::PreciseTimer);
    QObject::connect(&timer, &QTimer::timeout, &loop, &QEventLoop::quit);
    timer.start(real);
    loop.exec();
}

} // namespace InstallerClock
