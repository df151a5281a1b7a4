#include "Registration.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMimeDatabase>
#include <QProcess>
#include <QSaveFile>
#include <QSettings>
#include <QStandardPaths>

namespace Registration {

static const char *const kBrandFolder = "VORTAN";

// The user's data folder as a desktop finds it. A relative XDG_DATA_HOME is invalid by the
// base-directory rules, so the session ignores it and reads ~/.local/share; Qt 5 hands it back as
// it stands, and the record and launchers would be written below the installer's current folder,
// where neither the desktop nor the next install (started from elsewhere) looks.
static QString dataHome()
{
    const QString location = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    if (QDir::isAbsolutePath(location))
        return location;
    return QDir::homePath() + QStringLiteral("/.local/share");
}

static QString applicationsFolder()
{
    return dataHome() + QStringLiteral("/applications");
}

QString uninstallRecordPath()
{
    return dataHome() + QStringLiteral("/VORTAN/uninstall.ini");
}

bool readUninstallRecord(UninstallRecord &record)
{
    record = UninstallRecord();
    const QString path = uninstallRecordPath();
    if (!QFileInfo(path).isFile())
        return false;
    QSettings s(path, QSettings::IniFormat);
    s.setIniCodec("UTF-8");
    record.displayIcon = s.value(QStringLiteral("DisplayIcon")).toString();
    record.displayName = s.value(QStringLiteral("DisplayName")).toString();
    record.displayVersion = s.value(QStringLiteral("DisplayVersion")).toString();
    record.publisher = s.value(QStringLiteral("Publisher")).toString();
    record.uninstallString = s.value(QStringLiteral("UninstallString")).toString();
    record.installPath = s.value(QStringLiteral("InstallPath")).toString();
    record.exeName = s.value(QStringLiteral("ExeName")).toString();
    return true;
}

bool writeUninstallRecord(const UninstallRecord &record)
{
    const QString path = uninstallRecordPath();
    if (!QDir().mkpath(QFileInfo(path).absolutePath())) {
        qDebug() << "cannot create the folder of" << path;
        return false;
    }
    QSettings s(path, QSettings::IniFormat);
    s.setIniCodec("UTF-8");
    s.clear();
    s.setValue(QStringLiteral("DisplayIcon"), record.displayIcon);
    s.setValue(QStringLiteral("DisplayName"), record.displayName);
    s.setValue(QStringLiteral("DisplayVersion"), record.displayVersion);
    s.setValue(QStringLiteral("Publisher"), record.publisher);
    s.setValue(QStringLiteral("UninstallString"), record.uninstallString);
    s.setValue(QStringLiteral("InstallPath"), record.installPath);
    s.setValue(QStringLiteral("ExeName"), record.exeName);
    s.sync();
    if (s.status() != QSettings::NoError) {
        qDebug() << "cannot write the uninstall record" << path;
        return false;
    }
    return true;
}

QString installedFilesPath()
{
    return dataHome() + QStringLiteral("/VORTAN/installed-files.json");
}

bool isInnerRelativePath(const QString &path)
{
    if (path.isEmpty() || path.startsWith(QLatin1Char('/')))
        return false;
    QStringList parts = path.split(QLatin1Char('/'));
    if (path.endsWith(QLatin1Char('/')))
        parts.removeLast();
    for (const QString &part : qAsConst(parts)) {
        if (part.isEmpty() || part == QLatin1String(".") || part == QLatin1String(".."))
            return false;
    }
    return !parts.isEmpty();
}

bool writeInstalledFiles(const QString &installPath, const QStringList &entries)
{
    const QString path = installedFilesPath();
    QJsonObject root;
    root.insert(QStringLiteral("InstallPath"), installPath);
    root.insert(QStringLiteral("Files"), QJsonArray::fromStringList(entries));
    if (QDir().mkpath(QFileInfo(path).absolutePath())) {
        QSaveFile file(path);
        if (file.open(QIODevice::WriteOnly)) {
            file.write(QJsonDocument(root).toJson(QJsonDocument::Indented));
            if (file.commit())
                return true;
        }
        qDebug() << "cannot write the list of installed files" << path << file.errorString();
    } else {
        qDebug() << "cannot create the folder of" << path;
    }
    QFile::remove(path);
    return false;
}

bool readInstalledFiles(const QString &installPath, QStringList &entries)
{
    entries.clear();
    const QString path = installedFilesPath();
    if (!QFileInfo(path).isFile())
        return false;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        qDebug() << "cannot read" << path << file.errorString();
        return false;
    }
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(file.readAll(), &error);
    const QJsonObject root = doc.object();
    const QJsonValue files = root.value(QStringLiteral("Files"));
    if (error.error != QJsonParseError::NoError || !doc.isObject() || !files.isArray()) {
        qDebug() << path << "cannot be parsed:" << error.errorString();
        return false;
    }
    const QString listed = root.value(QStringLiteral("InstallPath")).toString();
    if (listed.isEmpty() || QDir::cleanPath(listed) != QDir::cleanPath(installPath)) {
        qDebug() << path << "lists" << listed << "not" << installPath;
        return false;
    }
    for (const QJsonValue &value : files.toArray()) {
        const QString entry = value.toString();
        if (!value.isString() || !isInnerRelativePath(entry)) {
            qDebug() << "the list of installed files names" << value << "outside the folder: left out";
            continue;
        }
        entries << entry;
    }
    return true;
}

QString shortcutFileName(const QString &exeName)
{
    QString name = exeName;
    if (name.endsWith(QLatin1String(".exe")))
        name.chop(4);
    return name + QStringLiteral(".desktop");
}

bool isPlainFileName(const QString &name)
{
    return !name.isEmpty() && !name.contains(QLatin1Char('/')) && name != QLatin1String(".")
        && name != QLatin1String("..");
}

QString desktopFolder()
{
    const QString desktop = QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
    if (desktop.isEmpty() || !QFileInfo(desktop).isDir())
        return QString();
    if (QDir(desktop).canonicalPath() == QDir(QDir::homePath()).canonicalPath())
        return QString();
    return desktop;
}

QString startMenuFolder()
{
    return applicationsFolder() + QLatin1Char('/') + QLatin1String(kBrandFolder);
}

QString escapeString(const QString &value)
{
    QString out;
    out.reserve(value.size());
    for (const QChar c : value) {
        switch (c.unicode()) {
        case '\\': out += QLatin1String("\\\\"); break;
        case '\n': out += QLatin1String("\\n"); break;
        case '\t': out += QLatin1String("\\t"); break;
        case '\r': out += QLatin1String("\\r"); break;
        default: out += c;
        }
    }
    return out;
}

QString quoteExecArgument(const QString &argument)
{
    // Inside a quoted argument the Exec rules reserve ", `, $ and \ (each takes a backslash) and
    // field codes start with % (a literal one is doubled); the whole value is then a string, whose
    // own escaping doubles every backslash again.
    QString quoted = QStringLiteral("\"");
    for (const QChar c : argument) {
        if (c == QLatin1Char('"') || c == QLatin1Char('`') || c == QLatin1Char('$')
            || c == QLatin1Char('\\'))
            quoted += QLatin1Char('\\');
        else if (c == QLatin1Char('%'))
            quoted += QLatin1Char('%');
        quoted += c;
    }
    quoted += QLatin1Char('"');
    return escapeString(quoted);
}

QString launcherEntryText(const QString &name, const QString &exePath, const QString &installDir,
                          const QString &iconPath)
{
    QString text;
    text += QLatin1String("[Desktop Entry]\n");
    text += QLatin1String("Type=Application\n");
    text += QLatin1String("Name=") + escapeString(name) + QLatin1Char('\n');
    text += QLatin1String("Exec=") + quoteExecArgument(exePath) + QLatin1Char('\n');
    text += QLatin1String("Path=") + escapeString(installDir) + QLatin1Char('\n');
    text += QLatin1String("Icon=") + escapeString(iconPath) + QLatin1Char('\n');
    text += QLatin1String("Terminal=false\n");
    return text;
}

// Desktop entries are launchers, so they carry the executable bits that desktops ask of a
// launcher they are to trust.
static bool writeEntryFile(const QString &path, const QString &text)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        qDebug() << "cannot write" << path << file.errorString();
        return false;
    }
    file.write(text.toUtf8());
    if (!file.commit()) {
        qDebug() << "cannot write" << path << file.errorString();
        return false;
    }
    QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner
                                    | QFileDevice::ReadUser | QFileDevice::WriteUser | QFileDevice::ExeUser
                                    | QFileDevice::ReadGroup | QFileDevice::ExeGroup
                                    | QFileDevice::ReadOther | QFileDevice::ExeOther);
    return true;
}

bool writeDesktopShortcut(const QString &exeName, const QString &name, const QString &exePath,
                          const QString &installDir, const QString &iconPath)
{
    const QString folder = desktopFolder();
    if (folder.isEmpty() || !isPlainFileName(exeName)) {
        qDebug() << "no desktop folder: no desktop shortcut";
        return false;
    }
    return writeEntryFile(folder + QLatin1Char('/') + shortcutFileName(exeName),
                          launcherEntryText(name, exePath, installDir, iconPath));
}

bool writeStartMenuShortcut(const QString &exeName, const QString &name, const QString &exePath,
                            const QString &installDir, const QString &iconPath)
{
    const QString folder = startMenuFolder();
    if (!isPlainFileName(exeName))
        return false;
    if (!QDir().mkpath(folder)) {
        qDebug() << "cannot create" << folder;
        return false;
    }
    return writeEntryFile(folder + QLatin1Char('/') + shortcutFileName(exeName),
                          launcherEntryText(name, exePath, installDir, iconPath));
}

void removeShortcuts(const QString &exeName)
{
    if (!isPlainFileName(exeName))
        return;
    const QString file = shortcutFileName(exeName);
    const QString desktop = desktopFolder();
    if (!desktop.isEmpty())
        QFile::remove(desktop + QLatin1Char('/') + file);
    QFile::remove(startMenuFolder() + QLatin1Char('/') + file);
}

QString iniAssociationFileName()
{
    return QStringLiteral("VORTAN-RevoraRuzeVuzu.desktop");
}

QString iniMimeType()
{
    const QMimeType type = QMimeDatabase().mimeTypeForFile(QStringLiteral("x.ini"),
                                                           QMimeDatabase::MatchExtension);
    const QString name = type.isValid() ? type.name() : QString();
    if (name.isEmpty() || name == QLatin1String("application/octet-stream")
        || name == QLatin1String("text/plain"))
        return QString();
    return name;
}

bool registerIniAssociation(const QString &toolPath)
{
    if (!QFileInfo(toolPath).isFile()) {
        qDebug() << "no" << toolPath << "in the installation: no .ini association";
        return false;
    }
    const QString mime = iniMimeType();
    if (mime.isEmpty()) {
        // A type of "text/plain" or none would claim every text file, not just *.ini.
        qDebug() << "the desktop knows no type of its own for *.ini: no .ini association";
        return false;
    }
    const QString folder = applicationsFolder();
    if (!QDir().mkpath(folder)) {
        qDebug() << "cannot create" << folder;
        return false;
    }
    QString text;
    text += QLatin1String("[Desktop Entry]\n");
    text += QLatin1String("Type=Application\n");
    text += QLatin1String("Name=RevoraRuzeVuzu\n");
    text += QLatin1String("NoDisplay=true\n");
    text += QLatin1String("Exec=") + quoteExecArgument(toolPath) + QLatin1String(" %f\n");
    text += QLatin1String("MimeType=") + escapeString(mime) + QLatin1String(";\n");
    const bool written = writeEntryFile(folder + QLatin1Char('/') + iniAssociationFileName(), text);
    if (written)
        qDebug() << "the .ini association lists" << mime;
    return written;
}

static void runNotice(const QString &program, const QStringList &arguments)
{
    const QString path = QStandardPaths::findExecutable(program);
    if (path.isEmpty()) {
        qDebug() << program << "is not installed: notice skipped";
        return;
    }
    QProcess process;
    process.setProcessChannelMode(QProcess::ForwardedChannels);
    process.start(path, arguments);
    if (!process.waitForStarted(5000)) {
        qDebug() << program << "did not start";
        return;
    }
    if (!process.waitForFinished(5000)) {
        qDebug() << program << "took longer than 5 s: stopped";
        process.kill();
        process.waitForFinished(1000);
    }
}

void notifyShell()
{
    const QString apps = applicationsFolder();
    if (QFileInfo(apps).isDir())
        runNotice(QStringLiteral("update-desktop-database"), QStringList() << apps);
    runNotice(QStringLiteral("xdg-desktop-menu"), QStringList() << QStringLiteral("forceupdate"));
}

} // namespace Registration
