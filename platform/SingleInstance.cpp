#include "SingleInstance.h"

#include "linux/ProcessUser.h"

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
    // Qt gives no temporary folder when TMPDIR names a folder that is not there; the lock would
    // go to "/", which a user cannot write. The C library falls back to /tmp the same way.
    if (dir.isEmpty())
        dir = QStringLiteral("/tmp");
    return dir + QLatin1Char('/') + name + QStringLiteral(".lock");
}

namespace {

bool hasLockInfo(const QLockFile &lock)
{
    qint64 pid = 0;
    QString host;
    QString program;
    return lock.getLockInfo(&pid, &host, &program);
}

} // namespace

bool SingleInstance::tryLock()
{
    m_failure.clear();
    if (isLocked())
        return true;
    const QString dir = QFileInfo(m_path).absolutePath();
    if (!QDir().mkpath(dir)) {
        m_failure = QStringLiteral("cannot make the folder \"%1\" for the lock file").arg(dir);
        return false;
    }
    m_lock.reset(new QLockFile(m_path));
    // No age limit: a lock is stale only when the process that wrote it is gone, which QLockFile
    // checks by its process id; a running hub keeps its lock however long it runs.
    m_lock->setStaleLockTime(0);
    // tryLock takes a stale lock over by itself.
    if (m_lock->tryLock(0))
        return true;
    switch (m_lock->error()) {
    case QLockFile::LockFailedError:
        // QLockFile says the same when a folder or another non-file stands where the lock should
        // be: no program holds that, and nothing would ever clear it.
        if (!QFileInfo(m_path).isFile())
            m_failure = QStringLiteral("\"%1\" is not a lock file").arg(m_path);
        // A lock in a folder shared by all users (the temporary folder) may be another user's.
        else if (QFileInfo(m_path).ownerId() != processUserId())
            m_failure = QStringLiteral("the lock file \"%1\" belongs to another user").arg(m_path);
        // A lock that names no program (a file left empty or damaged) is never taken as stale:
        // without a word every later start would end here until the file is removed by hand.
        else if (!hasLockInfo(*m_lock))
            m_failure = QStringLiteral("the lock file \"%1\" names no program").arg(m_path);
        break;
    case QLockFile::PermissionError:
        m_failure = QStringLiteral("no permission to write the lock file \"%1\"").arg(m_path);
        break;
    default:
        m_failure = QStringLiteral("cannot write the lock file \"%1\"").arg(m_path);
        break;
    }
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
