#pragma once

#include <QString>

// The one check for names that the user or a data file turns into file names (macros, key
// configurations, the active configuration of a product's data file). A name becomes
// "<folder>/<name><suffix>", so it must not be able to leave its folder or name something other
// than a plain file.
namespace ProductFileNames {

// Refused: empty after trimming, leading or trailing blanks, any of / \ : * ? " < > |, NUL or other
// control characters, "." or "..", or more than 255 bytes in UTF-8 (a macro's name travels to the
// keyboard behind a one-byte length).
bool isValidName(const QString &name);

// A valid name that the hub can also keep in its settings files, for names the user gives now.
// Qt writes a character outside the basic plane (an emoji, some CJK extensions) into a UTF-8
// settings file as nothing, so a configuration or macro so named would be chosen or assigned and
// then named wrongly at the next start. Files already named so are still listed and read.
bool isStorableName(const QString &name);

// "<folder>/<name><suffix>" when the name passes the check and the path stays inside the folder;
// otherwise an empty string. An empty folder gives an empty string too.
QString filePathInFolder(const QString &folder, const QString &name, const QString &suffix);

// The name of a listed file without a trailing `suffix` (only the last one, so "a.b.bin" keeps
// "a.b"); the file name itself when it does not end in the suffix.
QString stripSuffix(const QString &fileName, const QString &suffix);

// Which part of a file name must be the suffix: what follows its last dot ("a.b.bin" is a "bin"
// file), or all that follows its first dot ("a.b.xml" is no "xml" file, its suffix is "b.xml").
enum SuffixRule { LastSuffix, CompleteSuffix };

// Whether `fileName` has exactly `suffix` (without its dot) under `rule`.
bool hasSuffix(const QString &fileName, const QString &suffix, SuffixRule rule = LastSuffix);

// The plain files of `folder` (not of its subfolders, no symbolic links) that have exactly
// `suffix` under `rule` and whose name without ".<suffix>" passes the name check, sorted
// case-insensitively and then case-sensitively so the order is the same on every run.
QStringList listFolderFiles(const QString &folder, const QString &suffix, SuffixRule rule = LastSuffix);

} // namespace ProductFileNames
