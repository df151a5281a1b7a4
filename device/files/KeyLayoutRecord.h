#pragma once

#include <QMetaType>
#include <QString>
#include <QVector>

// One lighting effect of a keyboard's key layout file.
struct KeyEffectRecord
{
    quint16 NameCode = 0;             // the effect code, also the text id of its name
    qint16 luminance_Speedindex = -1; // offset of the speed byte in the configuration block; -1 none
    qint16 Colour_Index = -1;         // offset of R, G, B in the base colour map; negative: none
    quint16 ModelCode = 0;            // the code the keyboard keeps for the effect
    QString EditModel;                // "EDIT_N", "EDIT_L", "EDIT_S", "EDIT_C", "EDIT_M", "EDIT_A", comma-joined
};

// One key of a keyboard's key layout file.
struct KeyLayoutRecord
{
    QString KeyText;   // keycap caption, or a legend code "@1".."@20"
    QString KeyName;   // e.g. "KEY_F1": object name of the on-screen key, key name in configurations
    QString KeyValue;  // default four-byte key value as text, e.g. "0x00000029"
    int keypos = 0;    // offset of the key's entry in a key-map layer image (8 + 4k)
    int Effectpos = 0; // offset of the key's R, G, B in a per-key colour frame (8 + 3k)
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    uchar Diypos = 0;  // offset of the key's red byte in the DIY colour map (8 + k)
};

Q_DECLARE_METATYPE(KeyEffectRecord)
Q_DECLARE_METATYPE(KeyLayoutRecord)
