#pragma once

#include <QtGlobal>
#include <functional>

class QObject;

// The one clock through which every fixed delay of the hub goes: the waits that keep processing
// events, the sleeps and read time-outs of the report threads, and the single-shot timers after which
// a flow goes on. Tests scale it so that a road with seconds of waits runs in milliseconds while its
// order stays the same. Animation and frame timers do not use it: they change no order.
namespace Clock {

// 1.0 is real time; 0.02 makes a second last 20 ms; 0 makes every delay end at once.
void setScale(double scale);
double scale();

// How long `ms` of the hub's time lasts in real time, in microseconds (0 for ms <= 0).
qint64 scaledUs(int ms);
// The same in whole milliseconds, rounded up so that a positive delay never becomes 0 while the
// scale is positive.
int scaledMs(int ms);

// Blocks the calling thread for `ms` of the hub's time.
void sleep(int ms);

// Runs `f` once on `context`'s thread after `ms` of the hub's time (dropped if `context` dies).
void singleShot(int ms, const QObject *context, std::function<void()> f);

} // namespace Clock
