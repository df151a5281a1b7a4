/*
 * Creates one temporary root per process on first use. HOME and the XDG variables are pointed at
 * subfolders of it, and each subfolder is created.
 */
#include "UserFolders.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <memory>

namespace UserFolders {

static std::unique_ptr<QTemporaryDir> &rootDir()
{
    static std::unique_ptr<QTemporaryDir> dir;
    return dir;
}

void isolate(const QString &prefix)
{
    // Later calls reuse the first root, so a different prefix then has no effect; the folders are
    // made again and the variables set again.
    if (!rootDir())
        rootDir().reset(new QTemporaryDir(QDir::tempPath() + QLatin1Char('/') + prefix + QStringLiteral("-XXXXXX")));
    const QString base = rootDir()->path();
    const struct { const char *var; const char *sub; } folders[] = {
        {"HOME", "home"},
        {"XDG_CONFIG_HOME", "home/.config"},
        {"XDG_DATA_HOME", "home/.local/share"},
        {"XDG_CACHE_HOME", "home/.cache"},
        {"XDG_RUNTIME_DIR", "runtime"},
    };
    for (const auto &f : folders) {
        const QString path = base + QLatin1Char('/') + QLatin1String(f.sub);
        QDir().mkpath(path);
        qputenv(f.var, QFile::encodeName(path));
    }
    // The runtime folder gets owner-only access, as the XDG base directory rules require.
    QFile::setPermissions(base + QStringLiteral("/runtime"),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

QString root()
{
    return rootDir() ? rootDir()->path() : QString();
}

} // namespace UserFolders
