#include "device/Battery.h"

#include "TestSupport.h"

#include <QSignalSpy>
#include <QtTest/QtTest>

// The battery gauge: the level it is given is clamped, the drawn level walks to it in steps of
// the animation, and the fill turns to the alarm colours at or below the alarm level.
class TestBattery : public QObject
{
    Q_OBJECT

private slots:
    void walksToTheLevelInSteps()
    {
        Battery gauge;
        QSignalSpy changed(&gauge, &Battery::valueChanged);
        gauge.setValue(100);
        QCOMPARE(changed.count(), 1);
        QCOMPARE(gauge.getValue(), 100.0);
        QCOMPARE(gauge.shownValue(), 0.0);
        QVERIFY(gauge.animating());
        QTRY_VERIFY(!gauge.animating());
        QCOMPARE(gauge.shownValue(), 100.0);

        gauge.setValue(100); // unchanged: nothing
        QCOMPARE(changed.count(), 1);
        QVERIFY(!gauge.animating());

        gauge.setValue(62);
        QTRY_VERIFY(!gauge.animating());
        QCOMPARE(gauge.shownValue(), 62.0); // the last step stops on the level, not past it
    }

    void levelsAreClamped_data()
    {
        QTest::addColumn<int>("given");
        QTest::addColumn<double>("stored");
        QTest::newRow("255 is a full gauge") << 255 << 100.0;
        QTest::newRow("below the range") << -5 << 0.0;
        QTest::newRow("inside") << 42 << 42.0;
    }

    void levelsAreClamped()
    {
        QFETCH(int, given);
        QFETCH(double, stored);
        Battery gauge;
        gauge.setValue(given);
        QCOMPARE(gauge.getValue(), stored);
        QTRY_COMPARE(gauge.shownValue(), stored);
    }

    // 25 is drawn in the alarm colours once the drawn level has fallen to 30 or below.
    void alarmColours()
    {
        Battery gauge;
        gauge.setValue(100);
        QTRY_VERIFY(!gauge.animating());
        QCOMPARE(gauge.fillColorStart(), QColor(50, 205, 51));
        QCOMPARE(gauge.fillColorEnd(), QColor(60, 179, 133));
        gauge.setValue(25);
        QVERIFY(gauge.fillColorStart() != QColor(250, 118, 113));
        QTRY_VERIFY(!gauge.animating());
        QCOMPARE(gauge.fillColorStart(), QColor(250, 118, 113));
        QCOMPARE(gauge.fillColorEnd(), QColor(204, 38, 38));
    }

    // Range changes that make no range are ignored; a valid one pulls the level inside.
    void rangeEdges()
    {
        Battery gauge;
        gauge.setValue(80);
        gauge.setMaxValue(-1.0);
        QCOMPARE(gauge.getMaxValue(), 100.0);
        gauge.setMinValue(100.0);
        QCOMPARE(gauge.getMinValue(), 0.0);
        gauge.setRange(50, 10);
        QCOMPARE(gauge.getMinValue(), 0.0);
        QCOMPARE(gauge.getMaxValue(), 100.0);

        gauge.setMaxValue(60.0);
        QCOMPARE(gauge.getValue(), 60.0);
        gauge.setMinValue(55.0);
        QCOMPARE(gauge.getValue(), 60.0);
        gauge.setRange(70, 90);
        QCOMPARE(gauge.getValue(), 70.0);
        QTRY_COMPARE(gauge.shownValue(), 70.0);
    }

    void paintsAtAnySize()
    {
        Battery gauge;
        gauge.setValue(50);
        QTRY_VERIFY(!gauge.animating());
        for (const QSize &size : {QSize(30, 20), QSize(1, 1), QSize(150, 80)}) {
            gauge.resize(size);
            QVERIFY(!gauge.grab().isNull());
        }
        QCOMPARE(gauge.sizeHint(), QSize(150, 80));
        QCOMPARE(gauge.minimumSizeHint(), QSize(30, 10));
    }
};

VORTAN_TEST_MAIN(TestBattery)
#include "tst_battery.moc"
