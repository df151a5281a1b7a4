#pragma once

#include <QString>

#include <memory>

class QLockFile;

// Lets only one hub run per user: a lock file named after the application in the user's runtime
// folder. The lock of a hub that crashed is stale (its process is gone) and is taken over.
class SingleInstance
{
public:
    // `name` is the application name, e.g. "VORTAN HUB"; the file is "<runtime>/<name>.lock".
    explicit SingleInstance(const QString &name);
    ~SingleInstance();

    // True when this process now holds the lock; false when another live process holds it or the
    // lock can't be made. In the second case failure() says why.
    bool tryLock();
    // After a failed tryLock: empty when another live process holds the lock, else why no lock
    // could be made (the folder can't be made or written, something else stands at the file's
    // place), naming the path, for a start that fails to tell the user.
    QString failure() const { return m_failure; }
    // Gives the lock up (also done by the destructor).
    void release();
    bool isLocked() const;

    QString lockFilePath() const { return m_path; }
    static QString lockFilePathFor(const QString &name);

private:
    QString m_path;
    QString m_failure;
    std::unique_ptr<QLockFile> m_lock;
};
