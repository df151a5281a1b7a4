#include "SingleInstance.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QStandardPaths>

SingleInstance::SingleInstance(const QString &name)
    : m_path(lockFilePathFor(name))
{
}

SingleInstance::~SingleInstance()
{
    release();
}

QString SingleInstance::lockFilePathFor(const QString &name)
{
    // A relative XDG_RUNTIME_DIR is invalid; Qt 5 would take it (and make it) below the current
    // folder, so a hub started from another folder would find no lock and run beside this one.
    // The installer looks for the lock by the same rule.
    const QString runtime = QFile::decodeName(qgetenv("XDG_RUNTIME_DIR"));
    QString dir;
    if (runtime.isEmpty() || QDir::isAbsolutePath(runtime))
        dir = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (dir.isEmpty())
        dir = QDir::tempPath();
    return dir + QLatin1Char('/') + name + QStringLiteral(".lock");
}

bool SingleInstance::tryLock()
{
    if (isLocked())
        return true;
    QDir().mkpath(QFileInfo(m_path).absolutePath());
    m_lock.reset(new QLockFile(m_path));
    // No age limit: a lock is stale only when the process that wrote it is gone, which QLockFile
    // checks by its process id; a running hub keeps its lock however long it runs.
    m_lock->setStaleLockTime(0);
    // tryLock takes a stale lock over by itself.
    if (m_lock->tryLock(0))
        return true;
    m_lock.reset();
    return false;
}

void SingleInstance::release()
{
    if (m_lock) {
        m_lock->unlock();
        m_lock.reset();
    }
}

bool SingleInstance::isLocked() const
{
    return m_lock && m_lock->isLocked();
}
