#pragma once

#include <QMetaType>
#include <QString>
#include <QVector>

// A mouse's DPI description ("DpiEditConfig.xml"): where the mouse keeps its settings in its
// configuration report and which values the pages may offer. Offsets are byte positions in the
// 520-byte configuration report.
struct DpiConfigRecord
{
    QString sensorData;
    int sensorAddress = -1;
    QVector<QString> reportRates;
    int reportRateAddress = -1;
    QVector<QString> liftHeights;
    int liftAddress = -1; // -1 also when the mouse has no lift-off setting ("null")
    QVector<int> dpiValues;
    QVector<int> dpiMidValues;
    int dpiMaxValue = 0;
    int dpiXAddress = -1;
    int dpiYAddress = -1;
    int dpiColorAddress = -1;
    int currentDpiAddress = -1;
    bool wheelSpeedEnabled = false;
};

// One mouse DPI level: X and Y (both the level's value in DPI; only the low 16 bits reach the
// mouse) and the level's indicator colour.
struct DpiLevelRecord
{
    int X = 0;
    int Y = 0;
    int R = 0;
    int G = 0;
    int B = 0;
};

Q_DECLARE_METATYPE(DpiConfigRecord)
Q_DECLARE_METATYPE(DpiLevelRecord)
