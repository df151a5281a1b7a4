/*
 * Holds the DPI scale's tick values and, once layout() has run for a widget size, its pixel
 * geometry, and maps values to x positions and back. valueToX and xToValue read that geometry, so
 * layout must run before them. xToValue searches through valueToX, so both share one truncated
 * mapping.
 */
#include "DpiAxis.h"

#include <QtGlobal>

DpiAxis::DpiAxis()
{
    m_middle = {100, 1000, 2000, 3000, 4000};
    for (int v = 5080; v <= 25600; v += 1080)
        m_upper.append(ushort(v));
}

bool DpiAxis::setAxis(int maxValue, const QVector<int> &midValues)
{
    if (maxValue < 10 || maxValue > 0xFFFF || midValues.size() < 2)
        return false;
    for (int i = 0; i < midValues.size(); ++i) {
        if (midValues.at(i) < 0 || midValues.at(i) > 0xFFFF)
            return false;
        if (i > 0 && midValues.at(i) <= midValues.at(i - 1))
            return false;
    }
    if (midValues.last() >= maxValue)
        return false;
    QVector<ushort> middle;
    for (int v : midValues)
        middle.append(ushort(v));
    QVector<ushort> upper;
    // maxValue is at least 10 here, so step is at least 1 and the loop ends; maxValue 26000 gives
    // 2600, 5200, ..., 26000.
    const int step = maxValue / 10;
    int last = 0;
    while (last < maxValue) {
        last += step;
        upper.append(ushort(qMin(last, 0xFFFF)));
    }
    // Assigned only after every check has passed, so a refused axis stays whole.
    m_middle = middle;
    m_upper = upper;
    return true;
}

void DpiAxis::layout(int w, int h)
{
    // For w = 1000: left 100, right 800, middleEnd 520, so the middle segment spans 420 px and the
    // upper one 280 px.
    m_left = int(float(0.1 * w));
    m_row = int(float(0.6 * h));
    m_middleEnd = int(float(0.8 * w) * 0.65f);
    m_right = int(float(0.8 * w));
    m_middleLength = float(m_middleEnd - m_left);
    m_upperLength = float(m_right - m_middleEnd);
    m_middleStep = m_middle.size() > 1 ? m_middleLength / float(m_middle.size() - 1) : 0;
    m_upperStep = m_upper.size() > 1 ? m_upperLength / float(m_upper.size() - 1) : 0;
    m_pointRow = float(0.6 * h) - 11;
}

QLineF DpiAxis::middleSegment() const
{
    return QLineF(m_left, m_row, m_middleEnd, m_row);
}

QLineF DpiAxis::upperSegment() const
{
    return QLineF(m_middleEnd, m_row, m_right, m_row);
}

int DpiAxis::valueToX(int v) const
{
    const int m1 = m_middle.first();
    const int mN = m_middle.last();
    const int uN = lastValue();
    if (v <= m1)
        return m_left;
    if (v >= uN)
        return m_right;
    if (v <= mN) {
        // Measured from value 0, not from the first tick: with the default ticks at w = 1000, 2000
        // gives 100 + 2000 * 420 / 4000 = 310.
        const int x = int(float(m_left) + float(v) * m_middleLength / float(mN));
        return qMax(x, m_left);
    }
    // With the default ticks at w = 1000, 6160 gives 520 + 2160 * 280 / 21600 = 548.
    return int(float(m_middleEnd) + float(v - mN) * m_upperLength / float(uN - mN));
}

int DpiAxis::lowestLevel() const
{
    // 150 rounds up to 200; highestLevel rounds down instead.
    return (firstValue() + LevelStep - 1) / LevelStep * LevelStep;
}

int DpiAxis::highestLevel() const
{
    return lastValue() / LevelStep * LevelStep;
}

int DpiAxis::xToValue(int x) const
{
    const int lo = lowestLevel() / LevelStep;
    const int hi = highestLevel() / LevelStep;
    // A scale with no multiple of the step on it: its first value.
    if (lo > hi)
        return firstValue();
    if (x <= m_left)
        return lo * LevelStep;
    if (x >= m_right)
        return hi * LevelStep;
    // valueToX never falls as the value grows: the first level (in steps) at or right of `target`.
    const auto firstAtOrRightOf = [&](int target) {
        int a = lo, b = hi + 1;
        while (a < b) {
            const int mid = a + (b - a) / 2;
            if (valueToX(mid * LevelStep) >= target)
                b = mid;
            else
                a = mid + 1;
        }
        return a;
    };
    const int first = firstAtOrRightOf(x);
    if (first <= hi && valueToX(first * LevelStep) == x) {
        // For a pixel holding levels 57 to 59, neither multiple (60) fits, so 5700 is returned;
        // levels 48 to 50 give 5000.
        const int last = firstAtOrRightOf(x + 1) - 1;
        for (int unit : {10, 5}) {
            const int candidate = (first + unit - 1) / unit * unit;
            if (candidate <= last)
                return candidate * LevelStep;
        }
        return first * LevelStep;
    }
    // No level value at this pixel: the nearest one, left or right of it.
    if (first > hi)
        return hi * LevelStep;
    if (first == lo)
        return lo * LevelStep;
    const int below = first - 1;
    // A tie in pixels goes to the lower level.
    const bool takeBelow = x - valueToX(below * LevelStep) <= valueToX(first * LevelStep) - x;
    return (takeBelow ? below : first) * LevelStep;
}
