#pragma once

#include <QLineF>
#include <QVector>

// The DPI scale of the line editor, without the widget: its tick values, its geometry for a
// widget size, and the mapping between a DPI value and an x position. The middle segment spans
// the middle values (left end to 0.65 of the scale), the upper segment the upper values (to the
// right end).
class DpiAxis
{
public:
    DpiAxis();

    // Middle values become `midValues`; upper values step, 2 step, ... up to `maxValue` with step
    // = maxValue / 10. Refused (false, the axis unchanged) for a maximum under 10, fewer than two
    // middle values, middle values that do not ascend strictly or lie outside 0 to 65535, or a last
    // middle value that is not below the maximum: such an axis has no scale to map.
    bool setAxis(int maxValue, const QVector<int> &midValues);

    const QVector<ushort> &middleValues() const { return m_middle; }
    const QVector<ushort> &upperValues() const { return m_upper; }
    int firstValue() const { return m_middle.first(); }
    int lastValue() const { return m_upper.isEmpty() ? m_middle.last() : m_upper.last(); }

    // A level's value is a multiple of this: the mouse keeps a level in units of 50 and reports it
    // in units of 100, so only such a value reads back as it was written.
    static constexpr int LevelStep = 100;
    // The lowest and highest values a level can take on this scale (the first and last multiples
    // of LevelStep within it).
    int lowestLevel() const;
    int highestLevel() const;

    // The geometry for a widget of width w and height h.
    void layout(int w, int h);
    int left() const { return m_left; }
    int right() const { return m_right; }
    int middleEnd() const { return m_middleEnd; }
    float middleLength() const { return m_middleLength; }
    float upperLength() const { return m_upperLength; }
    float middleStep() const { return m_middleStep; }
    float upperStep() const { return m_upperStep; }
    float pointRow() const { return m_pointRow; }
    int row() const { return m_row; }
    QLineF middleSegment() const;
    QLineF upperSegment() const;

    // The x of a value: the left end at or below the first middle value, the right end at or above
    // the last upper value, linear on each segment in between (truncated).
    int valueToX(int value) const;
    // The level value at `x`: the level value whose x is `x` (the roundest one when a pixel stands
    // for several: a multiple of 1000, else of 500, else the lowest), else the level value whose x
    // is nearest (the lower one on a tie); the lowest level at or left of the left end, the
    // highest at or right of the right end.
    int xToValue(int x) const;

private:
    QVector<ushort> m_middle;
    QVector<ushort> m_upper;
    int m_left = 100;
    int m_right = 1024;
    int m_middleEnd = 100;
    int m_row = 0;
    float m_middleLength = 0;
    float m_upperLength = 0;
    float m_middleStep = 0;
    float m_upperStep = 0;
    float m_pointRow = 0;
};
