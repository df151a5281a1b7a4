#include "PictureReference.h"
#include "TestSupport.h"

#include "base/CommonHelpers.h"
#include "device/files/ProductCatalogue.h"
#include "device/files/ProductPicture.h"

#include <QColor>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QPixmap>

// The catalogue's product pictures are read from their files when they are first wanted, once for
// every copy of a record, and draw exactly as the files do.
class TestProductPicture : public QObject
{
    Q_OBJECT

    std::unique_ptr<TestSupport::TestInstall> install;

    // A picture with opaque, half-transparent and clear pixels, as the product pictures have.
    QString writePicture(const QString &name)
    {
        QImage image(6, 3, QImage::Format_ARGB32);
        image.fill(Qt::transparent);
        image.setPixelColor(0, 0, QColor(200, 40, 10));
        image.setPixelColor(1, 0, QColor(200, 40, 10, 128));
        image.setPixelColor(2, 1, QColor(3, 250, 77, 7));
        image.setPixelColor(5, 2, QColor(255, 255, 255, 254));
        const QString path = install->filePath(name);
        return image.save(path, "PNG") ? path : QString();
    }

private slots:
    void initTestCase()
    {
        install.reset(new TestSupport::TestInstall({QStringLiteral("YProduct.xml"), QStringLiteral("Products")}));
        QVERIFY(install->isValid());
        setAppDirPathForTests(install->path());
    }

    void readOnceOnFirstUseForEveryCopy()
    {
        const QString path = writePicture(QStringLiteral("once.png"));
        QVERIFY(!path.isEmpty());
        const ProductPicture picture(path);
        const ProductPicture copy = picture;
        QCOMPARE(picture.path(), path);
        QVERIFY(!picture.isDecoded());

        const QImage shown = copy.image();
        QVERIFY(picture.isDecoded());
        QCOMPARE(shown.size(), QSize(6, 3));
        // Both copies hand out the same pixels: nothing was read twice.
        QCOMPARE(picture.image().cacheKey(), shown.cacheKey());
        // Read once: the file going away afterwards changes nothing.
        QVERIFY(QFile::remove(path));
        QCOMPARE(ProductPicture(picture).image().cacheKey(), shown.cacheKey());
    }

    void drawsAsTheFileDoes()
    {
        const QString path = writePicture(QStringLiteral("pixels.png"));
        const QImage file(path);
        const QImage picture = ProductPicture(path).image();
        // Drawn, both are premultiplied first; the picture already is, and a pixmap made of it
        // shares its pixels instead of converting a copy.
        QCOMPARE(picture.format(), QImage::Format_ARGB32_Premultiplied);
        QCOMPARE(picture, PictureReference::inFormat(file, QImage::Format_ARGB32_Premultiplied));
        QCOMPARE(QPixmap::fromImage(picture).toImage().constBits(), picture.constBits());

        // An opaque picture stays opaque.
        QImage opaque(4, 4, QImage::Format_RGB32);
        opaque.fill(QColor(9, 8, 7));
        const QString opaquePath = install->filePath(QStringLiteral("opaque.png"));
        QVERIFY(opaque.save(opaquePath, "PNG"));
        QCOMPARE(ProductPicture(opaquePath).image(), opaque);
    }

    void missingOrUnnamedPicturesAreNull_data()
    {
        QTest::addColumn<QString>("path");
        QTest::newRow("named by no entry") << QString();
        QTest::newRow("missing file") << QStringLiteral("/nonexistent/folder/picture.png");
        QTest::newRow("not a picture") << QStringLiteral("YProduct.xml");
    }

    void missingOrUnnamedPicturesAreNull()
    {
        QFETCH(QString, path);
        const ProductPicture picture(path.isEmpty() || path.startsWith('/') ? path : install->filePath(path));
        QVERIFY(picture.isNull());
        QVERIFY(picture.size().isEmpty());
        QVERIFY(static_cast<QImage>(picture).isNull());
    }

    // A picture whose header gives more pixels than any product picture needs is refused before it
    // is decoded (it could take gigabytes and a minute), with a log line naming it; one within the
    // bound is read whatever its shape.
    void oversizedPicturesAreRefusedUnread_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("height");
        QTest::addColumn<bool>("pixels");
        QTest::addColumn<bool>("read");
        QTest::newRow("one row over the bound") << 4096 << 4097 << false << false;
        QTest::newRow("30000 x 30000") << 30000 << 30000 << false << false;
        QTest::newRow("a long strip within the bound") << 16384 << 8 << true << true;
        QTest::newRow("square within the bound") << 300 << 200 << true << true;
    }

    void oversizedPicturesAreRefusedUnread()
    {
        QFETCH(int, width);
        QFETCH(int, height);
        QFETCH(bool, pixels);
        QFETCH(bool, read);
        const QString path = install->filePath(QStringLiteral("picture_%1x%2.png").arg(width).arg(height));
        QVERIFY(TestSupport::writeBlackPng(path, width, height, pixels));
        QFile::remove(install->filePath(QStringLiteral("Log.txt")));

        const QImage image = ProductPicture(path).image();
        QCOMPARE(image.isNull(), !read);
        if (read)
            QCOMPARE(image.size(), QSize(width, height));
        QCOMPARE(ProductPicture::read(path).isNull(), !read);

        QFile log(install->filePath(QStringLiteral("Log.txt")));
        const QString text = log.open(QIODevice::ReadOnly) ? QString::fromUtf8(log.readAll()) : QString();
        const QString line = QStringLiteral("%1: refused, too large: %2 x %3 pixels").arg(path).arg(width).arg(height);
        QCOMPARE(text.contains(line), !read);
    }

    // Loading the catalogue reads no picture; each names its file in the product's folder.
    void catalogueLoadReadsNoPicture()
    {
        const QList<ProductRecord> products = loadProductCatalogue();
        QVERIFY(products.size() >= 5);
        for (const ProductRecord &p : products) {
            const QString folder = install->path() + QStringLiteral("/Products/") + p.ProductDir + QLatin1Char('/');
            QCOMPARE(p.picture.path(), folder + p.ProductDir + QStringLiteral(".png"));
            QCOMPARE(p.smallPicture.path(), folder + p.ProductDir + QStringLiteral("_Min.png"));
            QVERIFY2(!p.picture.isDecoded() && !p.smallPicture.isDecoded(), qPrintable(p.ProductDir));
        }
        // Wanted, they are there.
        QVERIFY(!products.first().smallPicture.isNull());
        QVERIFY(!products.first().picture.isNull());
    }
};

VORTAN_TEST_MAIN(TestProductPicture)
#include "tst_productpicture.moc"
