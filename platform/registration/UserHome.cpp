#include "UserHome.h"

#include <QDir>
#include <QFile>

#include <pwd.h>
#include <unistd.h>

#include <vector>

namespace UserHome {

namespace {

QString passwordDatabaseHome()
{
    long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
    if (size <= 0)
        size = 16384;
    std::vector<char> buffer(size_t(size), '\0');
    struct passwd entry;
    struct passwd *found = nullptr;
    if (::getpwuid_r(::geteuid(), &entry, buffer.data(), buffer.size(), &found) != 0 || !found || !found->pw_dir)
        return QString();
    return QFile::decodeName(found->pw_dir);
}

} // namespace

QString path()
{
    const QString home = QFile::decodeName(qgetenv("HOME"));
    if (QDir::isAbsolutePath(home))
        return home;
    const QString listed = passwordDatabaseHome();
    return QDir::isAbsolutePath(listed) ? listed : QString();
}

bool settle()
{
    if (QDir::isAbsolutePath(QFile::decodeName(qgetenv("HOME"))))
        return true;
    const QString home = path();
    if (home.isEmpty())
        return false;
    qputenv("HOME", QFile::encodeName(home));
    return true;
}

} // namespace UserHome
