/*
 * Checks names that become file names, and builds or lists paths from them. isValidName is the
 * base check and isStorableName adds a surrogate test for new names. filePathInFolder joins a
 * checked name to its folder and checks the cleaned result again. listFolderFiles passes a
 * folder's entries through hasSuffix, stripSuffix and isValidName, then sorts them into a fixed
 * order.
 */
#include "ProductFileNames.h"

#include <QDir>
#include <QFileInfo>
#include <QStringList>

#include <algorithm>

namespace ProductFileNames {

bool isValidName(const QString &name)
{
    // A name equal to its trimmed form has no outer whitespace; the first test catches all-blank
    // names such as "   ".
    if (name.trimmed().isEmpty() || name != name.trimmed())
        return false;
    if (name == QLatin1String(".") || name == QLatin1String(".."))
        return false;
    static const QString forbidden = QStringLiteral("/\\:*?\"<>|");
    for (const QChar c : name) {
        if (c.unicode() < 0x20 || c.unicode() == 0x7f || forbidden.contains(c))
            return false;
        // The code-point tests above cover ASCII controls; this also refuses C1 controls such as
        // U+0085.
        if (c.category() == QChar::Other_Control)
            return false;
    }
    // Counted in UTF-8 bytes: 100 three-byte characters make 300 bytes and fail, though the name
    // has only 100 QChars.
    return name.toUtf8().size() <= 255;
}

bool isStorableName(const QString &name)
{
    if (!isValidName(name))
        return false;
    for (const QChar c : name) {
        // Any surrogate, paired or not, belongs to a character outside the basic plane.
        if (c.isSurrogate())
            return false;
    }
    return true;
}

QString filePathInFolder(const QString &folder, const QString &name, const QString &suffix)
{
    if (folder.isEmpty() || !isValidName(name))
        return QString();
    const QString base = QDir::cleanPath(folder);
    const QString path = QDir::cleanPath(base + QLatin1Char('/') + name + suffix);
    // The name check already keeps separators out; this guards the suffix and any future caller.
    if (!path.startsWith(base + QLatin1Char('/')) || path.mid(base.size() + 1).contains(QLatin1Char('/')))
        return QString();
    return path;
}

QString stripSuffix(const QString &fileName, const QString &suffix)
{
    // Matching is case-sensitive, so "a.XML" keeps its ".XML" when the suffix is ".xml".
    if (!suffix.isEmpty() && fileName.endsWith(suffix))
        return fileName.left(fileName.size() - suffix.size());
    return fileName;
}

bool hasSuffix(const QString &fileName, const QString &suffix, SuffixRule rule)
{
    const QFileInfo info(fileName);
    return (rule == CompleteSuffix ? info.completeSuffix() : info.suffix()) == suffix;
}

QStringList listFolderFiles(const QString &folder, const QString &suffix, SuffixRule rule)
{
    QStringList names;
    if (folder.isEmpty())
        return names;
    const QDir dir(folder);
    const QFileInfoList entries = dir.entryInfoList(QDir::Files | QDir::NoSymLinks | QDir::NoDotAndDotDot
                                                    | QDir::Hidden | QDir::System);
    // stripSuffix needs the dotted form, so "bin" becomes ".bin" before the stem is checked.
    const QString dotted = QLatin1Char('.') + suffix;
    for (const QFileInfo &e : entries) {
        if (e.isSymLink() || !e.isFile())
            continue;
        if (!hasSuffix(e.fileName(), suffix, rule))
            continue;
        if (!isValidName(stripSuffix(e.fileName(), dotted)))
            continue;
        names.append(e.fileName());
    }
    // The case-sensitive tie-break puts "A.xml" before "a.xml", so names that differ only in case
    // still have one order.
    std::sort(names.begin(), names.end(), [](const QString &a, const QString &b) {
        const int ci = QString::compare(a, b, Qt::CaseInsensitive);
        if (ci != 0)
            return ci < 0;
        return QString::compare(a, b, Qt::CaseSensitive) < 0;
    });
    return names;
}

} // namespace ProductFileNames
