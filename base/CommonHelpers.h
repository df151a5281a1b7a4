#pragma once

#include <QDomDocument>
#include <QString>

// Small helpers that every part of the hub uses and that know no widget. All of the hub's files
// live in its installation folder, the folder of the running executable.

// Appends one line to "Log.txt" of the installation folder: the text, the local time as
// "   yyyy MM dd hh:mm:ss:zzz", CR LF. Any thread may call it; lines never mix.
void writeLog(const QString &text);

// Parses a whole XML file. An unreadable or malformed file gives an empty document: a truncated
// file is never taken for a valid shorter one.
QDomDocument loadDomFromFile(const QString &path);
bool loadDomFromFile(const QString &path, QDomDocument &doc);

// Writes a document atomically (temporary file, then rename), 4-space indentation, in the encoding
// its XML declaration names (UTF-8 when none). False, with the old file untouched, on any error.
bool saveDomToFile(const QString &path, const QDomDocument &doc);

// The installation folder: forward slashes, no trailing slash.
QString appDirPath();
// Tests point the hub at an installation folder of their own before first use.
void setAppDirPathForTests(const QString &path);

// Returns after ms milliseconds of the hub's clock, processing the calling thread's events
// meanwhile. It blocks in the event dispatcher (no spinning) and lasts its full length also after
// the application has begun to quit. ms <= 0 returns at once.
void waitWithEvents(int ms);
