/*
 * Scales every delay by one process-wide factor held atomically; a negative factor is stored as 0,
 * which turns delays off.
 */
#include "Clock.h"

#include <QThread>
#include <QTimer>

#include <atomic>
#include <cmath>

namespace {
std::atomic<double> g_scale{1.0};
}

namespace Clock {

void setScale(double scale)
{
    g_scale.store(scale < 0 ? 0.0 : scale);
}

double scale()
{
    return g_scale.load();
}

qint64 scaledUs(int ms)
{
    if (ms <= 0)
        return 0;
    // For example, 10 ms at scale 0.5 gives 5000 µs.
    return qint64(std::llround(double(ms) * 1000.0 * g_scale.load()));
}

int scaledMs(int ms)
{
    const qint64 us = scaledUs(ms);
    if (us <= 0)
        return 0;
    // Rounds up, so 1500 µs becomes 2 ms and a nonzero scaled delay never becomes 0 ms.
    return int((us + 999) / 1000);
}

void sleep(int ms)
{
    const qint64 us = scaledUs(ms);
    if (us > 0)
        QThread::usleep(quint64(us));
}

void singleShot(int ms, const QObject *context, std::function<void()> f)
{
    QTimer::singleShot(scaledMs(ms), Qt::PreciseTimer, context, std::move(f));
}

} // namespace Clock
