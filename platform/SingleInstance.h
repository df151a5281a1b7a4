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
    // runtime folder can't be used.
    bool tryLock();
    // Gives the lock up (also done by the destructor).
    void release();
    bool isLocked() const;

    QString lockFilePath() const { return m_path; }
    static QString lockFilePathFor(const QString &name);

private:
    QString m_path;
    std::unique_ptr<QLockFile> m_lock;
};
