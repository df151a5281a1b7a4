#include "CommonHelpers.h"

#include "platform/Clock.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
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

void writeLog(const QString &text)
{
    QMutexLocker lock(&logMutex());
    QFile file(appDirPath() + QStringLiteral("/Log.txt"));
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append))
        return;
    QTextStream out(&file);
    out.setCodec("UTF-8");
    out << text << QDateTime::currentDateTime().toString(QStringLiteral("   yyyy MM dd hh:mm:ss:zzz"))
        << "\r\n";
    out.flush();
    file.close();
}

bool loadDomFromFile(const QString &path, QDomDocument &doc)
{
    doc = QDomDocument();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    QDomDocument parsed;
    if (!parsed.setContent(&file, false))
        return false;
    doc = parsed;
    return true;
}

QDomDocument loadDomFromFile(const QString &path)
{
    QDomDocument doc;
    loadDomFromFile(path, doc);
    return doc;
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
