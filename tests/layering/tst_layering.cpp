// Reads the #include lines of every source folder and checks them against the layering of the tree:
// platform/ at the bottom (its backends beside each other), base/ above it, the product files and
// protocols above base/, the device layer above those, and the frame and the pages on top. A file
// that reaches the wrong way fails with its name, its line and the header it names.

#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include <QSet>
#include <QTextStream>
#include <QtTest>

namespace {

const QString kRoot = QStringLiteral(VORTAN_SOURCE_ROOT);

// Every folder that holds code, as a path relative to the source root.
const QStringList kFolders = {
    QStringLiteral("platform"), QStringLiteral("platform/linux"), QStringLiteral("platform/sim"),
    QStringLiteral("platform/registration"), QStringLiteral("base"), QStringLiteral("device/protocol"),
    QStringLiteral("device/files"), QStringLiteral("device"), QStringLiteral("frame"),
    QStringLiteral("pages"), QStringLiteral("lighting"), QStringLiteral("macros"),
    QStringLiteral("installer"),
};

const QStringList kPages = {QStringLiteral("pages"), QStringLiteral("lighting"), QStringLiteral("macros")};

// The device list page and its cards are widgets that show the main window's overlays and pages,
// and the one helper through which device threads reach the main window: only these files of the
// device layer may include the frame.
bool isDeviceOwnerFile(const QString &fileName)
{
    static const QStringList prefixes = {
        QStringLiteral("HID_API"), QStringLiteral("QKeyLableItem"), QStringLiteral("QHidListWidget"),
        QStringLiteral("Battery"), QStringLiteral("MainWindowLink"),
    };
    for (const QString &p : prefixes) {
        if (fileName.startsWith(p + QLatin1Char('.')) || fileName.startsWith(p + QLatin1Char('_')))
            return true;
    }
    return false;
}

// The folders a file of `folder` may include from.
QStringList allowedFolders(const QString &folder, const QString &fileName)
{
    const QString platform = QStringLiteral("platform");
    const QString base = QStringLiteral("base");
    const QString files = QStringLiteral("device/files");
    const QString protocol = QStringLiteral("device/protocol");
    const QString device = QStringLiteral("device");
    const QString frame = QStringLiteral("frame");
    if (folder == platform) // the factories pick a backend
        return {platform, QStringLiteral("platform/linux"), QStringLiteral("platform/sim")};
    if (folder == QLatin1String("platform/linux") || folder == QLatin1String("platform/sim"))
        return {platform, folder};
    if (folder == QLatin1String("platform/registration") || folder == QLatin1String("installer"))
        return {QStringLiteral("platform/registration"), folder};
    if (folder == base)
        return {platform, base};
    if (folder == files || folder == protocol)
        return {base, files, protocol};
    if (folder == device) {
        QStringList out{platform, base, files, protocol, device};
        if (isDeviceOwnerFile(fileName))
            out << frame;
        return out;
    }
    // The hub's start-up settles the user's home by the installer's rule.
    if (folder == frame && fileName == QLatin1String("main.cpp"))
        return QStringList{platform, QStringLiteral("platform/registration"), base, files, protocol, device, frame}
            + kPages;
    // The frame builds the pages; the pages stand on the frame, the device layer and each other.
    return QStringList{platform, base, files, protocol, device, frame} + kPages;
}

// System headers that only the platform's Linux backends may include.
const QRegularExpression kSystemHeader(
    QStringLiteral("^(X11/|hidapi|libudev|pulse/|linux/|sys/|unistd\\.h|fcntl\\.h)"));

struct Violation
{
    QString file;
    int line;
    QString text;
};

class Tree
{
public:
    Tree()
    {
        for (const QString &folder : kFolders) {
            QDir dir(kRoot + QLatin1Char('/') + folder);
            const QStringList names = dir.entryList({QStringLiteral("*.h"), QStringLiteral("*.cpp")}, QDir::Files);
            for (const QString &name : names) {
                m_files.append({folder, name});
                if (name.endsWith(QLatin1String(".h")))
                    m_headerFolders[name].append(folder);
            }
        }
    }

    struct File
    {
        QString folder;
        QString name;
    };

    const QList<File> &files() const { return m_files; }

    // The folder of the header an #include "..." names, as the compiler's search path finds it:
    // a path relative to the source root, then beside the including file, then any code folder.
    QString resolve(const QString &includer, const QString &target, QString *ambiguity) const
    {
        if (target.contains(QLatin1Char('/'))) {
            const QFileInfo rooted(kRoot + QLatin1Char('/') + target);
            if (rooted.isFile())
                return rooted.absolutePath().mid(kRoot.size() + 1);
            const QFileInfo beside(kRoot + QLatin1Char('/') + includer + QLatin1Char('/') + target);
            if (beside.isFile())
                return QDir(kRoot).relativeFilePath(beside.absolutePath());
            return QString();
        }
        if (QFileInfo::exists(kRoot + QLatin1Char('/') + includer + QLatin1Char('/') + target))
            return includer;
        const QStringList folders = m_headerFolders.value(target);
        if (folders.size() > 1)
            *ambiguity = folders.join(QStringLiteral(", "));
        return folders.value(0);
    }

private:
    QList<File> m_files;
    QHash<QString, QStringList> m_headerFolders;
};

} // namespace

class tst_Layering : public QObject
{
    Q_OBJECT

private slots:
    void includesFollowTheLayers();
    void systemHeadersOnlyInPlatformBackends();
};

void tst_Layering::includesFollowTheLayers()
{
    const Tree tree;
    QVERIFY2(tree.files().size() > 50, "the source tree was not found");
    const QRegularExpression include(QStringLiteral("^\\s*#\\s*include\\s*\"([^\"]+)\""));
    QStringList faults;
    for (const Tree::File &f : tree.files()) {
        QFile file(kRoot + QLatin1Char('/') + f.folder + QLatin1Char('/') + f.name);
        QVERIFY(file.open(QIODevice::ReadOnly | QIODevice::Text));
        QTextStream in(&file);
        const QStringList allowed = allowedFolders(f.folder, f.name);
        int lineNo = 0;
        while (!in.atEnd()) {
            const QString line = in.readLine();
            ++lineNo;
            const QRegularExpressionMatch m = include.match(line);
            if (!m.hasMatch())
                continue;
            const QString target = m.captured(1);
            // Forms compiled by uic sit in the build tree, beside nothing of another folder.
            if (target.startsWith(QLatin1String("ui_")))
                continue;
            QString ambiguity;
            const QString folder = tree.resolve(f.folder, target, &ambiguity);
            const QString where = QStringLiteral("%1/%2:%3: \"%4\"").arg(f.folder, f.name).arg(lineNo).arg(target);
            if (folder.isEmpty()) {
                faults << where + QStringLiteral(" names no header of the tree");
            } else if (!ambiguity.isEmpty()) {
                faults << where + QStringLiteral(" is ambiguous (%1); name its folder").arg(ambiguity);
            } else if (!allowed.contains(folder)) {
                faults << where + QStringLiteral(" reaches %1, which %2/ may not include")
                                      .arg(folder, f.folder);
            }
        }
    }
    if (!faults.isEmpty())
        QFAIL(qPrintable(QStringLiteral("\n") + faults.join(QLatin1Char('\n'))));
}

void tst_Layering::systemHeadersOnlyInPlatformBackends()
{
    const Tree tree;
    const QRegularExpression include(QStringLiteral("^\\s*#\\s*include\\s*<([^>]+)>"));
    QStringList faults;
    for (const Tree::File &f : tree.files()) {
        // The installer's services are Linux backends of their own (desktop entries, the user's
        // home from the password database).
        if (f.folder == QLatin1String("platform/linux") || f.folder == QLatin1String("platform/registration"))
            continue;
        QFile file(kRoot + QLatin1Char('/') + f.folder + QLatin1Char('/') + f.name);
        QVERIFY(file.open(QIODevice::ReadOnly | QIODevice::Text));
        QTextStream in(&file);
        int lineNo = 0;
        while (!in.atEnd()) {
            const QString line = in.readLine();
            ++lineNo;
            const QRegularExpressionMatch m = include.match(line);
            if (m.hasMatch() && kSystemHeader.match(m.captured(1)).hasMatch())
                faults << QStringLiteral("%1/%2:%3: <%4> belongs in platform/linux")
                              .arg(f.folder, f.name).arg(lineNo).arg(m.captured(1));
        }
    }
    if (!faults.isEmpty())
        QFAIL(qPrintable(QStringLiteral("\n") + faults.join(QLatin1Char('\n'))));
}

QTEST_GUILESS_MAIN(tst_Layering)
#include "tst_layering.moc"
