#include "Autostart.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>
#include <QStringList>
#include <QTextStream>

namespace Autostart {

namespace {

QString appName()
{
    QString name = QCoreApplication::applicationName();
    if (name.isEmpty())
        name = QStringLiteral("VORTAN HUB");
    return name;
}

// The user's configuration folder as a desktop finds it. A relative XDG_CONFIG_HOME is invalid by
// the base-directory rules, so the session ignores it and reads ~/.config; Qt 5 hands it back as it
// stands, and the entry would be written below the hub's current folder, where no desktop looks.
QString configHome()
{
    const QString location = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    if (QDir::isAbsolutePath(location))
        return location;
    return QDir::homePath() + QStringLiteral("/.config");
}

} // namespace

QString entryPath()
{
    return configHome() + QStringLiteral("/autostart/") + appName() + QStringLiteral(".desktop");
}

bool isEnabled()
{
    return QFileInfo(entryPath()).isFile();
}

QString execValue(const QString &executable)
{
    // Quoting rule: inside double quotes, '"', '`', '$' and '\' take a backslash.
    QString quoted = QStringLiteral("\"");
    for (const QChar c : executable) {
        if (c == QLatin1Char('"') || c == QLatin1Char('`') || c == QLatin1Char('$')
            || c == QLatin1Char('\\'))
            quoted += QLatin1Char('\\');
        if (c == QLatin1Char('%'))
            quoted += QLatin1Char('%');
        quoted += c;
    }
    quoted += QLatin1Char('"');
    // String rule, undone first by a reader: backslashes and control characters are escaped.
    QString value;
    for (const QChar c : quoted) {
        switch (c.unicode()) {
        case '\\': value += QStringLiteral("\\\\"); break;
        case '\n': value += QStringLiteral("\\n"); break;
        case '\t': value += QStringLiteral("\\t"); break;
        case '\r': value += QStringLiteral("\\r"); break;
        default: value += c; break;
        }
    }
    return value;
}

bool enable(const QString &executable)
{
    const QString path = entryPath();
    if (!QDir().mkpath(QFileInfo(path).absolutePath()))
        return false;
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    QTextStream out(&file);
    out.setCodec("UTF-8");
    out << "[Desktop Entry]\n"
        << "Type=Application\n"
        << "Name=" << appName() << "\n"
        << "Exec=" << execValue(executable) << "\n";
    out.flush();
    if (out.status() != QTextStream::Ok) {
        file.cancelWriting();
        return false;
    }
    return file.commit();
}

bool disable()
{
    const QString path = entryPath();
    if (!QFileInfo::exists(path))
        return true;
    return QFile::remove(path);
}

QString currentExecValue()
{
    QFile file(entryPath());
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    QTextStream in(&file);
    in.setCodec("UTF-8");
    bool inEntry = false;
    while (!in.atEnd()) {
        const QString line = in.readLine();
        if (line.startsWith(QLatin1Char('['))) {
            inEntry = line.trimmed() == QLatin1String("[Desktop Entry]");
            continue;
        }
        if (inEntry && line.startsWith(QLatin1String("Exec=")))
            return line.mid(5);
    }
    return QString();
}

bool refresh(const QString &executable)
{
    if (!isEnabled())
        return true;
    const QString wanted = execValue(executable);
    if (currentExecValue() == wanted)
        return true;

    // Only the program changes. The desktop's own startup tool keeps its choices in this same
    // entry (one the user switched off there carries "Hidden" or "X-GNOME-Autostart-enabled"), and
    // an entry written anew would start the hub again against that choice.
    QFile file(entryPath());
    if (!file.open(QIODevice::ReadOnly))
        return enable(executable);
    QStringList lines;
    int entryHeader = -1;
    bool replaced = false;
    {
        QTextStream in(&file);
        in.setCodec("UTF-8");
        bool inEntry = false;
        while (!in.atEnd()) {
            QString line = in.readLine();
            if (line.startsWith(QLatin1Char('['))) {
                inEntry = line.trimmed() == QLatin1String("[Desktop Entry]");
                if (inEntry && entryHeader < 0)
                    entryHeader = lines.size();
            } else if (inEntry && !replaced && line.startsWith(QLatin1String("Exec="))) {
                line = QStringLiteral("Exec=") + wanted;
                replaced = true;
            }
            lines << line;
        }
    }
    file.close();
    if (entryHeader < 0)
        return enable(executable); // no entry group: nothing of the desktop's to keep
    if (!replaced)
        lines.insert(entryHeader + 1, QStringLiteral("Exec=") + wanted);

    QSaveFile out(entryPath());
    if (!out.open(QIODevice::WriteOnly))
        return false;
    QTextStream stream(&out);
    stream.setCodec("UTF-8");
    for (const QString &line : qAsConst(lines))
        stream << line << "\n";
    stream.flush();
    if (stream.status() != QTextStream::Ok) {
        out.cancelWriting();
        return false;
    }
    return out.commit();
}

} // namespace Autostart
