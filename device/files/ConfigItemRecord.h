#pragma once

#include <QMetaType>
#include <QString>

// Kinds of the entries of a function palette tab, with the list item the function lists make.
enum ConfigItemKind : uchar {
    GroupHeader = 0,        // an `EXPANDE` group's title
    CommandItem = 1,        // a `childItem` "COMMANDE_ITEM"
    MacroFileItem = 3,      // a file of the product's macro folder
    CreateMacroButton = 5,  // the macro tab's "CREAT_MACROBUTTON_ITEM"
    UserConfigFileItem = 7, // a file of the product's configuration folder
    CreateConfigButton = 8  // the configuration tab's "USER_ADD_CONFIGFILE_BUTTON"
};

// One entry of a function palette tab.
struct ConfigItemRecord
{
    uchar kind = GroupHeader;
    QString liftText; // the left text: `Lift_text`, a group's `Text`, or a file name
    QString centText; // the centre text of a command
    QString code;     // the command's function code, hexadecimal digits

    bool operator==(const ConfigItemRecord &o) const
    {
        return kind == o.kind && liftText == o.liftText && centText == o.centText && code == o.code;
    }
};

Q_DECLARE_METATYPE(ConfigItemRecord)
