#pragma once

#include "ConfigItemRecord.h"

#include <QMap>
#include <QString>
#include <QStringList>
#include <QVector>

// The function palette "ConfigItemList.xml" of a product, and the two folder listings that fill its
// macro and configuration tabs.

using ConfigItemTabs = QMap<QString, QVector<ConfigItemRecord>>;

// Reads the palette: appends one key "<Text>|<Hint>" per `Tab` to tabKeys and returns the tabs
// that have at least one record (a later tab with the same key replaces the earlier one). The
// macro and configuration tabs list the files of `productFolder`'s "moidefConfig" and
// "UserConfig". A missing, malformed or foreign file gives no tabs and leaves tabKeys alone.
ConfigItemTabs loadConfigItems(const QString &path, QStringList *tabKeys, const QString &productFolder);
// The same for the main window's current product (GUI thread).
ConfigItemTabs loadConfigItems(const QString &path, QStringList *tabKeys);
// Whether the function lists can be built from what loadConfigItems gave: every tab the palette
// names has records of its own. When not, the lists stay empty and the log says which palette and
// why (a palette that could not be read at all is logged by the reader).
bool paletteTabsComplete(const QString &path, const QStringList &tabKeys, const ConfigItemTabs &tabs);

// The macro files ("*.bin") and the key configuration files ("*.xml") of a product folder, file
// names with extension, from the folder itself only (a file in a subfolder would be listed under a
// name no reader can open), sorted by name.
QStringList listMacroFiles(const QString &productFolder);
QStringList listUserConfigFiles(const QString &productFolder);
// The same for the main window's current product (GUI thread).
QStringList listMacroFiles();
QStringList listUserConfigFiles();
