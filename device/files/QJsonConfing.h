#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <QVector>

// The macro file store. Every recorded macro is one file "<name>.bin" in the product's macro
// folder "moidefConfig"; despite the suffix the file is JSON:
//   { "<name>": { "RunOne": n, "RunWay": n, "Time": "...", "buffsize": n, "mdfdata": "0x..0x.." } }
// "mdfdata" is the macro's buffer (its name's length byte, the name, the step records), each byte
// written as "0x" and two lowercase hexadecimal digits.
//
// Made for one call and discarded. Without a folder it works in the current product's macro folder
// (the main window's product), which only the GUI thread may ask for; report threads copy the
// folder when their task is requested and pass it in.
class QJsonConfing : public QObject
{
    Q_OBJECT

public:
    explicit QJsonConfing(QObject *parent = nullptr);
    // Works in `macroFolder` instead of the current product's one; safe on any thread.
    explicit QJsonConfing(const QString &macroFolder, QObject *parent = nullptr);

    // The macro folder: the one given at construction, else "<app>/Products/<product>/moidefConfig"
    // of the main window's current product (GUI thread only; empty on other threads or without a
    // main window).
    QString macroDirPath() const;

    // True when "<name>.bin" exists in the macro folder and is a file.
    bool macroFileExists(const QString &name) const;

    // Writes the macro's file, replacing one of the same name, through a temporary file so an old
    // macro is never left half-written. Creates the macro folder when it is missing. False when the
    // name is refused or the file can't be written.
    bool writeMacroFile(const QString &name, const QString &mdfdata, int runWay, int runOne);

    // The macro's buffer bytes, with runWay and runOne set from the file; an empty vector and both
    // untouched when the file is missing, unreadable, not a JSON object or has no object under the
    // name.
    QVector<uchar> readMacroFile(const QString &name, int *runWay, int *runOne) const;
    // The same in the given folder; for report threads.
    static QVector<uchar> readMacroFile(const QString &folder, const QString &name, int *runWay,
                                        int *runOne);

    // Sets runWay and runOne from the macro file at `path`, the key being the file name without a
    // trailing ".bin". Untouched on the failures above.
    static void readMacroRunMode(const QString &path, int *runWay, int *runOne);

    // Stores the macro under the new name with the name inside its buffer replaced, then removes
    // the old file. False, with nothing changed, when either name is refused, the names are equal,
    // a macro of the new name exists, the old one can't be read or its buffer is shorter than its
    // own name, or the new file can't be written.
    bool renameMacroFile(const QString &oldName, const QString &newName);

    // The macro files of the folder (not of its subfolders), sorted: names without ".bin" when
    // baseNames is true, else file names.
    QStringList macroFileNames(bool baseNames) const;

    // The current local time as "yyyy-MM-dd  hh-mm-ss" (two spaces).
    static QString macroTimeStamp();

    // "0x%02x" of every byte, joined: the form "mdfdata" keeps a buffer in.
    static QString encodeMdfData(const QVector<uchar> &bytes);
    // The bytes of an "mdfdata" text: split at "0x", empty parts skipped, each part's low 8 bits
    // (a part that is not hexadecimal gives 0).
    static QVector<uchar> decodeMdfData(const QString &mdfdata);

private:
    QString m_folder;
};
