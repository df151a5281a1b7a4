#pragma once

#include <QDomDocument>
#include <QLocale>
#include <QString>

// Small helpers that every part of the hub uses and that know no widget. All of the hub's files
// live in its installation folder, the folder of the running executable.

// Appends one line to "Log.txt" of the installation folder: the text, the local time as
// "   yyyy MM dd hh:mm:ss:zzz", CR LF. Any thread may call it; lines never mix. Each line goes
// out in one write; a line that follows one cut short (a full disk) starts on a line of its own.
// Past LogRotateBytes the old content moves to "Log.txt.1" (one previous file) and "Log.txt"
// starts again. A text longer than LogLineMaxChars is cut.
void writeLog(const QString &text);
constexpr qint64 LogRotateBytes = 4 * 1024 * 1024;
constexpr int LogLineMaxChars = 2000;

// A value for a log line (a model code, a file name, an attribute): cut to LogValueMaxChars
// characters, with its full length noted, so that a damaged file cannot flood the log.
QString logValue(const QString &value);
constexpr int LogValueMaxChars = 200;

// Data files far beyond any real one (the shipped ones are a few KB) are refused unread, so a
// damaged or hostile file cannot stall the hub or take its memory.
constexpr qint64 MaxDataFileBytes = 8 * 1024 * 1024;

// Reads a whole data file of at most MaxDataFileBytes. On refusal `why` (when given) says why:
// missing, not a file, cannot be read, too large.
bool readDataFile(const QString &path, QByteArray &bytes, QString *why = nullptr);

// Elements nested deeper than this are refused before a document is built: the DOM parser recurses
// once per level and a file a few hundred KB long could exhaust the stack. The shipped files nest a
// handful of levels.
constexpr int MaxXmlDepth = 256;

// Parses a whole XML file. A missing, too large, unreadable, malformed or too deeply nested file
// gives an empty document: a truncated file is never taken for a valid shorter one. `why` (when
// given) says why, for a malformed file with the parser's message, line and column.
QDomDocument loadDomFromFile(const QString &path);
bool loadDomFromFile(const QString &path, QDomDocument &doc, QString *why = nullptr);

// Loads an XML data file whose root element must be `root`. A file that is refused (as above) or
// has another root gives an empty document and one log line naming the file and why.
bool loadDataDocument(const QString &path, const QString &root, QDomDocument &doc);

// Writes a document atomically (temporary file, then rename), 4-space indentation, in UTF-8 (the
// encoding the callers' declarations name). False, with the old file untouched, on any error.
bool saveDomToFile(const QString &path, const QDomDocument &doc);

// The installation folder: forward slashes, no trailing slash.
QString appDirPath();
// Tests point the hub at an installation folder of their own before first use.
void setAppDirPathForTests(const QString &path);

// For a number field's validator: plain digits only. The fields read their text as a plain number,
// while a validator of the user's locale lets "1,600" (or "1.600") through, which read plainly is
// no number at all.
QLocale plainNumberLocale();

// Returns after ms milliseconds of the hub's clock, processing the calling thread's events
// meanwhile. It blocks in the event dispatcher (no spinning) and lasts its full length also after
// the application has begun to quit. ms <= 0 returns at once.
void waitWithEvents(int ms);

// User input that a wait holds back stays queued until the thread's events are next processed in
// full, and is then delivered to whatever the window shows by then. A wait that processes events
// without input (a device command's pauses) marks itself with this guard, so that the busy mask can
// take what was held back before it goes.
class InputHeldBack
{
public:
    InputHeldBack();
    ~InputHeldBack();
    InputHeldBack(const InputHeldBack &) = delete;
    InputHeldBack &operator=(const InputHeldBack &) = delete;

    // Inside such a wait on the calling thread: a full pass of events must not run now.
    static bool now();
    // Outside such a wait, and only if one ran on the calling thread since the last delivery:
    // delivers at once whatever input it may have held back.
    static void deliver();
};
