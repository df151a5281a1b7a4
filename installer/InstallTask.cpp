#include "InstallTask.h"

#include "FileSliceDevice.h"
#include "InstallerClock.h"
#include "JlCompress.h"
#include "PayloadTrailer.h"
#include "Registration.h"

#include <quazip/quazip.h>

#include <QDebug>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <memory>

namespace Installer {

QString failedText()
{
    return QStringLiteral("安装失败");
}

QString hubRunningText()
{
    return QStringLiteral("请先关闭 VORTAN HUB");
}

QString hubLockPath(const QString &exeName)
{
    // The hub takes "<application name>.lock"; Qt names an application after its file name up to
    // the first dot.
    const QString appName = exeName.section(QLatin1Char('.'), 0, 0);
    return QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation) + QLatin1Char('/') + appName
        + QStringLiteral(".lock");
}

static QString canonicalOrClean(const QString &path)
{
    const QString canonical = QFileInfo(path).canonicalFilePath();
    return canonical.isEmpty() ? QDir::cleanPath(QDir(path).absolutePath()) : canonical;
}

static bool isSameOrInside(const QString &path, const QString &folder)
{
    if (path == folder)
        return true;
    const QString prefix = folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/');
    return path.startsWith(prefix);
}

PreviousInstall judgePreviousInstall(const Registration::UninstallRecord *record)
{
    PreviousInstall previous;
    if (!record) {
        previous.reason = QStringLiteral("no uninstall record");
        return previous;
    }
    previous.exeName = record->exeName;
    const QString installPath = record->installPath;
    if (installPath.isEmpty() || !QDir::isAbsolutePath(installPath)) {
        previous.reason = QStringLiteral("InstallPath \"%1\" is not absolute").arg(installPath);
        return previous;
    }
    if (!Registration::isPlainFileName(record->exeName)) {
        previous.reason = QStringLiteral("ExeName \"%1\" is not a plain file name").arg(record->exeName);
        return previous;
    }
    const QFileInfo exe(installPath + QLatin1Char('/') + record->exeName);
    if (!exe.isFile()) {
        previous.reason = QStringLiteral("%1 holds no %2").arg(installPath, record->exeName);
        return previous;
    }
    const QString folder = QFileInfo(installPath).canonicalFilePath();
    const QString home = canonicalOrClean(QDir::homePath());
    if (folder.isEmpty() || folder == QLatin1String("/") || isSameOrInside(home, folder)) {
        previous.reason = QStringLiteral("%1 is the root, the home folder or above it").arg(installPath);
        return previous;
    }
    for (int type = QStandardPaths::DesktopLocation; type <= QStandardPaths::AppConfigLocation; ++type) {
        const auto location = static_cast<QStandardPaths::StandardLocation>(type);
        QStringList paths = QStandardPaths::standardLocations(location);
        paths << QStandardPaths::writableLocation(location);
        for (const QString &p : qAsConst(paths)) {
            if (!p.isEmpty() && canonicalOrClean(p) == folder) {
                previous.reason = QStringLiteral("%1 is a standard location").arg(installPath);
                return previous;
            }
        }
    }
    previous.valid = true;
    previous.path = folder;
    return previous;
}

bool removeDirRecursive(const QString &path, const QString &keep)
{
    if (path.isEmpty())
        return false;
    const QFileInfo info(path);
    if (info.isSymLink())
        return QFile::remove(path);
    if (!info.exists())
        return true;
    if (!keep.isEmpty() && QDir::cleanPath(info.absoluteFilePath()) == keep)
        return false;

    QDir dir(path);
    // Hidden and system entries are not listed, so they stay, with the folders that hold them.
    const QFileInfoList entries =
        dir.entryInfoList(QDir::Dirs | QDir::Files | QDir::Drives | QDir::NoDotAndDotDot, QDir::NoSort);
    for (const QFileInfo &entry : entries) {
        const QString entryPath = QDir::cleanPath(entry.absoluteFilePath());
        if (!keep.isEmpty() && entryPath == keep)
            continue;
        if (entry.isSymLink())
            QFile::remove(entryPath);
        else if (entry.isDir())
            removeDirRecursive(entryPath, keep);
        else
            dir.remove(entry.fileName());
    }
    return QDir().rmdir(info.absoluteFilePath());
}

static bool copyOneFile(const QString &from, const QString &to)
{
    const QFileInfo source(from);
    if (source.isSymLink() || !source.isFile())
        return true; // links are not followed out of an installation
    if (!QDir().mkpath(QFileInfo(to).absolutePath()))
        return false;
    if (QFileInfo(to).exists() || QFileInfo(to).isSymLink())
        QFile::remove(to);
    if (!QFile::copy(from, to)) {
        qDebug() << "cannot copy" << from << "to" << to;
        return false;
    }
    return true;
}

static bool copyFolderTree(const QString &from, const QString &to)
{
    const QFileInfo root(from);
    if (root.isSymLink() || !root.isDir())
        return true;
    if (!QDir().mkpath(to))
        return false;
    const QFileInfoList entries = QDir(from).entryInfoList(
        QDir::Dirs | QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
    for (const QFileInfo &entry : entries) {
        const QString target = to + QLatin1Char('/') + entry.fileName();
        if (entry.isSymLink())
            continue;
        if (entry.isDir() ? !copyFolderTree(entry.absoluteFilePath(), target)
                          : !copyOneFile(entry.absoluteFilePath(), target))
            return false;
    }
    return true;
}

bool copyUserFiles(const QString &from, const QString &to)
{
    // The hub moves an overlong log aside into "Log.txt.1": both are the user's history.
    for (const char *name : {"data.ini", "Log.txt", "Log.txt.1"}) {
        if (!copyOneFile(from + QLatin1Char('/') + QLatin1String(name), to + QLatin1Char('/') + QLatin1String(name)))
            return false;
    }
    const QString products = from + QStringLiteral("/Products");
    if (QFileInfo(products).isSymLink() || !QFileInfo(products).isDir())
        return true;
    const QFileInfoList dirs = QDir(products).entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
    for (const QFileInfo &product : dirs) {
        if (product.isSymLink())
            continue;
        const QString dirName = product.fileName();
        const QString oldDir = product.absoluteFilePath();
        const QString newDir = to + QStringLiteral("/Products/") + dirName;
        if (!copyFolderTree(oldDir + QStringLiteral("/UserConfig"), newDir + QStringLiteral("/UserConfig"))
            || !copyFolderTree(oldDir + QStringLiteral("/moidefConfig"), newDir + QStringLiteral("/moidefConfig"))
            || !copyOneFile(oldDir + QStringLiteral("/PageParam.ini"), newDir + QStringLiteral("/PageParam.ini")))
            return false;

        // The active configuration follows the user when the new installation has that file, and
        // so do the mouse page's leader-line assignments (one key per line).
        const QString iniName = QLatin1Char('/') + dirName + QStringLiteral("_data.ini");
        const QFileInfo oldIni(oldDir + iniName);
        const QString newIniPath = newDir + iniName;
        if (oldIni.isSymLink() || !oldIni.isFile() || !QFileInfo(newIniPath).isFile())
            continue;
        QSettings oldSettings(oldIni.absoluteFilePath(), QSettings::IniFormat);
        oldSettings.setIniCodec("utf-8");
        QSettings newSettings(newIniPath, QSettings::IniFormat);
        newSettings.setIniCodec("utf-8");
        bool changed = false;

        const QString key = QStringLiteral("default/UserConfig");
        const QString active = oldSettings.value(key).toString();
        if (!active.isEmpty() && QFileInfo(newDir + QStringLiteral("/UserConfig/") + active + QStringLiteral(".xml")).isFile()
            && newSettings.value(key).toString() != active) {
            newSettings.setValue(key, active);
            changed = true;
        }

        const QString linesGroup = QStringLiteral("MouseLines");
        oldSettings.beginGroup(linesGroup);
        const QStringList lines = oldSettings.childKeys();
        if (!lines.isEmpty()) {
            // The user's set of lines is whole: it replaces whatever the new file holds.
            newSettings.remove(linesGroup);
            newSettings.beginGroup(linesGroup);
            for (const QString &line : lines)
                newSettings.setValue(line, oldSettings.value(line));
            newSettings.endGroup();
            changed = true;
        }
        oldSettings.endGroup();

        if (!changed)
            continue;
        newSettings.sync();
        if (newSettings.status() != QSettings::NoError) {
            qDebug() << "cannot write" << newIniPath;
            return false;
        }
    }
    return true;
}

bool moveTreeOver(const QString &from, const QString &to, bool overwrite)
{
    bool ok = true;
    const QFileInfoList entries = QDir(from).entryInfoList(
        QDir::Dirs | QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
    for (const QFileInfo &entry : entries) {
        const QString source = entry.absoluteFilePath();
        const QString target = to + QLatin1Char('/') + entry.fileName();
        const QFileInfo existing(target);
        if (!existing.exists() && !existing.isSymLink()) {
            if (!QDir().rename(source, target)) {
                qDebug() << "cannot move" << source << "to" << target;
                ok = false;
            }
            continue;
        }
        if (entry.isDir() && !entry.isSymLink() && existing.isDir() && !existing.isSymLink()) {
            ok = moveTreeOver(source, target, overwrite) && ok;
            QDir().rmdir(source);
            continue;
        }
        if (!overwrite)
            continue;
        if (existing.isDir() && !existing.isSymLink()) {
            qDebug() << "a folder stands where" << target << "goes";
            ok = false;
            continue;
        }
        if (!QFile::remove(target) || !QDir().rename(source, target)) {
            qDebug() << "cannot replace" << target;
            ok = false;
        }
    }
    return ok;
}

// A name beside `target` that does not exist yet, for the new folder or the old one.
static QString freshSiblingName(const QString &target, const QString &tag)
{
    QTemporaryDir probe(QFileInfo(target).absolutePath() + QStringLiteral("/.") + QFileInfo(target).fileName()
                        + QLatin1Char('.') + tag + QStringLiteral("-XXXXXX"));
    if (!probe.isValid())
        return QString();
    return probe.path(); // removed again when `probe` goes
}

static bool isEmptyDir(const QString &path)
{
    return QDir(path).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot).isEmpty();
}

// Puts the unpacked folder where the installation goes. The previous installation, when it is
// that very folder, is first moved aside so that a failed rename can put it back.
static bool placeInstallation(const QString &staging, const QString &target, const PreviousInstall &previous,
                              QString *setAside)
{
    const QFileInfo info(target);
    if (!info.exists() && !info.isSymLink())
        return QDir().rename(staging, target);
    if (!info.isDir()) {
        qDebug() << target << "is not a folder";
        return false;
    }
    if (previous.valid && canonicalOrClean(target) == previous.path) {
        const QString aside = freshSiblingName(target, QStringLiteral("old"));
        if (aside.isEmpty() || !QDir().rename(target, aside)) {
            qDebug() << "cannot move the previous installation aside";
            return false;
        }
        if (!QDir().rename(staging, target)) {
            qDebug() << "cannot move the new installation in place";
            QDir().rename(aside, target);
            return false;
        }
        *setAside = aside;
        return true;
    }
    if (!info.isSymLink() && isEmptyDir(target)) {
        if (!QDir().rmdir(target))
            return false;
        if (QDir().rename(staging, target))
            return true;
        QDir().mkdir(target);
        return false;
    }
    // An unrelated folder with files in it: the new files go over whatever is there.
    const bool moved = moveTreeOver(staging, target, true);
    QDir(staging).removeRecursively();
    return moved;
}

void runInstallTask(const QString &installFolder, const QString &payloadPath, InstallJob *job)
{
    InstallResult &result = job->mutableResult();
    result = InstallResult();
    result.failText = failedText();
    const QString target = QDir::cleanPath(QDir(installFolder).absolutePath());
    result.installDir = installFolder;

    emit job->signalUpdateProgress(0.1);
    emit job->signalUpdateState(QStringLiteral("卸载中..."));

    Registration::UninstallRecord record;
    const bool hasRecord = Registration::readUninstallRecord(record);
    result.previous = judgePreviousInstall(hasRecord ? &record : nullptr);
    if (!result.previous.valid && hasRecord)
        qDebug() << "the previous installation is left alone:" << result.previous.reason;

    InstallerClock::waitWithEvents(500);

    qDebug() << payloadPath;
    QFile self(payloadPath);
    if (!openForRead(self))
        return;
    PayloadTrailer trailer;
    if (!readPayloadTrailer(self, trailer))
        return;
    self.close();
    result.trailerFields = trailer.fields;
    if (!Registration::isPlainFileName(trailer.field(2))) {
        qDebug() << "the payload names no plain executable:" << trailer.field(2);
        return;
    }
    if (target == QLatin1String("/")) {
        qDebug() << "cannot install into /";
        return;
    }

    // A running hub would go on writing into the folder being replaced; while the installer holds
    // its lock no new hub starts.
    QLockFile hubLock(hubLockPath(trailer.field(2)));
    hubLock.setStaleLockTime(0);
    if (!hubLock.tryLock(0)) {
        if (hubLock.error() == QLockFile::LockFailedError) {
            qDebug() << "the hub is running";
            result.failText = hubRunningText();
            return;
        }
        qDebug() << "cannot take the hub's lock" << hubLockPath(trailer.field(2)) << "; going on";
    }

    emit job->signalUpdateProgress(0.3);
    emit job->signalUpdateState(QStringLiteral("解包中..."));

    const QString parent = QFileInfo(target).absolutePath();
    if (!QDir().mkpath(parent)) {
        qDebug() << "cannot create" << parent;
        return;
    }
    QTemporaryDir stagingDir(parent + QStringLiteral("/.") + QFileInfo(target).fileName()
                             + QStringLiteral(".new-XXXXXX"));
    if (!stagingDir.isValid()) {
        qDebug() << "cannot create a folder beside" << target << stagingDir.errorString();
        return;
    }
    const QString staging = stagingDir.path();
    QFile::setPermissions(staging, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner
                                       | QFileDevice::ReadUser | QFileDevice::WriteUser | QFileDevice::ExeUser
                                       | QFileDevice::ReadGroup | QFileDevice::ExeGroup
                                       | QFileDevice::ReadOther | QFileDevice::ExeOther);

    FileSliceDevice archiveBytes(payloadPath, trailer.archiveOffset, trailer.archiveLength);
    QuaZip archive(&archiveBytes);

    emit job->signalUpdateProgress(0.6);
    emit job->signalUpdateState(QStringLiteral("安装程序中..."));

    JlCompress unpacker;
    QObject::connect(&unpacker, &JlCompress::signalUnCompressProgress, &unpacker,
                     [job](int cur, int total) {
                         emit job->signalUpdateProgress(0.6 + 0.4 * double(cur) / double(total));
                     },
                     Qt::DirectConnection);
    const QStringList unpacked = unpacker.unpackArchive(archive, staging);
    if (unpacked.isEmpty()) {
        qDebug() << "unpacking failed";
        return; // the new folder goes with stagingDir
    }
    // A payload without the program it names would replace a working installation with one whose
    // launchers point at nothing.
    const QFileInfo hub(staging + QLatin1Char('/') + trailer.field(2));
    if (hub.isSymLink() || !hub.isFile() || !hub.isExecutable()) {
        qDebug() << "the payload holds no executable" << trailer.field(2);
        return;
    }

    if (result.previous.valid && !copyUserFiles(result.previous.path, staging)) {
        qDebug() << "cannot carry the user's files over";
        return;
    }

    QString setAside;
    if (!placeInstallation(staging, target, result.previous, &setAside)) {
        qDebug() << "cannot put the installation in place at" << target;
        return;
    }
    stagingDir.setAutoRemove(false);

    if (result.previous.valid) {
        const QString keep = canonicalOrClean(target);
        if (!setAside.isEmpty()) {
            removeDirRecursive(setAside);
            // What the removal keeps (hidden entries) stays in the installation folder, as it
            // would have had the old files been deleted in place.
            if (QFileInfo::exists(setAside)) {
                moveTreeOver(setAside, target, false);
                removeDirRecursive(setAside);
            }
        } else {
            removeDirRecursive(result.previous.path, keep);
        }
    }
    if (hubLock.isLocked())
        hubLock.unlock();
    result.success = true;
}

} // namespace Installer
