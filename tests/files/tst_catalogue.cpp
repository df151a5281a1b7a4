/*
 * Checks the product catalogue against catalogue files written by the test itself. It covers
 * parsing of three-part id strings, reading `SubProduct` entries from `YProduct.xml`, the empty
 * result for broken files, the 255-entry cap, and lookups by device code. `initTestCase` sets up
 * one installation with a picture, and each test overwrites the catalogue file before loading it.
 * Qt runs the slots in the order they are declared, so the test that loads the process-wide list
 * comes last.
 */
#include "TestSupport.h"

#include "base/CommonHelpers.h"
#include "ProductCatalogue.h"

#include <QDir>
#include <QFile>
#include <QImage>

// The product catalogue: id strings, entries, the process-wide list and lookups by model code.
class TestCatalogue : public QObject
{
    Q_OBJECT

private:
    // Owns the temporary installation for the whole test case. `appDirPath()` and the picture
    // written in `initTestCase` depend on it existing first.
    std::unique_ptr<TestSupport::TestInstall> install;

    // Truncates the file, so each test's text fully replaces the previous catalogue. A failing
    // `QVERIFY` here returns only from this helper.
    void writeCatalogue(const QByteArray &text)
    {
        QFile f(appDirPath() + "/YProduct.xml");
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(text);
    }

    // Attributes are spliced in as they are, so callers pass attribute text that is already
    // quoted.
    static QByteArray entry(const QByteArray &attrs)
    {
        return "<SubProduct " + attrs + "/>";
    }

private slots:
    void initTestCase()
    {
        install.reset(new TestSupport::TestInstall({QStringLiteral("YProduct.xml")}));
        QVERIFY(install->isValid());
        // Only `PRD1` gets a picture, an 8 x 4 image, so `Productimage="PRD1.png"` loads that size
        // while `missing.png` has no file.
        QVERIFY(QDir().mkpath(appDirPath() + "/Products/PRD1"));
        QImage picture(8, 4, QImage::Format_RGB32);
        picture.fill(Qt::darkGray);
        QVERIFY(picture.save(appDirPath() + "/Products/PRD1/PRD1.png"));
    }

    void idStrings_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("present");
        QTest::addColumn<int>("vendor");
        QTest::addColumn<int>("product");
        QTest::addColumn<int>("report");
        QTest::newRow("shipped form") << "0x1234|0xABCD|0x13" << true << 0x1234 << 0xabcd << 0x13;
        // With an upper-case `0X` prefix a record is still returned, but every part reads as 0.
        QTest::newRow("upper-case X not stripped") << "0X1234|0XABCD|0X13" << true << 0 << 0 << 0;
        QTest::newRow("two parts") << "0x1234|0xABCD" << false << 0 << 0 << 0;
        QTest::newRow("four parts") << "0x1234|0xABCD|0x13|0x01" << false << 0 << 0 << 0;
        QTest::newRow("empty") << "" << false << 0 << 0 << 0;
        // Two separators give three empty parts, which still make a record, with all ids 0.
        QTest::newRow("empty parts kept") << "||" << true << 0 << 0 << 0;
        // Five hex digits overflow the 16-bit vendor id, so only that part becomes 0 and the
        // others keep 1 and 2. The row with leading zeros shows padding does not help.
        QTest::newRow("too wide") << "0x12345|0x1|0x2" << true << 0 << 1 << 2;
        QTest::newRow("spaces around the numbers") << " 0x1234 | 0xABCD\t|0x13 " << true << 0x1234 << 0xabcd << 0x13;
        QTest::newRow("leading zeros") << "0x00001234|0x0ABCD|0x0013" << true << 0x1234 << 0xabcd << 0x13;
        QTest::newRow("too wide with leading zeros") << "0x0012345|0x1|0x2" << true << 0 << 1 << 2;
        QTest::newRow("space inside a number") << "0x12 34|0xAB CD|0x1 3" << true << 0 << 0 << 0;
        // A sign zeroes its own part only: `+0x1234` and `-0x1` read as 0, while `0x13` still
        // gives 0x13.
        QTest::newRow("sign") << "+0x1234|-0x1|0x13" << true << 0 << 0 << 0x13;
    }

    void idStrings()
    {
        QFETCH(QString, text);
        QFETCH(bool, present);
        const std::optional<UsbIdRecord> id = parseUsbIdString(text);
        QCOMPARE(id.has_value(), present);
        // The ids are fetched and compared only when a record is expected.
        if (present) {
            QFETCH(int, vendor);
            QFETCH(int, product);
            QFETCH(int, report);
            QCOMPARE(int(id->vendorId), vendor);
            QCOMPARE(int(id->productId), product);
            QCOMPARE(int(id->reportId), report);
        }
    }

    void entriesAreReadInOrder()
    {
        writeCatalogue("<?xml version=\"1.0\" encoding=\"UTF-8\"?><YProduct>"
                       "<definition YMOUSE=\"1\" YKEYBORD=\"2\"/>"
                       + entry("ProductDir=\"PRD1\" ProductTyp=\"2\" ProductName=\"Board\" "
                               "Productimage=\"PRD1.png\" MInImage=\"missing.png\" "
                               "Productpassword=\"0A1B2C3D4E5F\" ProductBlue=\"0x1234|0x5601|0x13\" "
                               "Productusb=\"0x1234|0x5602|0x06\" ProductHardware=\"103\" "
                               "dataLength=\"520\" dataLength24g=\"20\"")
                       + "<Other ProductDir=\"X\"/>"
                       + entry("ProductDir=\"M\" ProductTyp=\"1\" Productusb=\"0x1|0x2|0x8\"")
                       + entry("ProductDir=\"Wrapped\" ProductTyp=\"258\"") + "</YProduct>");
        // Of the four elements after `definition`, the `Other` element and the entry with
        // `ProductTyp` 258 are not kept. That leaves `PRD1` and `M`, in file order.
        const QList<ProductRecord> list = loadProductCatalogue();
        QCOMPARE(list.size(), 2);
        const ProductRecord &a = list.at(0);
        QCOMPARE(a.ProductDir, QString("PRD1"));
        QCOMPARE(a.ProductName, QString("Board"));
        QCOMPARE(int(a.ProductTyp), 2);
        QCOMPARE(a.dataLength, 520u);
        QCOMPARE(a.dataLength24g, 20u);
        QCOMPARE(a.ProductHardware, QString("103"));
        // Both optional ids are checked before they are dereferenced below.
        QVERIFY(a.ProductBlue && a.Productusb);
        QCOMPARE(a.ProductBlue->productId, quint16(0x5601));
        QCOMPARE(a.Productusb->reportId, quint16(0x06));
        QCOMPARE(a.picture.size(), QSize(8, 4));
        // `MInImage` names a file that does not exist, so the small picture stays null instead of
        // failing the entry.
        QVERIFY(a.smallPicture.isNull());
        const ProductRecord &m = list.at(1);
        QCOMPARE(int(m.ProductTyp), 1);
        QVERIFY(!m.ProductBlue);
        QCOMPARE(m.dataLength24g, 0u); // absent: can never match a receiver
        QVERIFY(m.Productpassword.isEmpty());
    }

    void brokenCataloguesAreEmpty_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::newRow("other root") << QByteArray("<Products>" + entry("ProductDir=\"A\"") + "</Products>");
        QTest::newRow("malformed") << QByteArray("<YProduct>" + entry("ProductDir=\"A\""));
        QTest::newRow("no entries") << QByteArray("<YProduct><definition/></YProduct>");
        QTest::newRow("empty file") << QByteArray();
    }

    void brokenCataloguesAreEmpty()
    {
        QFETCH(QByteArray, text);
        writeCatalogue(text);
        QVERIFY(loadProductCatalogue().isEmpty());
    }

    void atMost255Products()
    {
        QByteArray text = "<YProduct>";
        // 300 entries are written, but only the first 255 survive, in file order, so the last one
        // kept is `P254`.
        for (int i = 0; i < 300; ++i)
            text += entry("ProductDir=\"P" + QByteArray::number(i) + "\" ProductTyp=\"2\"");
        writeCatalogue(text + "</YProduct>");
        const QList<ProductRecord> list = loadProductCatalogue();
        QCOMPARE(list.size(), 255);
        QCOMPARE(list.last().ProductDir, QString("P254"));
    }

    // Runs last: the process-wide list, once loaded, stays for the rest of the run.
    void processWideListAndLookups()
    {
        // A root other than `YProduct` makes the process-wide list empty, and no code can match.
        writeCatalogue("<Products/>");
        QVERIFY(productCatalogue().isEmpty());
        QVERIFY(productRecordForDevice("0A1B2C3D4E5F").isEmpty());
        // An empty list is loaded again at the next call.
        writeCatalogue("<YProduct>"
                       + entry("ProductDir=\"A\" ProductTyp=\"2\" Productpassword=\"0A1B2C3D4E5F\"")
                       + entry("ProductDir=\"B\" ProductTyp=\"2\" Productpassword=\"0a1b2c3d4e5f\"")
                       + entry("ProductDir=\"C\" ProductTyp=\"1\" Productpassword=\"\"")
                       + "</YProduct>");
        // Entry `C` counts towards the three even though its code is empty.
        QCOMPARE(productCatalogue().size(), 3);
        // `A` and `B` share the code apart from letter case. `A` wins in both spellings because it
        // comes first.
        QCOMPARE(productRecordForDevice("0A1B2C3D4E5F").ProductDir, QString("A"));
        // A device may report its code in lower case: it is still the first product of that code.
        QCOMPARE(productRecordForDevice("0a1b2c3d4e5f").ProductDir, QString("A"));
        // Differing only in the last digit is enough to find no product.
        QVERIFY(productRecordForDevice("0A1B2C3D4E50").isEmpty());
        // A device without a code is no product, even when an entry lacks one.
        QVERIFY(productRecordForDevice(QString()).isEmpty());
        // Once loaded, the list is kept.
        writeCatalogue("<Products/>");
        // A catalogue that would now load as empty is ignored, because the list of three was kept.
        QCOMPARE(productCatalogue().size(), 3);
    }
};

VORTAN_TEST_MAIN(TestCatalogue)
#include "tst_catalogue.moc"
