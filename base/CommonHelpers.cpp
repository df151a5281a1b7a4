#include "CommonHelpers.h"

#include "platform/Clock.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QMutexLocker>
#include <QSaveFile>
#include <QTextCodec>
#include <QTextStream>
#include <QThread>
#include <QTimer>

namespace {

QMutex &logMutex()
{
    static QMutex mutex;
    return mutex;
}

QString &appDirOverride()
{
    static QString path;
    return path;
}

} // namespace

namespace {

// Cuts a text to `max` characters without splitting a surrogate pair.
QString cutText(const QString &text, int max)
{
    if (text.size() <= max)
        return text;
    int keep = max;
    if (keep > 0 && text.at(keep - 1).isHighSurrogate())
        --keep;
    return text.left(keep) + QStringLiteral("... (%1 characters)").arg(text.size());
}

QString logPath()
{
    return appDirPath() + QStringLiteral("/Log.txt");
}

} // namespace

QString logValue(const QString &value)
{
    return cutText(value, LogValueMaxChars);
}

void writeLog(const QString &text)
{
    QMutexLocker lock(&logMutex());
    const QString path = logPath();
    if (QFileInfo(path).size() >= LogRotateBytes) {
        const QString previous = path + QStringLiteral(".1");
        QFile::remove(previous);
        QFile::rename(path, previous);
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadWrite | QIODevice::Append | QIODevice::Unbuffered))
        return;
    QByteArray line;
    // A line that was cut short (the disk filled up) gets no line glued onto it.
    const qint64 size = file.size();
    char last = '\n';
    if (size > 0 && file.seek(size - 1) && file.read(&last, 1) == 1 && last != '\n')
        line += "\r\n";
    line += cutText(text, LogLineMaxChars).toUtf8();
    line += QDateTime::currentDateTime().toString(QStringLiteral("   yyyy MM dd hh:mm:ss:zzz")).toUtf8();
    line += "\r\n";
    // One write call: the line is whole in the file or cut at its end, never interleaved.
    file.write(line);
    file.close();
}

bool readDataFile(const QString &path, QByteArray &bytes, QString *why)
{
    bytes.clear();
    const auto refuse = [why](const QString &reason) {
        if (why)
            *why = reason;
        return false;
    };
    const QFileInfo info(path);
    if (!info.exists())
        return refuse(QStringLiteral("missing"));
    if (!info.isFile())
        return refuse(QStringLiteral("not a file"));
    if (info.size() > MaxDataFileBytes)
        return refuse(QStringLiteral("too large: %1 bytes, at most %2").arg(info.size()).arg(MaxDataFileBytes));
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return refuse(QStringLiteral("cannot be read: ") + file.errorString());
    // Read by the file's size, not by the limit: a read of the limit's length takes a buffer of
    // that length first, 8 MB for every small file. One byte more shows that the file grew since
    // its size was taken; the rest is then read, bounded by the limit.
    bytes = file.read(info.size() + 1);
    if (bytes.size() > info.size() && file.error() == QFileDevice::NoError)
        bytes += file.read(MaxDataFileBytes + 1 - bytes.size());
    if (bytes.size() > MaxDataFileBytes) {
        bytes.clear();
        return refuse(QStringLiteral("too large: more than %1 bytes").arg(MaxDataFileBytes));
    }
    if (file.error() != QFileDevice::NoError) {
        bytes.clear();
        return refuse(QStringLiteral("cannot be read: ") + file.errorString());
    }
    return true;
}

namespace {

// The text of an XML file as the parser decodes it for its markup: UTF-16 and UTF-32 by their byte
// order mark or, for UTF-16 without one, by the zero byte beside the first "<"; else byte for byte
// as UTF-8, which keeps every ASCII character of an ASCII-compatible encoding where it is.
QString markupText(const QByteArray &bytes)
{
    QTextCodec *utf8 = QTextCodec::codecForName("UTF-8");
    QTextCodec *codec = QTextCodec::codecForUtfText(bytes, utf8);
    if (codec == utf8 && bytes.size() >= 2) {
        if (bytes.at(0) == '<' && bytes.at(1) == '\0')
            codec = QTextCodec::codecForName("UTF-16LE");
        else if (bytes.at(0) == '\0' && bytes.at(1) == '<')
            codec = QTextCodec::codecForName("UTF-16BE");
    }
    return codec->toUnicode(bytes);
}

// Finds whether elements nest deeper than `limit`, without building anything: start, end and
// empty-element tags are told apart from comments, CDATA sections, processing instructions,
// declarations (the document type with its internal subset) and quoted attribute values the way
// the parser tells them apart. Malformed markup is counted on the deep side (a stray end tag does
// not lower the depth below 0, anything else after "<" opens an element), so a damaged file can
// never hide its nesting. Returns the line of the first element beyond the limit, 0 when none is.
int lineBeyondDepth(const QString &text, int limit)
{
    const int n = text.size();
    const QChar *s = text.constData();
    const auto at = [&](int i, QLatin1String literal) { return text.midRef(i, literal.size()) == literal; };
    // Past the first `end` from i; n when there is none (the parser stops at the end too).
    const auto past = [&](int i, QLatin1String end) {
        const int found = text.indexOf(end, i);
        return found < 0 ? n : found + end.size();
    };
    int depth = 0;
    int i = 0;
    while (i < n) {
        i = text.indexOf(QLatin1Char('<'), i);
        if (i < 0)
            break;
        if (at(i, QLatin1String("<!--"))) {
            i = past(i + 4, QLatin1String("-->"));
        } else if (at(i, QLatin1String("<![CDATA["))) {
            i = past(i + 9, QLatin1String("]]>"));
        } else if (at(i, QLatin1String("<?"))) {
            i = past(i + 2, QLatin1String("?>"));
        } else if (at(i, QLatin1String("<!"))) {
            // A declaration: quoted literals, and an internal subset in brackets that holds
            // declarations, comments and processing instructions of its own.
            int brackets = 0;
            QChar quote;
            for (i += 2; i < n; ++i) {
                const QChar c = s[i];
                if (!quote.isNull()) {
                    if (c == quote)
                        quote = QChar();
                } else if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
                    quote = c;
                } else if (brackets > 0 && at(i, QLatin1String("<!--"))) {
                    i = past(i + 4, QLatin1String("-->")) - 1;
                } else if (brackets > 0 && at(i, QLatin1String("<?"))) {
                    i = past(i + 2, QLatin1String("?>")) - 1;
                } else if (c == QLatin1Char('[')) {
                    ++brackets;
                } else if (c == QLatin1Char(']')) {
                    brackets = qMax(0, brackets - 1);
                } else if (c == QLatin1Char('>') && brackets == 0) {
                    ++i;
                    break;
                }
            }
        } else if (at(i, QLatin1String("</"))) {
            i = past(i + 2, QLatin1String(">"));
            depth = qMax(0, depth - 1);
        } else {
            // A start tag; its attribute values may hold ">" and "/".
            QChar quote;
            int j = i + 1;
            for (; j < n; ++j) {
                const QChar c = s[j];
                if (!quote.isNull()) {
                    if (c == quote)
                        quote = QChar();
                } else if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
                    quote = c;
                } else if (c == QLatin1Char('>')) {
                    break;
                }
            }
            if (j >= n)
                break; // an unterminated tag: the parser stops there
            const bool empty = s[j - 1] == QLatin1Char('/');
            if (!empty && ++depth > limit)
                return text.leftRef(i).count(QLatin1Char('\n')) + 1;
            i = j + 1;
        }
    }
    return 0;
}

} // namespace

bool loadDomFromFile(const QString &path, QDomDocument &doc, QString *why)
{
    doc = QDomDocument();
    QByteArray bytes;
    if (!readDataFile(path, bytes, why))
        return false;
    // Checked before the parser runs: it would build (and recurse through) every level.
    if (const int line = lineBeyondDepth(markupText(bytes), MaxXmlDepth)) {
        if (why)
            *why = QStringLiteral("elements nested deeper than %1 levels (line %2)").arg(MaxXmlDepth).arg(line);
        return false;
    }
    QDomDocument parsed;
    QString message;
    int line = 0;
    int column = 0;
    if (!parsed.setContent(bytes, false, &message, &line, &column)) {
        if (why)
            *why = QStringLiteral("not well-formed XML at line %1, column %2: %3").arg(line).arg(column).arg(message);
        return false;
    }
    doc = parsed;
    return true;
}

QDomDocument loadDomFromFile(const QString &path)
{
    QDomDocument doc;
    loadDomFromFile(path, doc);
    return doc;
}

bool loadDataDocument(const QString &path, const QString &root, QDomDocument &doc)
{
    QString why;
    if (!loadDomFromFile(path, doc, &why)) {
        writeLog(QStringLiteral("%1: refused, %2").arg(logValue(path), why));
        return false;
    }
    const QString tag = doc.documentElement().tagName();
    if (tag != root) {
        writeLog(QStringLiteral("%1: refused, its root element is \"%2\", not \"%3\"").arg(logValue(path), logValue(tag), root));
        doc = QDomDocument();
        return false;
    }
    return true;
}

bool saveDomToFile(const QString &path, const QDomDocument &doc)
{
    // The documents written here declare UTF-8 (a document without a declaration is written in
    // UTF-8 as well).
    QString text;
    {
        QTextStream out(&text);
        doc.save(out, 4);
    }
    // The parser takes U+FFFE and U+FFFF from a character reference in a file but refuses them
    // as characters: written as they are, a value read from such a file made the next save one
    // that could not be read at all (every key assignment in it lost). They are written back as
    // the references they were read from.
    text.replace(QChar(0xFFFE), QStringLiteral("&#xFFFE;"));
    text.replace(QChar(0xFFFF), QStringLiteral("&#xFFFF;"));
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    const QByteArray bytes = text.toUtf8();
    if (file.write(bytes) != bytes.size()) {
        file.cancelWriting();
        return false;
    }
    return file.commit();
}

QString appDirPath()
{
    const QString &over = appDirOverride();
    if (!over.isEmpty())
        return over;
    return QCoreApplication::applicationDirPath();
}

void setAppDirPathForTests(const QString &path)
{
    QString p = QDir::fromNativeSeparators(path);
    while (p.size() > 1 && p.endsWith(QLatin1Char('/')))
        p.chop(1);
    appDirOverride() = p;
}

namespace {
// Per thread: the input-holding waits running now, and whether one ran since the last delivery.
thread_local int t_heldBackDepth = 0;
thread_local bool t_heldBackSince = false;
} // namespace

InputHeldBack::InputHeldBack()
{
    ++t_heldBackDepth;
    t_heldBackSince = true;
}

InputHeldBack::~InputHeldBack()
{
    --t_heldBackDepth;
}

bool InputHeldBack::now()
{
    return t_heldBackDepth > 0;
}

void InputHeldBack::deliver()
{
    if (t_heldBackDepth > 0 || !t_heldBackSince || !QCoreApplication::instance())
        return;
    // The dispatcher looks at the window system's queue again only when something new arrives
    // there or it is woken: input held back alone would wait for the next event.
    // Cleared first: a hide or wait inside the pass below has nothing more to deliver, unless a
    // new held-back wait runs in it.
    t_heldBackSince = false;
    if (QAbstractEventDispatcher *dispatcher = QAbstractEventDispatcher::instance())
        dispatcher->wakeUp();
    QCoreApplication::processEvents();
}

QLocale plainNumberLocale()
{
    QLocale plain = QLocale::c();
    plain.setNumberOptions(plain.numberOptions() | QLocale::RejectGroupSeparator);
    return plain;
}

void waitWithEvents(int ms)
{
    if (ms <= 0)
        return;
    const qint64 us = Clock::scaledUs(ms);
    if (us <= 0)
        return;
    QElapsedTimer elapsed;
    elapsed.start();
    const qint64 ns = us * 1000;
    if (!QCoreApplication::instance()) {
        QThread::usleep(quint64(us));
        return;
    }
    // A timer wakes the dispatcher at the deadline, so the loop below blocks instead of spinning.
    QTimer wake;
    wake.setSingleShot(true);
    wake.setTimerType(Qt::PreciseTimer);
    while (true) {
        const qint64 leftNs = ns - elapsed.nsecsElapsed();
        if (leftNs <= 0)
            break;
        wake.start(int((leftNs + 999999) / 1000000));
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    }
    // A pass that began before the end may have been held up past it (a long paint, a busy
    // machine) without looking at what fell due meanwhile: one more pass, without blocking,
    // so that what came within the wait is handled within it, before the caller goes on.
    QCoreApplication::processEvents(QEventLoop::AllEvents);
}
