// A catalogue in which two entries give one model code, with other ids and other folders (an entry
// copied for a new product whose code was not changed). A keyboard is recognised by its ids as one
// of them: its card, the notices and the page its card opens are that product's, not those of the
// other entry that comes first in the file. Driven through the main window at its own size.
#include "../frame/WindowRoad.h"
#include "TestSupport.h"

#include "base/CommonHelpers.h"
#include "device/DeviceRecord.h"
#include "device/HID_API.h"
#include "device/QKeyLableItem.h"
#include "device/files/ProductCatalogue.h"
#include "device/files/ProductRecord.h"
#include "frame/MainWidget.h"
#include "platform/sim/SimAudioLoopback.h"

#include <QFile>
#include <QSettings>
#include <QSignalSpy>

using namespace WindowRoad;

namespace {
constexpr int PageDeviceList = 0;
constexpr int PageKeyboard = 2;
constexpr int TextDeviceOutput = 280;
} // namespace

class TestSharedModelCode : public QObject
{
    Q_OBJECT

    std::unique_ptr<TestSupport::TestInstall> install;
    std::unique_ptr<SimHidBackend> sim;
    std::unique_ptr<MainWidget> main;

private slots:
    void initTestCase()
    {
        install.reset(new TestSupport::TestInstall);
        QVERIFY(install->isValid());
        qunsetenv("PULSE_SERVER");
        QSettings ini(appDirPath() + QStringLiteral("/data.ini"), QSettings::IniFormat);
        ini.setValue(QStringLiteral("system/Languageindex"), 1);

        // Before PRD1, an entry with PRD1's code, other ids and PRD3's folder.
        QFile file(install->filePath(QStringLiteral("YProduct.xml")));
        QVERIFY(file.open(QIODevice::ReadOnly));
        QByteArray xml = file.readAll();
        file.close();
        const QByteArray first = "<SubProduct ProductId=\"1\"";
        QVERIFY(xml.contains(first));
        xml.replace(first, "<SubProduct ProductId=\"0\" ProductDir=\"PRD3\" ProductTyp=\"2\" ProductName=\"PRD3\" "
                           "Productimage=\"PRD3.png\" MInImage=\"PRD3_Min.png\" Productpassword=\"0A1B2C3D4E5F\" "
                           "ProductBlue=\"0x1209|0x0007|0x13\" Productusb=\"0x1209|0x0008|0x06\" "
                           "ProductHardware=\"103\" dataLength=\"520\" dataLength24g=\"20\"/>\n    "
                           + first);
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        QCOMPARE(file.write(xml), qint64(xml.size()));
        file.close();
        QCOMPARE(productCatalogue().first().ProductDir, QStringLiteral("PRD3"));
    }

    void init()
    {
        openRoad(sim);
    }

    void cleanup()
    {
        if (sim)
            QCOMPARE(sim->totalErrors(), 0);
        closeRoad(main, sim);
    }

    void lookupPrefersTheRecognisedFolder_data()
    {
        QTest::addColumn<QString>("dir");
        QTest::addColumn<QString>("found");
        QTest::newRow("no folder: the first entry") << QString() << QStringLiteral("PRD3");
        QTest::newRow("the second entry's folder") << QStringLiteral("PRD1") << QStringLiteral("PRD1");
        QTest::newRow("a folder of another code: the first entry") << QStringLiteral("PRD2") << QStringLiteral("PRD3");
    }

    void lookupPrefersTheRecognisedFolder()
    {
        QFETCH(QString, dir);
        QFETCH(QString, found);
        QCOMPARE(productRecordForDevice(QStringLiteral("0a1b2c3d4e5f"), dir).ProductDir, found);
    }

    // Present at start-up, and plugged while the hub runs: the card says PRD1 and opens PRD1's
    // page; the notices name PRD1.
    void cardAndPageOfTheRecognisedProduct_data()
    {
        QTest::addColumn<bool>("plugLater");
        QTest::newRow("at start-up") << false;
        QTest::newRow("plugged while the hub runs") << true;
    }

    void cardAndPageOfTheRecognisedProduct()
    {
        QFETCH(bool, plugLater);
        const SimDeviceSetup setup = SimDeviceSetup::kbdCable(TestSupport::shippedProduct(QStringLiteral("PRD1")));
        quint32 id = plugLater ? 0 : sim->plug(setup);
        main.reset(new MainWidget);
        main->resize(1100, 904);
        main->show();
        QVERIFY(QTest::qWaitForWindowExposed(main.get()));
        HID_API *api = main->mHID_API;
        QSignalSpy notices(api, &HID_API::PopMessage);
        if (plugLater)
            id = sim->plug(setup);

        QKeyLableItem *card = shownCard(main.get(), id);
        QVERIFY(card);
        QCOMPARE(card->nameButton()->text(), QStringLiteral("PRD1"));
        QCOMPARE(card->dirpath, QStringLiteral("PRD1"));
        QCOMPARE(api->deviceById(id)->productName(), QStringLiteral("PRD1"));

        clickCard(main.get(), id);
        QCOMPARE(main->pageContainer()->currentIndex(), PageKeyboard);
        QCOMPARE(main->productName(), QStringLiteral("PRD1"));

        sim->unplug(id);
        QTRY_COMPARE(main->pageContainer()->currentIndex(), PageDeviceList);
        QTRY_VERIFY(!notices.isEmpty());
        const QList<QVariant> last = notices.last();
        QCOMPARE(last.at(0).toString(), QStringLiteral("PRD1"));
        QCOMPARE(last.at(1).toString(), main->textById(TextDeviceOutput));
        for (const QList<QVariant> &n : qAsConst(notices))
            QCOMPARE(n.at(0).toString(), QStringLiteral("PRD1"));
    }
};

QTEST_MAIN(TestSharedModelCode)
#include "tst_sharedmodelcode.moc"
