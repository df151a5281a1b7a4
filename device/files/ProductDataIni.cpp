/*
 * Turns values of a product's data file into byte images and resolves the active configuration's
 * path. hexImage goes through imagePieces so that either form QSettings returns is accepted.
 * activeUserConfigPath relies on ProductFileNames to keep the stored name inside the UserConfig
 * folder.
 */
#include "ProductDataIni.h"

#include "base/CommonHelpers.h"
#include "ProductFileNames.h"

#include <QSettings>
#include <QStringList>

namespace ProductDataIni {

QStringList imagePieces(const QVariant &value)
{
    if (value.type() == QVariant::StringList)
        return value.toStringList();
    const QString text = value.toString();
    if (text.isEmpty())
        return QStringList();
    return text.split(QLatin1Char(','));
}

QVector<uchar> hexImage(const QVariant &value, int *pieces)
{
    QVector<uchar> image(520, 0);
    const QStringList parts = imagePieces(value);
    const int count = qMin(parts.size(), image.size());
    for (int i = 0; i < count; ++i) {
        bool ok = false;
        const uint b = parts.at(i).trimmed().toUInt(&ok, 16);
        // Example: "1f" gives 0x1F, "100" parses but exceeds a byte and gives 0, "zz" fails and
        // gives 0.
        image[i] = ok && b <= 0xff ? uchar(b) : uchar(0);
    }
    if (pieces)
        *pieces = count;
    return image;
}

QVector<uchar> hexImage(QSettings &ini, const QString &key, int *pieces)
{
    return hexImage(ini.value(key), pieces);
}

QString activeUserConfigPath(QSettings &ini, const QString &productFolder)
{
    const QString name = ini.value(QStringLiteral("default/UserConfig")).toString();
    const QString path =
        ProductFileNames::filePathInFolder(productFolder + QStringLiteral("/UserConfig"), name,
                                           QStringLiteral(".xml"));
    // An empty name yields an empty path silently; only a name that was given and refused is
    // logged.
    if (path.isEmpty() && !name.isEmpty())
        writeLog(QStringLiteral("Refused configuration name in the product's data file: ") + logValue(name));
    return path;
}

} // namespace ProductDataIni
