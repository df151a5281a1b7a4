#include "CommonHelpers.h"

#include "platform/Clock.h"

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
    // Bounded also when the file grows while it is read.
    bytes = file.read(MaxDataFileBytes + 1);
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

bool loadDomFromFile(const QString &path, QDomDocument &doc, QString *why)
{
    doc = QDomDocument();
    QByteArray bytes;
    if (!readDataFile(path, bytes, why))
        return false;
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
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    QTextStream out(&file);
    // QDomDocument::save writes in the encoding the declaration names; a document without one is
    // written in the stream's codec, which is UTF-8 here.
    out.setCodec("UTF-8");
    doc.save(out, 4);
    out.flush();
    if (out.status() != QTextStream::Ok) {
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
}
