// The parts of the mouse pages that need no widget: the DPI scale's mapping, the level order and
// what is written of the levels, the leader-line geometry, the button map and how a line is kept,
// and the mouse's macro reports as the simulated mouse takes them.
#include "TestSupport.h"

#include "device/files/ProductRecord.h"
#include "device/protocol/MouseProtocol.h"
#include "pages/DpiAxis.h"
#include "pages/DpiLevels.h"
#include "pages/LeaderLineGeometry.h"
#include "pages/MouseButtonMap.h"
#include "platform/sim/SimDevice.h"
#include "platform/sim/SimDeviceSetup.h"

#include <QSettings>
#include <QTemporaryDir>

#include <cstdlib>

using namespace MouseProtocol;

namespace {

// A macro stream of `payload` bytes: the header, then a table and buffers as the stream builder
// lays them out for `macros` macros of (nearly) equal size.
QByteArray stream(int payload, int macros = 1)
{
    // The eight header bytes come first; bytes 6 and 7 are then overwritten with the payload
    // length, low byte first, so a payload of 513 gives 0x01 then 0x02.
    QByteArray out = QByteArray::fromHex("0605000001000000");
    out[6] = char(payload & 0xFF);
    out[7] = char(payload >> 8);
    // The table takes four bytes per macro out of the payload and the buffers share the rest: 40
    // bytes for 2 macros leave 32.
    const int data = payload - 4 * macros;
    // Offsets count from the start of the payload, so the first buffer sits just past the table: 8
    // for two macros, then 8 + 16 = 24.
    int offset = 4 * macros;
    QByteArray table, buffers;
    for (int i = 0; i < macros; ++i) {
        // Every macro gets data / macros bytes and the last also takes the remainder: 4607 bytes
        // for 5 macros leave 4587 of data, four buffers of 917 and a last of 919.
        const int size = data / macros + (i == macros - 1 ? data % macros : 0);
        // Each table entry is the offset and then the size, both as 16-bit values low byte first.
        table.append(char(offset & 0xFF)).append(char(offset >> 8));
        table.append(char(size & 0xFF)).append(char(size >> 8));
        offset += size;
        for (int j = 0; j < size; ++j)
            buffers.append(char((i * 31 + j * 7 + 1) & 0xFF));
    }
    // Header, table and buffers come to 8 + 4 * macros + data, that is payload + 8 bytes, which
    // macroReports checks.
    return out + table + buffers;
}

// Sums every byte from index 2 on, wrapping at 256: the report id at 0 and the sum's own byte at 1
// stay out of it, so byte 1 of a built report must equal this value.
uchar sum(const QByteArray &r)
{
    uchar s = 0;
    for (int i = 2; i < r.size(); ++i)
        s = uchar(s + uchar(r.at(i)));
    return s;
}

} // namespace

// Each slot builds the objects it checks afresh or calls static functions, so no slot depends on
// what another left behind; rows come from the matching _data slot where there is one.
class TestMouseParts : public QObject
{
    Q_OBJECT

private slots:
    // The scale of the shipped mouse on a 1000 x 600 editor: left 100, middle end 520, right 800.
    void axisMapping_data()
    {
        QTest::addColumn<int>("value");
        QTest::addColumn<int>("x");
        // Values below the first middle value clamp to the left edge: 50 lands on 100 just as 100
        // does.
        QTest::newRow("below the first middle value") << 50 << 100;
        QTest::newRow("first middle value") << 100 << 100;
        // Seven middle values share the 420 pixels from 100 to 520, 70 per gap: 1000 is tick 1 at
        // 170, 3000 tick 3 at 310.
        QTest::newRow("1000 tick") << 1000 << 170;
        QTest::newRow("3000 tick") << 3000 << 310;
        QTest::newRow("last middle value") << 6000 << 520;
        // The upper part runs from 6000 at 520 to 26000 at 800, so 16000, halfway, falls at 660.
        QTest::newRow("upper segment") << 16000 << 660;
        QTest::newRow("last upper value") << 26000 << 800;
        QTest::newRow("above the scale") << 40000 << 800;
    }
    void axisMapping()
    {
        QFETCH(int, value);
        QFETCH(int, x);
        DpiAxis axis;
        QVERIFY(axis.setAxis(26000, {100, 1000, 2000, 3000, 4000, 5000, 6000}));
        axis.layout(1000, 600);
        QCOMPARE(axis.left(), 100);
        QCOMPARE(axis.middleEnd(), 520);
        QCOMPARE(axis.right(), 800);
        QCOMPARE(axis.valueToX(value), x);
        // Only values on the scale come back from their pixel; the clamped rows would read back as
        // an end value (50 as 100, 40000 as 26000).
        if (value >= 100 && value <= 26000)
            QCOMPARE(axis.xToValue(x), value);
    }

    // Every pixel of the scale gives a level value the mouse keeps as it is (a multiple of 100 on
    // the scale): the one at that pixel when there is one, else the nearest; the values never fall
    // as x grows; past the ends the lowest and highest. Every level value comes back from its own
    // pixel, and every middle tick gives its own value.
    void axisLevels_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("max");
        QTest::addColumn<QVector<int>>("mids");
        QTest::addColumn<int>("lowest");
        QTest::addColumn<int>("highest");
        const QVector<int> shipped{100, 1000, 2000, 3000, 4000, 5000, 6000};
        // With no setAxis the default scale is used, its levels running from 100 to 25600.
        QTest::newRow("default 1418") << 1418 << 0 << QVector<int>{} << 100 << 25600;
        QTest::newRow("shipped 1000") << 1000 << 26000 << shipped << 100 << 26000;
        QTest::newRow("shipped 680 (the window's own size)") << 680 << 26000 << shipped << 100 << 26000;
        QTest::newRow("shipped 400") << 400 << 26000 << shipped << 100 << 26000;
        // The lowest level rises from 150 to 200, and the highest, 13500, lies above the maximum
        // of 12345.
        QTest::newRow("ends off the step") << 900 << 12345 << QVector<int>{150, 1000, 3000} << 200 << 13500;
    }
    void axisLevels()
    {
        QFETCH(int, width);
        QFETCH(int, max);
        QFETCH(QVector<int>, mids);
        QFETCH(int, lowest);
        QFETCH(int, highest);
        DpiAxis axis;
        // A zero maximum marks a row that keeps the default scale.
        if (max)
            QVERIFY(axis.setAxis(max, mids));
        axis.layout(width, 700);
        QCOMPARE(axis.lowestLevel(), lowest);
        QCOMPARE(axis.highestLevel(), highest);
        int previous = 0;
        // Walks from 30 pixels left of the scale to 40 right of it, so the clamping at both ends
        // is covered along with every pixel between.
        for (int x = axis.left() - 30; x <= axis.right() + 40; ++x) {
            const int v = axis.xToValue(x);
            QVERIFY2(v % 100 == 0 && v >= lowest && v <= highest, qPrintable(QString::number(v)));
            // Values must never fall as x grows; previous starts at 0, below any level.
            QVERIFY(v >= previous);
            previous = v;
            if (x <= axis.left()) {
                QCOMPARE(v, lowest);
            } else if (x >= axis.right()) {
                QCOMPARE(v, highest);
            } else {
                // No level value lies nearer to this pixel.
                const int here = std::abs(axis.valueToX(v) - x);
                if (v > lowest)
                    QVERIFY(std::abs(axis.valueToX(v - 100) - x) >= here);
                if (v < highest)
                    QVERIFY(std::abs(axis.valueToX(v + 100) - x) >= here);
            }
        }
        // Compares pixels rather than values, so the check still holds where neighbouring levels
        // fall on one pixel of a narrow scale.
        for (int v = lowest; v <= highest; v += 100)
            QCOMPARE(axis.valueToX(axis.xToValue(axis.valueToX(v))), axis.valueToX(v));
        // Ticks are placed by index: on these scales the middle values are evenly spaced.
        if (mids.isEmpty() || mids.last() == 6000) {
            for (int i = 1; i < axis.middleValues().size(); ++i) {
                // The tick's pixel is left + i * middleStep, truncated: on the shipped 1000-pixel
                // scale tick 3 is 100 + 3 * 70 = 310, which must read back as 3000.
                const int tick = int(i * axis.middleStep() + axis.left());
                QCOMPARE(axis.xToValue(tick), int(axis.middleValues().at(i)));
            }
        }
    }

    void axisRefused_data()
    {
        QTest::addColumn<int>("max");
        QTest::addColumn<QVector<int>>("mids");
        // A maximum below 10 is refused even with ascending middle values.
        QTest::newRow("maximum under 10") << 9 << QVector<int>{1, 5};
        // At least two middle values are needed.
        QTest::newRow("one middle value") << 26000 << QVector<int>{100};
        QTest::newRow("no middle value") << 26000 << QVector<int>{};
        // Middle values must rise strictly: a fall and a repeat are both refused.
        QTest::newRow("not ascending") << 26000 << QVector<int>{100, 2000, 1000};
        QTest::newRow("equal values") << 26000 << QVector<int>{100, 100, 1000};
        // A last middle value equal to the maximum is refused.
        QTest::newRow("middle past the maximum") << 2000 << QVector<int>{100, 1000, 2000};
        QTest::newRow("negative") << 26000 << QVector<int>{-100, 1000};
    }
    void axisRefused()
    {
        QFETCH(int, max);
        QFETCH(QVector<int>, mids);
        DpiAxis axis;
        // A good axis is set first so each refused call can be seen to leave it as it was.
        QVERIFY(axis.setAxis(12800, {100, 800, 1600}));
        QVERIFY(!axis.setAxis(max, mids));
        // Middle values, upper values and maximum are still those of the first call.
        QCOMPARE(axis.middleValues(), (QVector<ushort>{100, 800, 1600}));
        QCOMPARE(axis.upperValues().size(), 10);
        QCOMPARE(axis.lastValue(), 12800);
    }

    void axisUpperValues()
    {
        DpiAxis axis;
        // A fresh axis holds the default: five middle values up to 4000 and twenty upper values
        // from 5080 to 25600.
        QCOMPARE(axis.middleValues(), (QVector<ushort>{100, 1000, 2000, 3000, 4000}));
        QCOMPARE(axis.upperValues().size(), 20);
        QCOMPARE(int(axis.upperValues().first()), 5080);
        QCOMPARE(axis.lastValue(), 25600);
        QVERIFY(axis.setAxis(25600, {100, 1000, 2000}));
        QVector<ushort> upper;
        // Maximum 25600 over middle values up to 2000 gives ten upper values, 2560 apart, the last
        // on the maximum.
        for (int v = 2560; v <= 25600; v += 2560)
            upper << ushort(v);
        QCOMPARE(axis.upperValues(), upper);
        // A maximum that is no multiple of its step ends one step past it.
        QVERIFY(axis.setAxis(25, {1, 5}));
        QCOMPARE(int(axis.upperValues().last()), 26);
    }

    void levelOrder_data()
    {
        QTest::addColumn<QVector<int>>("values");
        QTest::addColumn<QVector<bool>>("active");
        QTest::addColumn<QVector<int>>("order");
        QTest::newRow("sorted") << QVector<int>{400, 800, 1600, 3200, 6400}
                                << QVector<bool>{true, true, true, true, true} << QVector<int>{0, 1, 2, 3, 4};
        // Value 5000 at index 1 sorts after 1600 and 3200, so the order is 0, 2, 3, 1, 4.
        QTest::newRow("dragged past two") << QVector<int>{400, 5000, 1600, 3200, 6400}
                                          << QVector<bool>{true, true, true, true, true} << QVector<int>{0, 2, 3, 1, 4};
        // Active points come first in value order (index 2 at 100, then 0 and 4), then the
        // inactive ones in list order (1, 3).
        QTest::newRow("inactive keep their order") << QVector<int>{400, 800, 100, 3200, 6400}
                                                    << QVector<bool>{true, false, true, false, true}
                                                    << QVector<int>{2, 0, 4, 1, 3};
        // The two 800s keep their list order, 0 before 2, after index 1 at 400.
        QTest::newRow("equal values keep theirs") << QVector<int>{800, 400, 800, 0, 0}
                                                   << QVector<bool>{true, true, true, false, false}
                                                   << QVector<int>{1, 0, 2, 3, 4};
    }
    void levelOrder()
    {
        QFETCH(QVector<int>, values);
        QFETCH(QVector<bool>, active);
        QFETCH(QVector<int>, order);
        QVector<DpiLevels::Point> points;
        for (int i = 0; i < values.size(); ++i)
            points.append(DpiLevels::Point{ushort(values.at(i)), active.at(i)});
        // reorder gives the list indices in their new order, not the points.
        QCOMPARE(DpiLevels::reorder(points), order);
    }

    // The records written: the active points in value order whatever their order in the list (a
    // write can come while a level is held or dragged), each with the colour of its place in that
    // order, and the current level counted among them.
    void levelRecords_data()
    {
        QTest::addColumn<QVector<int>>("values");
        QTest::addColumn<QVector<bool>>("active");
        QTest::addColumn<int>("current");
        QTest::addColumn<QVector<int>>("written");
        QTest::addColumn<int>("level");
        const QVector<bool> all{true, true, true, true, true};
        // The level is the 1-based place of the current point among the written records; index 2
        // here is third.
        QTest::newRow("five in order, current third") << QVector<int>{400, 800, 1600, 3200, 6400} << all << 2
                                                      << QVector<int>{400, 800, 1600, 3200, 6400} << 3;
        // Index 1 holds 3700, third once 2400 is sorted to the front.
        QTest::newRow("added last, lowest value") << QVector<int>{3200, 3700, 5500, 6400, 2400} << all << 1
                                                  << QVector<int>{2400, 3200, 3700, 5500, 6400} << 3;
        // The dragged point, 5000, is current and lands fourth.
        QTest::newRow("dragged past two, current") << QVector<int>{400, 5000, 1600, 3200, 6400} << all << 1
                                                   << QVector<int>{400, 1600, 3200, 5000, 6400} << 4;
        // Current index 2 is the second 800; written after the first, it is third.
        QTest::newRow("equal values keep their order") << QVector<int>{800, 400, 800, 0, 0}
                                                       << QVector<bool>{true, true, true, false, false} << 2
                                                       << QVector<int>{400, 800, 800} << 3;
        // Index 3 (3200) is third of the three active points written.
        QTest::newRow("inactive ones left out") << QVector<int>{400, 800, 1600, 3200, 6400}
                                                << QVector<bool>{true, false, true, true, false} << 3
                                                << QVector<int>{400, 1600, 3200} << 3;
        // The current point is inactive, so the level falls back to 1.
        QTest::newRow("current inactive counts as the first") << QVector<int>{400, 800, 1600, 3200, 6400}
                                                              << QVector<bool>{true, true, false, false, false} << 4
                                                              << QVector<int>{400, 800} << 1;
        // No current point (-1) also gives level 1.
        QTest::newRow("no current") << QVector<int>{400, 800, 1600, 3200, 6400}
                                    << QVector<bool>{true, true, true, false, false} << -1
                                    << QVector<int>{400, 800, 1600} << 1;
        // With nothing active no record is written and the level is 0.
        QTest::newRow("none active") << QVector<int>{400, 800, 1600, 3200, 6400}
                                     << QVector<bool>{false, false, false, false, false} << 0 << QVector<int>{} << 0;
    }
    void levelRecords()
    {
        QFETCH(QVector<int>, values);
        QFETCH(QVector<bool>, active);
        QFETCH(int, current);
        QFETCH(QVector<int>, written);
        QFETCH(int, level);
        QVector<DpiLevels::Point> points;
        for (int i = 0; i < values.size(); ++i)
            points.append(DpiLevels::Point{ushort(values.at(i)), active.at(i)});
        // Preset to -1 so every row, level 0 included, proves records() wrote it.
        int got = -1;
        const QVector<DpiLevelRecord> records = DpiLevels::records(points, current, &got);
        QCOMPARE(got, level);
        QVector<int> xs;
        for (int i = 0; i < records.size(); ++i) {
            xs << records.at(i).X;
            // Both values of each record are the same.
            QCOMPARE(records.at(i).Y, records.at(i).X);
            // Colours go by place in the written order, not by index in the list, so a reorder
            // recolours the points.
            QCOMPARE(QColor(records.at(i).R, records.at(i).G, records.at(i).B), DpiLevels::levelColours().at(i));
        }
        QCOMPARE(xs, written);
    }

    void currentPoint_data()
    {
        QTest::addColumn<int>("level");
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("point");
        // Levels count from 1: level 1 is point 0 and level 5 of 5 is point 4.
        QTest::newRow("first") << 1 << 5 << 0;
        QTest::newRow("last") << 5 << 5 << 4;
        // Level 0, a level above the count and an empty list all fall back to point 0.
        QTest::newRow("zero") << 0 << 3 << 0;
        QTest::newRow("above the count") << 4 << 3 << 0;
        QTest::newRow("no levels") << 1 << 0 << 0;
    }
    void currentPoint()
    {
        QFETCH(int, level);
        QFETCH(int, count);
        QFETCH(int, point);
        QCOMPARE(DpiLevels::currentPointFor(level, count), point);
    }

    void linePoints_data()
    {
        QTest::addColumn<int>("shape");
        QTest::addColumn<int>("side");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QPoint>("start");
        QTest::addColumn<QPoint>("bend");
        QTest::addColumn<QPoint>("end");
        const QSize s(100, 100);
        // Straight shapes do not bend, so the bend repeats the start; on 200 x 40 the line runs
        // from 90 % to 10 % of the width at half the height.
        QTest::newRow("SLeft 200x40") << 1 << 1 << QSize(200, 40) << QPoint(180, 20) << QPoint(180, 20) << QPoint(20, 20);
        QTest::newRow("SRight") << 2 << 0 << s << QPoint(10, 50) << QPoint(10, 50) << QPoint(90, 50);
        QTest::newRow("SUp") << 3 << 1 << s << QPoint(50, 90) << QPoint(50, 90) << QPoint(50, 23);
        QTest::newRow("SDottom") << 4 << 0 << s << QPoint(50, 10) << QPoint(50, 10) << QPoint(50, 85);
        // For bent shapes the side picks the bend's way: BLeft side 1 bends up to y 30 and side 0
        // down to y 70, both at 70 % of the width, and ends 5 % in from the left.
        QTest::newRow("BLeft just") << 5 << 1 << s << QPoint(90, 50) << QPoint(70, 30) << QPoint(5, 30);
        QTest::newRow("BLeft lose") << 5 << 0 << s << QPoint(90, 50) << QPoint(70, 70) << QPoint(5, 70);
        QTest::newRow("BRight just") << 6 << 1 << s << QPoint(10, 50) << QPoint(30, 30) << QPoint(95, 30);
        QTest::newRow("BRight lose") << 6 << 0 << s << QPoint(10, 50) << QPoint(30, 70) << QPoint(95, 70);
        // For the vertical bent shapes the side picks left or right: BUp side 1 bends to x 10,
        // side 0 to x 90.
        QTest::newRow("BUp just") << 7 << 1 << s << QPoint(50, 90) << QPoint(10, 80) << QPoint(10, 23);
        QTest::newRow("BUp lose") << 7 << 0 << s << QPoint(50, 90) << QPoint(90, 80) << QPoint(90, 23);
        QTest::newRow("BDottom just") << 8 << 1 << s << QPoint(50, 10) << QPoint(40, 20) << QPoint(40, 85);
        QTest::newRow("BDottom lose") << 8 << 0 << s << QPoint(50, 10) << QPoint(60, 20) << QPoint(60, 85);
        // The proportions scale with the size: 300 x 60 puts the bend at (210, 18), 70 % and 30 %,
        // and the end at x 15.
        QTest::newRow("BLeft 300x60") << 5 << 1 << QSize(300, 60) << QPoint(270, 30) << QPoint(210, 18) << QPoint(15, 18);
        // On 33 x 45 the start's x is 33 / 2 truncated to 16.
        QTest::newRow("odd sizes truncate") << 7 << 0 << QSize(33, 45) << QPoint(16, 41) << QPoint(29, 36) << QPoint(29, 10);
    }
    void linePoints()
    {
        QFETCH(int, shape);
        QFETCH(int, side);
        QFETCH(QSize, size);
        QFETCH(QPoint, start);
        QFETCH(QPoint, bend);
        QFETCH(QPoint, end);
        LeaderLineGeometry::Points p;
        // Shapes 1 to 8 are all accepted here; lineShapesOutside tries the others.
        QVERIFY(LeaderLineGeometry::linePoints(shape, side, size.width(), size.height(), &p));
        QCOMPARE(p.start, start);
        QCOMPARE(p.bend, bend);
        QCOMPARE(p.end, end);
    }

    void lineShapesOutside()
    {
        // p starts with known points so a refused call can be seen to leave them.
        LeaderLineGeometry::Points p{QPoint(1, 2), QPoint(3, 4), QPoint(5, 6)};
        // 0 and 9 lie just outside the eight shapes, 255 at the top of a byte.
        for (int shape : {0, 9, 255})
            QVERIFY(!LeaderLineGeometry::linePoints(shape, 1, 100, 100, &p));
        QCOMPARE(p.start, QPoint(1, 2));
        QCOMPARE(p.end, QPoint(5, 6));
    }

    void labelPlacement()
    {
        // Lines that run down push their label 5 % further out, truncated.
        QCOMPARE(LeaderLineGeometry::labelAnchor(QPoint(100, 50), QPoint(20, 20), 1), QPoint(120, 70));
        // Shape 4 runs down: (100 + 25, 50 + 35) times 1.05 is (131.25, 89.25), truncated to (131,
        // 89); shape 1, above, only adds the offset.
        QCOMPARE(LeaderLineGeometry::labelAnchor(QPoint(100, 50), QPoint(25, 35), 4), QPoint(131, 89));
        // Shape 8, the bent line down, is scaled the same way.
        QCOMPARE(LeaderLineGeometry::labelAnchor(QPoint(100, 50), QPoint(25, 35), 8), QPoint(131, 89));
        // Centred on the anchor, 16 pixels a character (30 more with the icon), bottom at y - 6.
        QCOMPARE(LeaderLineGeometry::labelRect(200, 100, 30, 5, false), QRect(160, 65, 80, 30));
        // 5 characters of 16 pixels give 80, centred on x 200 from 160; the icon adds 30 to the
        // right only, so both rects start at 160, and height 30 puts the top at 65 and the bottom
        // at 94.
        QCOMPARE(LeaderLineGeometry::labelRect(200, 100, 30, 5, true), QRect(160, 65, 110, 30));
        // With no characters the bottom still sits 6 above y.
        QCOMPARE(LeaderLineGeometry::labelRect(200, 100, 30, 0, false).bottom(), 94);
    }

    // The button map: code lines by address, macro lines after them with their macro's index.
    void buttonMap()
    {
        using MouseButtonMap::ButtonLine;
        // Each line gives a kind, an address, a code and a macro name; kind 0 lines are code
        // lines, kind 1 lines macro lines, and the kind 7 line at 28 gets no key.
        const QVector<ButtonLine> lines{
            {0, 8, "01010100", ""},   {1, 12, "0x00", "fire"}, {0, 16, "00011b00", ""},
            {1, 20, "0x00", "fire"},  {1, 24, "0x00", "jump"}, {0, 12, "01020100", ""},
            {0, 16, "00010600", ""},  {7, 28, "99999999", ""}, {1, 32, "0x00", "fire"},
        };
        const MouseButtonMap::ButtonMap map = MouseButtonMap::build(lines);
        // Macro names are listed once each, in the order first met.
        QCOMPARE(map.macros, (QStringList{"fire", "jump"}));
        // A macro line overrides a code line on its address (12 takes fire's code); of two code
        // lines on one address the later wins (16 keeps 00010600); jump, macro index 1, gets
        // 03010001 at 24.
        QMap<quint16, QString> keys{{8, "01010100"}, {12, "03010000"}, {16, "00010600"},
                                    {20, "03010000"}, {24, "03010001"}, {32, "03010000"}};
        QCOMPARE(map.keys, keys);
        // An empty line list gives empty keys.
        QVERIFY(MouseButtonMap::build({}).keys.isEmpty());
        // Two lines on one address are found, whatever their kinds; a line left out of the map is not.
        quint16 shared = 0;
        // Addresses 12 and 16 both repeat; 12 is the one reported.
        QVERIFY(MouseButtonMap::sharedAddress(lines, &shared));
        QCOMPARE(shared, quint16(12));
        // Address 8 is shared only with a kind 7 line, which does not count, so nothing is shared.
        QVERIFY(!MouseButtonMap::sharedAddress({{0, 8, "01010100", ""}, {7, 8, "99999999", ""}, {1, 12, "", "fire"}},
                                               &shared));
        // macroCode appends the index as two lower-case hex digits: 10 gives 0a, 255 gives ff.
        QCOMPARE(MouseButtonMap::macroCode(10), QStringLiteral("0301000a"));
        QCOMPARE(MouseButtonMap::macroCode(255), QStringLiteral("030100ff"));
    }

    // A line's assignment kept in the settings file comes back as it was, whatever its name holds.
    void storedLines_data()
    {
        QTest::addColumn<QString>("reName");
        QTest::addColumn<QString>("reCode");
        QTest::addColumn<int>("type");
        // A default line has an empty name and code; the round trip must bring back the empty
        // strings over the preset name.
        QTest::newRow("default") << QString() << QString() << 0;
        QTest::newRow("text id") << "@213" << "00011b00" << 0;
        QTest::newRow("disabled") << "@250" << "00000000" << 0;
        // Non-ASCII text, commas and quotes must come back from the INI string list unchanged.
        QTest::newRow("macro") << "宏 一" << "0x00" << 1;
        QTest::newRow("comma and quote") << "a, b \"c\"" << "0x00" << 1;
    }
    void storedLines()
    {
        QFETCH(QString, reName);
        QFETCH(QString, reCode);
        QFETCH(int, type);
        LeaderLineRecord record;
        record.rect = QRect(68, 300, 300, 60);
        record.reName = reName;
        record.reCode = reCode;
        record.valueType = uchar(type);
        // The key is the rect's x, y, width and height joined by underscores.
        const QString key = MouseButtonMap::storeKey(record.rect);
        QCOMPARE(key, QStringLiteral("68_300_300_60"));
        QTemporaryDir dir;
        {
            // Written in its own scope, so this QSettings is destroyed and its file written before
            // the second one reads it.
            QSettings ini(dir.filePath("t.ini"), QSettings::IniFormat);
            ini.setIniCodec("utf-8");
            ini.setValue("MouseLines/" + key, MouseButtonMap::storeValue(record));
        }
        QSettings ini(dir.filePath("t.ini"), QSettings::IniFormat);
        ini.setIniCodec("utf-8");
        // The value reads back as a string list whose third item names the kind.
        const QStringList value = ini.value("MouseLines/" + key).toStringList();
        QCOMPARE(value.at(2), type ? QStringLiteral("MACROITEM") : QStringLiteral("CODITEM"));
        LeaderLineRecord back;
        // A name already in the record shows that applyStoreValue replaces it, with an empty one
        // too.
        back.reName = "old";
        QVERIFY(MouseButtonMap::applyStoreValue(value, &back));
        QCOMPARE(back.reName, reName);
        QCOMPARE(back.reCode, reCode);
        QCOMPARE(int(back.valueType), type);
        QRect rect;
        QVERIFY(MouseButtonMap::rectFromKey(key, &rect));
        QCOMPARE(rect, record.rect);
    }

    void storedLinesRefused()
    {
        // The rect is preset so each refused key can be seen to leave it untouched.
        QRect rect(1, 2, 3, 4);
        // Refused: three or five parts, a part that is not a number, an empty key.
        for (const char *key : {"1_2_3", "1_2_3_x", "a_b_c_d", "1_2_3_4_5", ""})
            QVERIFY(!MouseButtonMap::rectFromKey(key, &rect));
        QCOMPARE(rect, QRect(1, 2, 3, 4));
        LeaderLineRecord record;
        record.reName = "kept";
        // A value of two items is refused and the record keeps its name.
        QVERIFY(!MouseButtonMap::applyStoreValue({"a", "b"}, &record));
        QCOMPARE(record.reName, QStringLiteral("kept"));
    }

    // Keys of lines that share a rectangle carry the line's place; both kinds read back.
    void storedLineKeys()
    {
        // A place, when given, is a fifth part after the rect.
        QCOMPARE(MouseButtonMap::storeKey(QRect(486, 140, 270, 60), 5), QStringLiteral("486_140_270_60_5"));
        QRect rect;
        int place = 0;
        // A four-part key reads back with place -1.
        QVERIFY(MouseButtonMap::lineFromKey("486_140_270_60", &rect, &place));
        QCOMPARE(rect, QRect(486, 140, 270, 60));
        QCOMPARE(place, -1);
        QVERIFY(MouseButtonMap::lineFromKey("486_140_270_60_5", &rect, &place));
        QCOMPARE(rect, QRect(486, 140, 270, 60));
        QCOMPARE(place, 5);
        // Both outputs are preset so the refused keys below can be seen to leave them.
        rect = QRect(1, 2, 3, 4);
        place = 9;
        // Refused: too few or too many parts, a place that is not a number or is negative, a rect
        // part that is not a number, an empty key.
        for (const char *key : {"1_2_3", "1_2_3_4_x", "1_2_3_4_-1", "1_2_3_4_5_6", "a_2_3_4_5", ""})
            QVERIFY2(!MouseButtonMap::lineFromKey(key, &rect, &place), key);
        QCOMPARE(rect, QRect(1, 2, 3, 4));
        QCOMPARE(place, 9);
    }

    // The macro reports, byte for byte, and what the simulated mouse makes of them.
    void macroReports_data()
    {
        QTest::addColumn<int>("payload");
        QTest::addColumn<int>("macros");
        QTest::addColumn<int>("reports");
        QTest::addColumn<bool>("refused");
        // 40 bytes plus the 8-byte header fit one 520-byte report.
        QTest::newRow("small single") << 40 << 2 << 1 << false;
        // 512 bytes make a 520-byte stream, the most one report holds.
        QTest::newRow("exactly 520") << 512 << 3 << 1 << false;
        // Past that the payload alone is cut into 512-byte chunks, one report each: 513 needs two.
        QTest::newRow("521: one full chunk and one byte") << 513 << 1 << 2 << false;
        // 4096 is exactly eight chunks, so none is partial.
        QTest::newRow("4096: eight full chunks") << 4096 << 4 << 8 << false;
        // 4607 is eight full chunks and 511 bytes.
        QTest::newRow("4607: nine reports") << 4607 << 5 << 9 << false;
        // 4608, nine full chunks, is refused and gives no report.
        QTest::newRow("4608 refused") << 4608 << 5 << 0 << true;
    }
    void macroReports()
    {
        QFETCH(int, payload);
        QFETCH(int, macros);
        QFETCH(int, reports);
        QFETCH(bool, refused);
        const QByteArray s = stream(payload, macros);
        QCOMPARE(s.size(), payload + 8);
        // Preset to the opposite of the expected flag, so the comparison proves the call set it.
        bool wasRefused = !refused;
        // 0x08 is the report id each report carries at byte 0 and the simulated mouse below is
        // given.
        const QVector<MacroReport> out = buildMacroReports(s, 0x08, &wasRefused);
        QCOMPARE(wasRefused, refused);
        QCOMPARE(out.size(), reports);
        if (refused)
            return;

        // A simulated mouse from an empty product record, with the same report id, takes each
        // report.
        SimDeviceSetup setup = SimDeviceSetup::mouse(ProductRecord());
        setup.reportId = 0x08;
        const std::shared_ptr<SimDevice> device = SimDevice::create(setup, 1, QStringLiteral("sim-mouse"));
        SimDevice &mouse = *device;
        for (int i = 0; i < out.size(); ++i) {
            const QByteArray &r = out.at(i).bytes;
            QCOMPARE(r.size(), 520);
            QCOMPARE(uchar(r.at(0)), uchar(0x08));
            // Byte 1 holds the sum of every byte from 2 on.
            QCOMPARE(uchar(r.at(1)), sum(r));
            QCOMPARE(uchar(r.at(2)), uchar(0x03));
            QCOMPARE(uchar(r.at(3)), uchar(0x00));
            if (reports == 1) {
                // The stream's own header: one report, index 0, its length.
                QCOMPARE(r.mid(3, 5), s.mid(3, 5));
                // Single report: the stream past its header follows at byte 8 unchanged, and the
                // rest of the 520 bytes is zero.
                QCOMPARE(r.mid(8, s.size() - 8), s.mid(8));
                QCOMPARE(r.mid(s.size()), QByteArray(520 - s.size(), '\0'));
                // A single report waits MacroPauseMs after it is sent.
                QCOMPARE(out.at(i).pauseAfterMs, MacroPauseMs);
            } else {
                // Chunked reports: byte 4 is the report count and byte 5 this report's index from
                // 0.
                QCOMPARE(int(uchar(r.at(4))), reports);
                QCOMPARE(int(uchar(r.at(5))), i);
                // Bytes 6 and 7 read 00 02, 512 low byte first as the stream's own length is
                // stored, even for a short last chunk.
                QCOMPARE(r.mid(6, 2), QByteArray::fromHex("0002"));
                // Report i carries the stream from byte 8 + 512 * i, past its header; mid() gives
                // fewer bytes for the last chunk and the rest of the report is zero.
                const QByteArray chunk = s.mid(8 + 512 * i, 512);
                QCOMPARE(r.mid(8, chunk.size()), chunk);
                QCOMPARE(r.mid(8 + chunk.size()), QByteArray(512 - chunk.size(), '\0'));
                // Only a partial last chunk waits.
                const bool partial = i == reports - 1 && payload % 512 != 0;
                // For 4607 the ninth report, index 8, waits before it is sent; for 4096 no report
                // waits.
                QCOMPARE(out.at(i).pauseBeforeMs, partial ? MacroPauseMs : 0);
                QCOMPARE(out.at(i).pauseAfterMs, 0);
            }
            // The mouse takes each report whole, returning its 520 bytes.
            QCOMPARE(mouse.hostSendFeature(reinterpret_cast<const uchar *>(r.constData()), r.size()), 520);
        }
        QCOMPARE(mouse.errors().total(), 0);
        // However many reports, the mouse counts one macro write, as many chunks as reports, and a
        // payload equal to the stream past its header.
        QCOMPARE(mouse.macroWrites(), 1);
        QCOMPARE(mouse.macroChunkCount(), reports);
        QCOMPARE(mouse.macroPayload(), s.mid(8));
    }

    void noMacroNoReport()
    {
        // Preset to true so the call must clear it: an empty stream is not refused, it only gives
        // no report.
        bool refused = true;
        QVERIFY(buildMacroReports(QByteArray(), 0x08, &refused).isEmpty());
        QVERIFY(!refused);
    }
};

VORTAN_TEST_MAIN(TestMouseParts)
#include "tst_mouseparts.moc"
