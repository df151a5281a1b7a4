#pragma once

#include <QString>
#include <QStringList>

// What the installer leaves outside the installation folder, in the user's own folders:
// - the uninstall record, an INI file "<data folder>/VORTAN/uninstall.ini" that the next installer
//   run reads back to find the previous installation;
// - desktop entries standing for the shortcuts, on the desktop and in "<applications>/VORTAN";
// - the ".ini" association, a hidden desktop entry that only lists the type and never becomes the
//   default handler;
// - best-effort notices to the desktop that its menus changed.
// Nothing here needs rights beyond those of the user the installer runs as.
namespace Registration {

struct UninstallRecord
{
    QString displayIcon;
    QString displayName;
    QString displayVersion;
    QString publisher;
    QString uninstallString;
    QString installPath;
    QString exeName;
};

QString uninstallRecordPath();
// False when there is no record; a record without some keys reads them as empty strings.
bool readUninstallRecord(UninstallRecord &record);
// Replaces the whole record with the seven values; false when it could not be stored.
bool writeUninstallRecord(const UninstallRecord &record);

// The list of what an install put into its folder, kept beside the uninstall record so that the
// next install removes those entries and nothing the user added: "<data folder>/VORTAN/
// installed-files.json", the folder as the record names it and its entries relative to it (folders
// end with "/").
QString installedFilesPath();
// Replaces the list; on failure no list is left (an old list would name another installation).
bool writeInstalledFiles(const QString &installPath, const QStringList &entries);
// The list for `installPath`: false when there is none, it cannot be read, or it was written for
// another folder. Entries that are not plain relative paths inside the folder are left out (logged).
bool readInstalledFiles(const QString &installPath, QStringList &entries);
// True for a relative path that stays inside its folder: not empty, no leading "/", no "." or ".."
// part, no empty part but a final "/".
bool isInnerRelativePath(const QString &path);

// "VORTAN HUB.exe" and "VORTAN HUB" both give "VORTAN HUB.desktop".
QString shortcutFileName(const QString &exeName);
// A plain file name: no "/", not empty, not "." or "..".
bool isPlainFileName(const QString &name);

// The user's desktop folder, or an empty string when it does not exist or is the home folder
// itself (the installer creates no desktop folder and never litters the home folder).
QString desktopFolder();
// "<applications>/VORTAN"; not created here.
QString startMenuFolder();

// Desktop Entry escaping: `escapeString` for string values, `quoteExecArgument` for one argument
// of an Exec line (quoted, with the reserved characters escaped, then string-escaped).
QString escapeString(const QString &value);
QString quoteExecArgument(const QString &argument);
QString launcherEntryText(const QString &name, const QString &exePath, const QString &installDir,
                          const QString &iconPath);

// The desktop shortcut: false when there is no desktop folder or the entry could not be written.
bool writeDesktopShortcut(const QString &exeName, const QString &name, const QString &exePath,
                          const QString &installDir, const QString &iconPath);
// The applications-menu shortcut; its folder is made with its parents.
bool writeStartMenuShortcut(const QString &exeName, const QString &name, const QString &exePath,
                            const QString &installDir, const QString &iconPath);
// Deletes both shortcuts named after `exeName`; does nothing unless it is a plain file name.
void removeShortcuts(const QString &exeName);

// File name of the association's entry in the applications folder.
QString iniAssociationFileName();
// The MIME type the desktop gives "*.ini", or an empty string when it gives none of its own.
QString iniMimeType();
// Writes the association's entry when `toolPath` exists and "*.ini" has a type of its own; true
// when the entry was written. Every outcome is logged.
bool registerIniAssociation(const QString &toolPath);

// Asks the desktop to reread its menus and associations; tools that are not installed are skipped.
void notifyShell();

} // namespace Registration
