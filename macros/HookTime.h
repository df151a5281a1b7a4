#pragma once

#include <QtGlobal>

// The milliseconds from one hook time stamp to a later one. The window system's clock is 32 bits
// wide and wraps around (every 49.7 days), which the unsigned difference rides over. A stamp
// earlier than the one before it (events handed over out of order) would come out as a pause of
// weeks, which the recorder would turn into the longest delay a step can hold: it counts as none.
inline quint32 hookInterval(quint32 earlier, quint32 later)
{
    const quint32 difference = later - earlier;
    return difference > 0x7FFFFFFFu ? 0u : difference;
}
