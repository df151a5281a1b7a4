#pragma once

#include <QHash>
#include <QMetaType>
#include <QString>
#include <QVector>

// Key value types of a key assignment, by the names the configuration files store.
enum KeyValueType : uchar {
    Attrib_KeyValue = 0,
    Attrib_MouseValue = 1,
    Attrib_MediaValue = 2,
    Attrib_MacroValue = 3, // a macro, named by `text`
    Attrib_Order = 4,
    Attrib_Group = 5,
    Attrib_KeyFn = 6,
    Attrib_KeyFn2 = 7,
    Attrib_LogitechKey = 8 // a palette function: the value bytes go to the device as they stand
};

// One key assignment of a key configuration.
struct _KeyValueInfo
{
    uchar type = 0;
    QString KeyButtonName; // the key's `KeyName` in the key layout
    QString text;          // the function's caption, or the macro's name
    qint16 Lang = -1;      // text id of the caption; -1 (or 0) for a literal caption
    uchar value[4] = {0, 0, 0, 0};
    uchar valueLength = 0; // 0, 1 or 4 defined value bytes

    bool operator==(const _KeyValueInfo &o) const
    {
        return type == o.type && KeyButtonName == o.KeyButtonName && text == o.text && Lang == o.Lang
            && valueLength == o.valueLength && value[0] == o.value[0] && value[1] == o.value[1]
            && value[2] == o.value[2] && value[3] == o.value[3];
    }
};

// A key configuration's layers: index = layer (0 standard, 1 Fn, 2 Fn2...), each keyed by key name.
using KeyAssignmentLayer = QHash<QString, _KeyValueInfo>;
using KeyAssignmentLayers = QVector<KeyAssignmentLayer>;

Q_DECLARE_METATYPE(_KeyValueInfo)
