#pragma once

#include <QMetaType>
#include <QRect>
#include <QString>
#include <QVector>

enum LineSlope : uchar { Linelose = 0, Linejust = 1 };
enum LineDirection : uchar {
    NoDirection = 0,
    SLeft = 1,
    SRight = 2,
    SUp = 3,
    SDottom = 4,
    BLeft = 5,
    BRight = 6,
    BUp = 7,
    BDottom = 8
};
enum LineValueType : uchar { CODITEM = 0, MACROITEM = 1 };

// One leader line of a mouse's button-assignment picture: where it is drawn, the button's default
// function, its address in the mouse's button map and the function assigned to it.
struct LeaderLineRecord
{
    QRect rect;
    QString defaultText; // literal or "@" and a text id
    QString defaultCode;
    uchar slope = Linelose;
    uchar direction = NoDirection;
    quint16 sendAddress = 0;
    bool change = false;
    QString reName; // empty when nothing is assigned
    QString reCode;
    uchar valueType = CODITEM;

    bool operator==(const LeaderLineRecord &o) const
    {
        return rect == o.rect && defaultText == o.defaultText && defaultCode == o.defaultCode
            && slope == o.slope && direction == o.direction && sendAddress == o.sendAddress
            && change == o.change && reName == o.reName && reCode == o.reCode
            && valueType == o.valueType;
    }
};

// The lines of one picture (one `Lines` element), keyed by the picture's file name.
struct LeaderLineGroup
{
    QString image;
    QVector<LeaderLineRecord> lines;
};

// What a leader-line layout file holds besides its groups.
struct LeaderLineLayoutInfo
{
    QString names;    // layer names ("NULL" hides the layer bar)
    QString images;   // picture names joined by "|"
    QString minImage; // the small picture
};

Q_DECLARE_METATYPE(LeaderLineRecord)
