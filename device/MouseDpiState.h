#pragma once

#include "device/files/DpiConfigRecord.h"

#include <QVector>
#include <QtGlobal>

// What a mouse reports of its DPI settings when its card is clicked.
struct MouseDpiState
{
    uchar query09 = 0;      // answer of the 0x09 query; kept, not used
    uchar sensor = 0;
    quint16 reportRate = 0; // from one byte
    uchar currentLevel = 0;
    uchar lift = 0;
    QVector<DpiLevelRecord> levels;
};
