/*
 * Puts the editor's points in level order, builds the records written to the mouse, and maps a
 * mouse's current level back to a point index. records walks reorder's result, so a write always
 * lists the levels by value.
 */
#include "DpiLevels.h"

#include <algorithm>

namespace DpiLevels {

const QVector<QColor> &levelColours()
{
    static const QVector<QColor> colours{QColor(225, 255, 0), QColor(255, 255, 255), QColor(255, 153, 0),
                                         QColor(255, 2, 147), QColor(141, 64, 255)};
    return colours;
}

const QVector<ushort> &defaultValues()
{
    static const QVector<ushort> values{400, 800, 1600, 3200, 6400};
    return values;
}

QVector<int> reorder(const QVector<Point> &points)
{
    QVector<int> active;
    QVector<int> inactive;
    for (int i = 0; i < points.size(); ++i)
        (points.at(i).active ? active : inactive).append(i);
    std::stable_sort(active.begin(), active.end(),
                     [&](int a, int b) { return points.at(a).value < points.at(b).value; });
    return active + inactive;
}

QVector<DpiLevelRecord> records(const QVector<Point> &points, int currentIndex, int *currentLevel)
{
    QVector<DpiLevelRecord> out;
    int level = 0;
    for (int i : reorder(points)) {
        // The active points come first in reorder's result, so the first inactive one ends the
        // list.
        if (!points.at(i).active || out.size() == MaxLevels)
            break;
        DpiLevelRecord r;
        r.X = r.Y = points.at(i).value;
        const QColor c = levelColours().value(out.size(), levelColours().last());
        r.R = c.red();
        r.G = c.green();
        r.B = c.blue();
        out.append(r);
        if (i == currentIndex)
            level = out.size();
    }
    if (currentLevel)
        *currentLevel = out.isEmpty() ? 0 : (level > 0 ? level : 1);
    return out;
}

int currentPointFor(int currentLevel, int count)
{
    if (currentLevel < 1 || currentLevel > count)
        return 0;
    // Level 3 of 5 selects point 2.
    return currentLevel - 1;
}

} // namespace DpiLevels
