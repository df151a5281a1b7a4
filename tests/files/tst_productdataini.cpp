/*
 * Writes a product data INI into a temporary folder and checks ProductDataIni::hexImage and
 * activeUserConfigPath. hexImage turns a comma-separated hexadecimal list into a fixed 520-byte
 * image and reports how many pieces it read. activeUserConfigPath resolves the default section's
 * UserConfig name to a file under a product folder.
 */
#include "TestSupport.h"

#include "ProductDataIni.h"

#include <QFile>
#include <QSettings>
#include <QTemporaryDir>

// Byte images and the active configuration of a product's data file.
class TestProductDataIni : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir dir;

    QString writeIni(const QByteArray &text)
    {
        const QString path = dir.filePath("P_data.ini");
        QFile f(path);
        if (f.open(QIODevice::WriteOnly | QIODevice::Truncate))
            f.write(text);
        return path;
    }

private slots:
    void bothFormsOfAnImage()
    {
        // QSettings keeps the quoted value as one string, while the unquoted comma list becomes a
        // string list; both forms must give the same image.
        QSettings ini(writeIni("[A]\nquoted=\"06,84,zz,100,ff\"\nplain=06,84,zz,100,ff\n"), QSettings::IniFormat);
        for (const char *key : {"A/quoted", "A/plain"}) {
            int pieces = -1;
            const QVector<uchar> image = ProductDataIni::hexImage(ini, key, &pieces);
            QCOMPARE(image.size(), 520);
            QCOMPARE(pieces, 5);
            // "zz" and "100" (past one byte) become 0, and "ff" becomes 0xff. The remaining bytes
            // up to 520 are zero, and all 5 pieces are counted.
            QCOMPARE(image.mid(0, 6), (QVector<uchar>{0x06, 0x84, 0, 0, 0xff, 0}));
        }
        int pieces = -1;
        // A missing key still gives 520 zero bytes, with 0 pieces.
        QCOMPARE(ProductDataIni::hexImage(ini, "A/missing", &pieces), QVector<uchar>(520, 0));
        QCOMPARE(pieces, 0);
        QStringList many;
        for (int i = 0; i < 600; ++i)
            many << "01";
        ProductDataIni::hexImage(QVariant(many), &pieces);
        // 600 pieces are counted only up to the 520 the image holds.
        QCOMPARE(pieces, 520);
    }

    void activeConfiguration_data()
    {
        QTest::addColumn<QByteArray>("line");
        QTest::addColumn<QString>("expected");
        QTest::newRow("shipped") << QByteArray("UserConfig=Base") << "/UserConfig/Base.xml";
        // Only a plain name resolves, to the folder plus /UserConfig/<name>.xml. A path leaving
        // the folder, an absolute path or a missing key all give an empty string.
        QTest::newRow("escaping") << QByteArray("UserConfig=../../x") << "";
        QTest::newRow("absolute") << QByteArray("UserConfig=/etc/passwd") << "";
        QTest::newRow("none") << QByteArray("Other=1") << "";
    }

    void activeConfiguration()
    {
        QFETCH(QByteArray, line);
        QFETCH(QString, expected);
        QSettings ini(writeIni("[default]\n" + line + "\n"), QSettings::IniFormat);
        const QString path = ProductDataIni::activeUserConfigPath(ini, dir.path());
        QCOMPARE(path, expected.isEmpty() ? QString() : dir.path() + expected);
    }
};

VORTAN_TEST_MAIN(TestProductDataIni)
#include "tst_productdataini.moc"
