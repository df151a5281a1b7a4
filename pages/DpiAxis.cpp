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
    const int step = maxValue / 10;
    int last = 0;
    while (last < maxValue) {
        last += step;
        upper.append(ushort(qMin(last, 0xFFFF)));
    }
    m_middle = middle;
    m_upper = upper;
    return true;
}

void DpiAxis::layout(int w, int h)
{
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
        const int x = int(float(m_left) + float(v) * m_middleLength / float(mN));
        return qMax(x, m_left);
    }
    return int(float(m_middleEnd) + float(v - mN) * m_upperLength / float(uN - mN));
}

int DpiAxis::xToValue(int x) const
{
    const int m1 = m_middle.first();
    const int uN = lastValue();
    if (x <= m_left)
        return m1;
    if (x >= m_right)
        return uN;
    // valueToX never falls as the value grows: find the values whose x is this one.
    const auto firstAtOrRightOf = [&](int target) {
        int lo = m1, hi = uN;
        while (lo < hi) {
            const int mid = lo + (hi - lo) / 2;
            if (valueToX(mid) >= target)
                hi = mid;
            else
                lo = mid + 1;
        }
        return lo;
    };
    const int first = firstAtOrRightOf(x);
    if (valueToX(first) != x)
        return first;
    const int last = firstAtOrRightOf(x + 1) - 1;
    for (int unit : {100, 50, 10}) {
        const int candidate = (first + unit - 1) / unit * unit;
        if (candidate <= last)
            return candidate;
    }
    return first + (last - first) / 2;
}
