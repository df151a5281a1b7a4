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

QString sourceDataDir() { return QStringLiteral(VORTAN_SOURCE_DATA_DIR); }
QString genDataDir() { return QStringLiteral(VORTAN_GENDATA_DIR); }
QString testsSourceDir() { return QStringLiteral(VORTAN_TESTS_SOURCE_DIR); }

static bool copyFile(const QString &from, const QString &to)
{
    if (!QDir().mkpath(QFileInfo(to).absolutePath()))
        return false;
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
                ok = copyTree(e.absoluteFilePath(), dir + QLatin1Char('/') + e.fileName()) && ok;
            }
        }
    } else {
        for (const QString &rel : only) {
            bool found = false;
            for (const QString &root : roots) {
                const QString src = root + QLatin1Char('/') + rel;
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
    if (!m_dir.isValid())
        return;
    m_valid = copyInstallation(m_dir.path(), only);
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
    for (const ProductRecord &p : productCatalogue())
        if (p.ProductName == name)
            return p;
    return ProductRecord();
}

} // namespace TestSupport
