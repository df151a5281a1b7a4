#pragma once

#include "MouseLightRecords.h"

#include <QMap>
#include <QObject>
#include <QString>

// Reader of a mouse product's lighting description "LightModelConfig.xml": its light modes, where
// their settings lie in the configuration report, which controls each mode allows, the two
// direction choices, the picture and the LED zones drawn on it. Made for one read.
class QMouseLightInfoXml : public QObject
{
    Q_OBJECT

public:
    explicit QMouseLightInfoXml(QObject *parent = nullptr);

    // The modes by their name text id. Outputs whose element or attribute the file lacks keep the
    // caller's values; a missing or unreadable file, or another root, gives no modes, touches no
    // output and is logged. A mode whose entry in a present per-mode list is missing or malformed,
    // and a zone whose rectangle or colour is short, is left out (and logged), never read past its
    // data.
    QMap<int, MouseLightModeRecord> readLightModelConfig(const QString &path, QString &imageName,
                                                         QMap<int, QVector<MouseLedZone>> &zoneLists,
                                                         qint16 &currentAddress, uchar &currentValue, bool &pageOpen,
                                                         bool &testMode, QString &directionConfig);

    // The code of an edit token; -1 for any other text.
    static int editCode(const QString &token);
};
