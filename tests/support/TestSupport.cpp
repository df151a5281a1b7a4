/*
 * Builds the shared test scaffolding. A tree copy keeps the copied files writable. An installation
 * copier merges the shipped data folder and the build's generated one into a target folder, and a
 * temporary installation made that way also becomes the application folder. A black PNG is written
 * by hand, with its own chunk CRCs. User-folder isolation is handed on to UserFolders, and
 * screenshots and catalogue lookups are thin wrappers.
 */
#include "TestSupport.h"

#include "base/CommonHelpers.h"
#include "device/files/ProductCatalogue.h"
#include "UserFolders.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QWidget>

#include <memory>

namespace TestSupport {

// The three roots come from macros fixed at compile time, so they point into the source and build
// trees.
QString sourceDataDir() { return QStringLiteral(VORTAN_SOURCE_DATA_DIR); }
QString genDataDir() { return QStringLiteral(VORTAN_GENDATA_DIR); }
QString testsSourceDir() { return QStringLiteral(VORTAN_TESTS_SOURCE_DIR); }

static bool copyFile(const QString &from, const QString &to)
{
    if (!QDir().mkpath(QFileInfo(to).absolutePath()))
        return false;
    // QFile::copy will not overwrite an existing file, so the old one is removed first; this also
    // lets a later root replace a file an earlier root copied.
    QFile::remove(to);
    if (!QFile::copy(from, to))
        return false;
    // Copies of read-only sources must stay writable for the tests that change them.
    QFile::setPermissions(to, QFile::permissions(to) | QFileDevice::WriteOwner);
    return true;
}

bool copyTree(const QString &from, const QString &to)
{
    const QFileInfo info(from);
    if (!info.exists())
        return false;
    if (info.isFile())
        return copyFile(from, to);
    if (!QDir().mkpath(to))
        return false;
    // Hidden entries are included, and folders are made as they are met, so empty folders survive
    // the copy too.
    QDirIterator it(from, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden,
                    QDirIterator::Subdirectories);
    const QDir base(from);
    while (it.hasNext()) {
        const QString src = it.next();
        const QString dst = to + QLatin1Char('/') + base.relativeFilePath(src);
        if (it.fileInfo().isDir()) {
            if (!QDir().mkpath(dst))
                return false;
        } else if (!copyFile(src, dst)) {
            return false;
        }
    }
    return true;
}

bool copyInstallation(const QString &dir, const QStringList &only)
{
    const QStringList roots{sourceDataDir(), genDataDir()};
    bool ok = true;
    if (only.isEmpty()) {
        for (const QString &root : roots) {
            if (!QFileInfo::exists(root))
                continue;
            const QDir base(root);
            for (const QFileInfo &e : base.entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot)) {
                if (e.fileName() == QLatin1String("CMakeLists.txt"))
                    continue;
                // copyTree runs before the &&, so one failing entry does not stop the rest from
                // being copied; the failure is still kept in ok.
                ok = copyTree(e.absoluteFilePath(), dir + QLatin1Char('/') + e.fileName()) && ok;
            }
        }
    } else {
        for (const QString &rel : only) {
            bool found = false;
            for (const QString &root : roots) {
                const QString src = root + QLatin1Char('/') + rel;
                // A path present in both roots is copied twice, the generated root second, so its
                // files win; the path fails the result only when no root had it.
                if (QFileInfo::exists(src)) {
                    found = true;
                    ok = copyTree(src, dir + QLatin1Char('/') + rel) && ok;
                }
            }
            ok = ok && found;
        }
    }
    // Folders that git cannot keep empty exist in every installation.
    QDir products(dir + QStringLiteral("/Products"));
    for (const QString &p : products.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        products.mkpath(p + QStringLiteral("/moidefConfig"));
        products.mkpath(p + QStringLiteral("/UserConfig"));
    }
    return ok;
}

TestInstall::TestInstall(const QStringList &only)
{
    // Without a temporary folder the install stays invalid, and the application path is left
    // unchanged.
    if (!m_dir.isValid())
        return;
    m_valid = copyInstallation(m_dir.path(), only);
    // This is set even when some copy failed, so only isValid() shows a partial installation.
    setAppDirPathForTests(m_dir.path());
}

QString isolatedRoot()
{
    return UserFolders::root();
}

void isolateUserFolders()
{
    UserFolders::isolate();
}

namespace {

// Bitwise CRC-32 with the reflected polynomial PNG uses. 0u - (crc & 1) is all ones when the low
// bit is set, so the polynomial is xored in only then.
quint32 crc32Of(const QByteArray &bytes)
{
    quint32 crc = 0xFFFFFFFFu;
    for (const char c : bytes) {
        crc ^= uchar(c);
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

void appendBigEndian(QByteArray &out, quint32 value)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        out.append(char((value >> shift) & 0xFF));
}

void appendPngChunk(QByteArray &out, const char *type, const QByteArray &data)
{
    // The CRC covers the chunk type and its data, not the length in front of them.
    const QByteArray typed = QByteArray(type) + data;
    appendBigEndian(out, quint32(data.size()));
    out.append(typed);
    appendBigEndian(out, crc32Of(typed));
}

} // namespace

bool writeBlackPng(const QString &path, int width, int height, bool pixels)
{
    QByteArray header;
    appendBigEndian(header, quint32(width));
    appendBigEndian(header, quint32(height));
    header.append(char(8)); // bits per sample
    header.append(char(2)); // RGB
    // Compression method, filter method and interlace are all zero.
    header.append(QByteArray(3, '\0'));
    QByteArray png("\x89PNG\r\n\x1a\n", 8);
    appendPngChunk(png, "IHDR", header);
    // Every row: filter byte 0 and its black samples; without pixels a single row's worth (readers
    // look for the first data chunk before they tell the size). qCompress gives a zlib stream
    // behind a four-byte length.
    const QByteArray rows((pixels ? height : 1) * (1 + 3 * width), '\0');
    appendPngChunk(png, "IDAT", qCompress(rows, 9).mid(4));
    appendPngChunk(png, "IEND", QByteArray());
    QFile file(path);
    // Returns false when the file cannot be opened or not every byte was written.
    return file.open(QIODevice::WriteOnly) && file.write(png) == png.size();
}

bool saveScreenshot(QWidget *widget, const QString &name)
{
    if (!widget)
        return false;
    QString dir = qEnvironmentVariable("VORTAN_SCREENSHOT_DIR");
    if (dir.isEmpty())
        dir = QDir::currentPath();
    QDir().mkpath(dir);
    return widget->grab().save(dir + QLatin1Char('/') + name + QStringLiteral(".png"), "PNG");
}

ProductRecord shippedProduct(const QString &name)
{
    // If several products share the name, the first in the catalogue is returned.
    for (const ProductRecord &p : productCatalogue())
        if (p.ProductName == name)
            return p;
    return ProductRecord();
}

} // namespace TestSupport
