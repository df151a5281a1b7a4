#pragma once

#include "LeaderLineRecord.h"

#include <QMap>
#include <QObject>
#include <QString>
#include <QVector>

// Reader and writer of leader-line layouts (root `Backinfos`), the mouse's button pictures with
// one line per button and the function each carries.
class QBackLineMange : public QObject
{
    Q_OBJECT

public:
    explicit QBackLineMange(QObject *parent = nullptr);

    // The groups by picture name, and the three texts. A missing or malformed file, or another
    // root, gives no groups and leaves the texts as they were. A line whose `SendAdderss` does not
    // fit 16 bits is logged and dropped.
    QMap<QString, QVector<LeaderLineRecord>> readLineLayout(const QString &path, QString *names,
                                                            QString *images, QString *minImage);

    // Writes exactly what readLineLayout reads: the `Hint` block, the layer names, the pictures,
    // then one `Lines` per group in the given order, its `levelMap` first; empty assignments as
    // "NULL". Through a temporary file; false when it can't be written.
    bool writeLineLayout(const QString &path, const LeaderLineLayoutInfo &info,
                         const QVector<LeaderLineGroup> &groups);

    static uchar lineSlopeFromName(const QString &name);
    static uchar lineDirectionFromName(const QString &name);
    static uchar lineValueTypeFromName(const QString &name);
    static QString lineSlopeName(uchar slope);
    static QString lineDirectionName(uchar direction);
    static QString lineValueTypeName(uchar type);

    // "x,y,w,h": missing numbers, parts that are not numbers and numbers above MaxRectValue
    // read as 0.
    static QRect parseRect(const QString &text);
    static constexpr uint MaxRectValue = 0xffff;
};
