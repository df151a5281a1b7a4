#include "InstallTask.h"

#include "FileSliceDevice.h"
#include "InstallerClock.h"
#include "JlCompress.h"
#include "PayloadTrailer.h"
#include "Registration.h"

#include <quazip/quazip.h>

#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QSet>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <algorithm>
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
    // The hub's folder rule: the runtime folder, or the temporary folder when it has none or
    // XDG_RUNTIME_DIR is relative (invalid; Qt 5 would take it below the current folder).
    const QString runtime = QFile::decodeName(qgetenv("XDG_RUNTIME_DIR"));
    QString dir;
    if (runtime.isEmpty() || QDir::isAbsolutePath(runtime))
        dir = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (dir.isEmpty())
        dir = QDir::tempPath();
    // No temporary folder from Qt when TMPDIR names a folder that is not there: /tmp, as the hub.
    if (dir.isEmpty())
        dir = QStringLiteral("/tmp");
    return dir + QLatin1Char('/') + appName + QStringLiteral(".lock");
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
    // Every hub an installer puts in place is a program; a file of that name that is none (a note,
    // a document) says the record names someone else's folder, whose files must neither go nor be
    // carried into the new installation as the user's. A hub built for another machine (a home
    // shared between machines) is still one.
    QString notAProgram;
    if (!isElfProgram(exe.filePath(), &notAProgram)) {
        previous.reason = QStringLiteral("%1 in %2 is no hub: %3").arg(record->exeName, installPath, notAProgram);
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

// True when the folder that holds `relative` is reached from the canonical `root` without
// passing a symbolic link (and exists).
static bool isReachedDirectly(const QString &root, const QString &relative)
{
    const int slash = relative.lastIndexOf(QLatin1Char('/'));
    if (slash < 0)
        return true;
    const QString parent = root + QLatin1Char('/') + relative.left(slash);
    return QFileInfo(parent).canonicalFilePath() == parent;
}

void removeInstalledEntries(const QString &folder, const QStringList &entries, const QString &keep)
{
    const QString root = QFileInfo(folder).canonicalFilePath();
    if (root.isEmpty() || !QFileInfo(root).isDir())
        return;
    const QString keepPath = keep.isEmpty() ? QString() : canonicalOrClean(keep);
    const auto isKept = [&keepPath](const QString &path) {
        return !keepPath.isEmpty() && isSameOrInside(path, keepPath);
    };

    QSet<QString> folders; // relative, without the final "/"
    for (const QString &entry : entries) {
        if (!Registration::isInnerRelativePath(entry)) {
            qDebug() << "not a path inside the installation:" << entry;
            continue;
        }
        const bool listedAsFolder = entry.endsWith(QLatin1Char('/'));
        const QString relative = listedAsFolder ? entry.chopped(1) : entry;
        for (int slash = relative.indexOf(QLatin1Char('/')); slash >= 0;
             slash = relative.indexOf(QLatin1Char('/'), slash + 1))
            folders.insert(relative.left(slash));
        if (listedAsFolder) {
            folders.insert(relative);
            continue;
        }
        const QString path = root + QLatin1Char('/') + relative;
        if (isKept(path) || !isReachedDirectly(root, relative))
            continue;
        const QFileInfo info(path);
        if (info.isSymLink()) {
            QFile::remove(path); // the link itself, never what it points at
            continue;
        }
        if (!info.exists())
            continue;
        if (info.isDir()) {
            qDebug() << path << "is a folder now, not the file that was installed: kept";
            continue;
        }
        if (!QFile::remove(path))
            qDebug() << "cannot remove" << path;
    }

    // Deepest first, so that a folder is tried after what it holds; only empty ones go.
    QStringList ordered = folders.values();
    std::sort(ordered.begin(), ordered.end(), [](const QString &a, const QString &b) {
        const int da = a.count(QLatin1Char('/'));
        const int db = b.count(QLatin1Char('/'));
        return da != db ? da > db : a < b;
    });
    for (const QString &relative : qAsConst(ordered)) {
        const QString path = root + QLatin1Char('/') + relative;
        const QFileInfo info(path);
        if (isKept(path) || !isReachedDirectly(root, relative) || info.isSymLink() || !info.isDir())
            continue;
        QDir().rmdir(path);
    }
    if (!isKept(root))
        QDir().rmdir(root);
}

// Reads the ELF identification and the type and machine fields. False for anything else.
namespace {
struct ElfKind
{
    int wordClass = 0; // 1: 32-bit, 2: 64-bit
    int byteOrder = 0; // 1: little-endian, 2: big-endian
    quint16 type = 0;
    quint16 machine = 0;
};
} // namespace

static bool readElfKind(const QByteArray &header, ElfKind &kind, QString *why)
{
    const auto fail = [why](const QString &text) {
        if (why)
            *why = text;
        return false;
    };
    if (header.size() < 16 || !header.startsWith(QByteArray("\x7f" "ELF", 4)))
        return fail(QStringLiteral("not an ELF file"));
    kind.wordClass = quint8(header.at(4));
    kind.byteOrder = quint8(header.at(5));
    if (kind.wordClass != 1 && kind.wordClass != 2)
        return fail(QStringLiteral("unknown ELF class %1").arg(kind.wordClass));
    if (kind.byteOrder != 1 && kind.byteOrder != 2)
        return fail(QStringLiteral("unknown ELF byte order %1").arg(kind.byteOrder));
    if (quint8(header.at(6)) != 1)
        return fail(QStringLiteral("unknown ELF version %1").arg(quint8(header.at(6))));
    // The whole file header: 52 bytes for 32-bit files, 64 for 64-bit ones.
    if (header.size() < (kind.wordClass == 1 ? 52 : 64))
        return fail(QStringLiteral("the ELF header is cut short"));
    const auto half = [&header, &kind](int at) {
        const quint8 a = quint8(header.at(at));
        const quint8 b = quint8(header.at(at + 1));
        return quint16(kind.byteOrder == 1 ? (a | b << 8) : (b | a << 8));
    };
    kind.type = half(16);
    kind.machine = half(18);
    return true;
}

bool elfHeaderRunsLike(const QByteArray &header, const QByteArray &reference, QString *why)
{
    ElfKind own;
    if (!readElfKind(reference, own, why)) {
        if (why)
            *why = QStringLiteral("this program's own header: ") + *why;
        return false;
    }
    ElfKind kind;
    if (!readElfKind(header, kind, why))
        return false;
    const auto fail = [why](const QString &text) {
        if (why)
            *why = text;
        return false;
    };
    // An executable (2) or a position-independent one (3); objects and core files do not run.
    if (kind.type != 2 && kind.type != 3)
        return fail(QStringLiteral("ELF type %1 is no program").arg(kind.type));
    if (kind.wordClass != own.wordClass)
        return fail(QStringLiteral("a %1-bit program").arg(kind.wordClass == 1 ? 32 : 64));
    if (kind.byteOrder != own.byteOrder)
        return fail(QStringLiteral("a program of the other byte order"));
    if (kind.machine != own.machine)
        return fail(QStringLiteral("a program for machine %1, not %2").arg(kind.machine).arg(own.machine));
    return true;
}

static QByteArray fileHeader(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray();
    return file.read(64);
}

bool isElfProgram(const QString &path, QString *why)
{
    const QByteArray header = fileHeader(path);
    ElfKind kind;
    if (!readElfKind(header, kind, why))
        return false;
    if (kind.type != 2 && kind.type != 3) {
        if (why)
            *why = QStringLiteral("ELF type %1 is no program").arg(kind.type);
        return false;
    }
    return true;
}

bool isProgramForThisMachine(const QString &path, QString *why)
{
    // The installer is built for this machine together with the hub, and this machine runs it.
    return elfHeaderRunsLike(fileHeader(path), fileHeader(ownProgramFile()), why);
}

QString ownProgramFile()
{
    const QString running = QStringLiteral("/proc/self/exe");
    if (QFileInfo(running).isReadable())
        return running;
    return QCoreApplication::applicationFilePath();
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

// The music tab keeps the user's choices in the product's lighting tables, a file that every
// version ships anew: the chosen music effect, whether music lighting is on, and each effect's
// colour, multicolour, gain and smoothing. They go into the new file for the effects it still
// has; the tables themselves come from the new version. False only when the new file cannot be
// written.
static bool carryMusicSettings(const QString &oldDir, const QString &newDir)
{
    const QString name = QStringLiteral("/rhythmLight.ini");
    const QFileInfo oldFile(oldDir + name);
    const QFileInfo newFile(newDir + name);
    if (oldFile.isSymLink() || !oldFile.isFile() || newFile.isSymLink() || !newFile.isFile())
        return true;
    QSettings oldSettings(oldFile.absoluteFilePath(), QSettings::IniFormat);
    oldSettings.setIniCodec("utf-8");
    QSettings newSettings(newFile.absoluteFilePath(), QSettings::IniFormat);
    newSettings.setIniCodec("utf-8");
    const QStringList newSections = newSettings.childGroups();
    bool changed = false;
    const auto carry = [&](const QString &key) {
        const QVariant value = oldSettings.value(key);
        if (!value.isValid() || newSettings.value(key) == value)
            return;
        newSettings.setValue(key, value);
        changed = true;
    };

    const QString audio = QStringLiteral("AudioParam");
    for (const QString &section : oldSettings.childGroups()) {
        if (section == audio || !newSections.contains(section))
            continue;
        for (const char *key : {"LabelColorMap", "MColour", "SliderGain", "SliderSmooth"})
            carry(section + QLatin1Char('/') + QLatin1String(key));
    }
    carry(audio + QStringLiteral("/OPen"));
    const QString chosenKey = audio + QStringLiteral("/DefaultAudio");
    if (newSections.contains(oldSettings.value(chosenKey).toString()))
        carry(chosenKey);

    if (!changed)
        return true;
    newSettings.sync();
    if (newSettings.status() != QSettings::NoError) {
        qDebug() << "cannot write" << newFile.absoluteFilePath();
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
            || !copyOneFile(oldDir + QStringLiteral("/PageParam.ini"), newDir + QStringLiteral("/PageParam.ini"))
            || !carryMusicSettings(oldDir, newDir))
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

// The entries under `folder`, relative, for the log.
static QStringList snapshotNames(const QString &folder)
{
    QStringList names;
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        names << QDir(folder).relativeFilePath(it.next());
    return names;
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
    // A chosen folder that is a symbolic link (an installation kept on another disk, say) is
    // installed where the link leads: the new folder is unpacked beside that one and renamed into
    // place there, so the link stays a link and no rename has to cross a file system.
    const QString target = canonicalOrClean(installFolder);
    result.installDir = installFolder;

    emit job->signalUpdateProgress(0.1);
    emit job->signalUpdateState(QStringLiteral("卸载中..."));

    Registration::UninstallRecord record;
    const bool hasRecord = Registration::readUninstallRecord(record);
    result.previous = judgePreviousInstall(hasRecord ? &record : nullptr);
    if (!result.previous.valid && hasRecord)
        qDebug() << "the previous installation is left alone:" << result.previous.reason;
    if (result.previous.valid) {
        result.previous.hasFileList = Registration::readInstalledFiles(record.installPath, result.previous.files);
        if (!result.previous.hasFileList)
            qDebug() << "no list of what the previous installation installed: of its files only"
                     << result.previous.exeName << "goes";
    }

    InstallerClock::waitWithEvents(500);

    qDebug() << payloadPath;
    if (QFileInfo(payloadPath).isSymLink())
        qDebug() << "which is" << QFileInfo(payloadPath).symLinkTarget();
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
    const QString hubLockFile = hubLockPath(trailer.field(2));
    QLockFile hubLock(hubLockFile);
    hubLock.setStaleLockTime(0);
    if (!hubLock.tryLock(0)) {
        // QLockFile also fails this way when a folder stands at the lock's place: no hub holds
        // that (none can start beside it), so the user is not asked to close one.
        if (hubLock.error() == QLockFile::LockFailedError && QFileInfo(hubLockFile).isFile()) {
            // A lock holds the file name of the program that took it: the hub's own, or that of
            // another copy of the installer still replacing the installation. Only the hub can be
            // closed by the user, so only it is named.
            qint64 holderPid = 0;
            QString holderHost;
            QString holderName;
            const QString hubFile = trailer.field(2);
            if (hubLock.getLockInfo(&holderPid, &holderHost, &holderName) && holderName != hubFile
                && holderName != hubFile.section(QLatin1Char('.'), 0, 0)) {
                qDebug() << "another installer is installing:" << holderName << "pid" << holderPid;
                return;
            }
            qDebug() << "the hub is running";
            result.failText = hubRunningText();
            return;
        }
        qDebug() << "cannot take the hub's lock" << hubLockFile << "; going on";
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
    // launchers point at nothing; so would one whose "program" this machine cannot run.
    const QFileInfo hub(staging + QLatin1Char('/') + trailer.field(2));
    if (hub.isSymLink() || !hub.isFile() || !hub.isExecutable()) {
        qDebug() << "the payload holds no executable" << trailer.field(2);
        return;
    }
    QString notAProgram;
    if (!isProgramForThisMachine(hub.filePath(), &notAProgram)) {
        qDebug() << "the payload's" << trailer.field(2) << "is no program for this machine:" << notAProgram;
        return;
    }
    const QString stagingRoot = QDir::cleanPath(QDir(staging).absolutePath()) + QLatin1Char('/');
    for (const QString &path : unpacked) {
        if (path.startsWith(stagingRoot))
            result.installedFiles << path.mid(stagingRoot.size());
    }

    // A folder at the target that the record does not name (the record lost, the program gone: a
    // damaged installation being repaired) may hold the user's settings, configurations and macros
    // under the names the payload ships; as in a reinstall, the user's copy wins.
    const bool targetIsPrevious = result.previous.valid && target == result.previous.path;
    if (!targetIsPrevious && QFileInfo(target).isDir() && !copyUserFiles(target, staging)) {
        qDebug() << "cannot carry the user's files in" << target << "over";
        return;
    }
    // The installation the record names is the one the hub ran from last: its files go over those
    // of the target, which may be what an earlier installation left there when the hub moved
    // away, so that its settings, configurations and macros are older.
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
        // Only what the previous install put there goes; an install that kept no list owned, for
        // all the installer can tell, nothing but its program.
        const QStringList installed =
            result.previous.hasFileList ? result.previous.files : QStringList{result.previous.exeName};
        if (!setAside.isEmpty()) {
            removeInstalledEntries(setAside, installed);
            // The rest (the user's own files and folders) returns into the installation; what
            // still stays aside has a name the new installation uses, and the new file wins.
            if (QFileInfo::exists(setAside)) {
                if (!moveTreeOver(setAside, target, false)) {
                    // Something of the user's could not be moved (a folder without write rights, a
                    // disk mounted in it): deleting the folder would delete it, so the folder stays,
                    // under its hidden name, with whatever it holds.
                    qDebug() << "not everything of the user's came back; kept in" << setAside;
                } else {
                    if (!QDir(setAside).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot))
                        qDebug() << "replaced by the new installation:" << snapshotNames(setAside);
                    QDir(setAside).removeRecursively();
                }
            }
        } else {
            removeInstalledEntries(result.previous.path, installed, canonicalOrClean(target));
        }
    }
    if (hubLock.isLocked())
        hubLock.unlock();
    result.success = true;
}

} // namespace Installer
