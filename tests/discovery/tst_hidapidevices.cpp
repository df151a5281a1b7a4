#include "device/Battery.h"
#include "device/HID_API.h"
#include "device/QKeyLableItem.h"
#include "device/QHid_Report_Thread.h"
#include "device/QHid_Threads_Manage.h"
#include "device/files/ProductCatalogue.h"
#include "device/files/ProductDataIni.h"
#include "device/QKeyBoradMApMange.h"
#include "base/CommonHelpers.h"
#include "base/QXM_Process.h"
#include "platform/Clock.h"
#include "platform/sim/SimHidBackend.h"

#include "TestSupport.h"

#include <QCheckBox>
#include <QFile>
#include <QPushButton>
#include <QSettings>
#include <QSignalSpy>
#include <QtTest/QtTest>

// The device manager's roads on the simulated devices of the shipped catalogue: start-up with a
// cable keyboard, receiver keyboards online and asleep and a mouse; arrival; removal; device events.
class TestHidApiDevices : public QObject
{
    Q_OBJECT

    TestSupport::TestInstall *install = nullptr;
    SimHidBackend *sim = nullptr;
    QList<ProductRecord> catalogue;

    ProductRecord product(const QString &name) const
    {
        for (const ProductRecord &p : catalogue)
            if (p.ProductName == name)
                return p;
        return ProductRecord();
    }

    QString log() const
    {
        QFile f(install->filePath("Log.txt"));
        f.open(QIODevice::ReadOnly);
        return QString::fromUtf8(f.readAll());
    }

    int errors() const { return sim->totalErrors(); }

private slots:
    void initTestCase()
    {
        install = new TestSupport::TestInstall({"YProduct.xml", "LingualDir", "Products/PRD1"});
        QVERIFY(install->isValid());
        setAppDirPathForTests(install->path());
        catalogue = productCatalogue();
        QCOMPARE(catalogue.size(), 5);
        qRegisterMetaType<uchar>("uchar");
    }

    void init()
    {
        Clock::setScale(0.02);
        sim = new SimHidBackend;
        setHidBackend(sim);
        setDeviceNotifier(sim->notifier());
        QFile::remove(install->filePath("Log.txt"));
    }

    void cleanup()
    {
        setDeviceNotifier(nullptr);
        setHidBackend(nullptr);
        delete sim;
        Clock::setScale(1.0);
    }

    void cleanupTestCase()
    {
        delete install;
    }

    void startUp()
    {
        // The devices come while the monitor already watches (it opens before the scan), so their
        // arrivals reach the page during its construction.
        sim->notifier()->start();
        const quint32 cable = sim->plug(SimDeviceSetup::kbdCable(product("PRD1")));
        const quint32 receiver = sim->plug(SimDeviceSetup::kbdReceiver(product("PRD2"), true));
        const quint32 asleep = sim->plug(SimDeviceSetup::kbdReceiver(product("PRD4"), false));
        const quint32 mouse = sim->plug(SimDeviceSetup::mouse(product("PRM1")));
        const quint32 stranger = sim->plug(SimDeviceSetup::kbdCable(product("PRD3")));
        sim->device(stranger)->setModelCode(QByteArray(6, '\x77')); // ids of the catalogue, no product's code

        HID_API api;
        QSignalSpy notices(&api, &HID_API::PopMessage);
        QCOMPARE(GETUSBINSTANCE(), &api);
        QCOMPARE(api.devices().keys(), QList<quint32>({cable, receiver, asleep, mouse}));
        QCOMPARE(api.currentDevice(), api.deviceById(cable));

        const auto rec = [&](quint32 id) { return api.deviceById(id); };
        QCOMPARE(int(rec(cable)->link.load()), 1);
        QCOMPARE(rec(cable)->productName(), QStringLiteral("PRD1"));
        QCOMPARE(rec(cable)->productDir(), QStringLiteral("PRD1"));
        QCOMPARE(rec(mouse)->productDir(), QStringLiteral("PRM1"));
        QCOMPARE(int(rec(receiver)->link.load()), 2);
        QCOMPARE(int(rec(receiver)->batteryLevel.load()), 100);
        QCOMPARE(rec(receiver)->productName(), QStringLiteral("PRD2"));   // PRD1 has the same ids, not the code
        QCOMPARE(int(rec(asleep)->link.load()), 3);
        QCOMPARE(int(rec(asleep)->batteryLevel.load()), 0);
        QVERIFY(rec(asleep)->productName().isEmpty());
        QVERIFY(rec(asleep)->productDir().isEmpty());
        QCOMPARE(int(rec(mouse)->kind), 1);
        QCOMPARE(int(rec(mouse)->link.load()), 1);
        QCOMPARE(api.deviceCards().size(), 4);

        // Once the cards are built every registered device has its report thread.
        QHid_Threads_Manage *manage = api.threadsManage();
        QVERIFY(manage->threadForDevice(receiver) && manage->threadForDevice(asleep));
        QVERIFY(manage->threadForDevice(cable) && manage->threadForDevice(mouse));
        QCOMPARE(manage->mCurrentDeviceId.load(), cable);

        const QString text = log();
        QVERIFY(text.contains("Pid:02 Vid1209 ReportByteLength:520  inputLenght:9"));
        QVERIFY(text.contains("device:0A1B2C3D4E5F Product:0A1B2C3D4E5F"));
        QVERIFY(text.contains("device:0a1b2c3d4e60 Product:0A1B2C3D4E5F")); // the receiver's code tried against PRD1
        QVERIFY(text.contains("device:777777777777 Product:1F2E3D4C5B6A"));
        // The arrivals queued by plugging were held during the scan and then found nothing new.
        QTRY_COMPARE(log().count("on_usb_Input"), 5);
        QCOMPARE(notices.count(), 0);
        QVERIFY(!api.deviceById(stranger));
        QCOMPARE(errors(), 0);
    }

    // A receiver whose node also delivers the reports of its other collections (7 and 32 bytes, as
    // the shipped receiver's does) is recognised at start-up and on arrival as any other; its
    // record carries the lengths of the collection it was matched by, 20, not the node's 32.
    void receiverWithOtherCollections()
    {
        const auto setup = [this](const QString &name) {
            SimDeviceSetup s = SimDeviceSetup::kbdReceiver(product(name), true);
            QByteArray other(32, '\x20');
            other[1] = char(0x05); // shaped like a model-code report
            s.foreignInput = {QByteArray::fromHex("100a0000000200"), other};
            return s;
        };
        sim->notifier()->start();
        const quint32 atStart = sim->plug(setup("PRD2"));
        HID_API api;
        QTRY_COMPARE(log().count("on_usb_Input"), 1);
        const quint32 arrived = sim->plug(setup("PRD4"));
        QTRY_VERIFY(api.deviceById(arrived));
        for (quint32 id : {atStart, arrived}) {
            const std::shared_ptr<DeviceRecord> record = api.deviceById(id);
            QVERIFY(record);
            QCOMPARE(int(record->link.load()), int(LinkWirelessOnline));
            QCOMPARE(int(record->inputReportLength), 20);
            QCOMPARE(int(record->outputReportLength), 20);
            QCOMPARE(int(record->longestInputLength), 32);
        }
        QCOMPARE(api.deviceById(atStart)->productName(), QStringLiteral("PRD2"));
        QCOMPARE(api.deviceById(arrived)->productName(), QStringLiteral("PRD4"));
        QCOMPARE(errors(), 0);
    }

    // An arrival is handled a second after its notification: the device is registered, a notice
    // names it; a second arrival of the same id does nothing.
    void arrivalAndRemoval()
    {
        HID_API api;
        QSignalSpy notices(&api, &HID_API::PopMessage);
        QSignalSpy clearKeyboard(&api, &HID_API::ClearKeyboardDataBuff);
        QSignalSpy closing(&api, &HID_API::CLosingUsb);
        QVERIFY(api.devices().isEmpty());
        QVERIFY(!api.currentDevice());

        const quint32 id = sim->plug(SimDeviceSetup::kbdCable(product("PRD1")));
        QTRY_VERIFY(api.deviceById(id));
        QCOMPARE(notices.count(), 1);
        QCOMPARE(notices.at(0).at(0).toString(), QStringLiteral("PRD1"));
        QCOMPARE(notices.at(0).at(1).toString(), languageTableInstance()->codeById(279));
        QVERIFY(api.deviceCards().contains(id));
        QTRY_VERIFY(log().contains(QStringLiteral("on_usb_Input(%1,0x1209,0x02)").arg(id)));
        api.onDeviceArrived(id, 0x1209, 0x0002);
        QCOMPARE(notices.count(), 1);
        QCOMPARE(api.devices().size(), 1);

        // A receiver keyboard asleep on arrival: an empty title.
        const quint32 asleep = sim->plug(SimDeviceSetup::kbdReceiver(product("PRD3"), false));
        QTRY_VERIFY(api.deviceById(asleep));
        QTRY_COMPARE(notices.count(), 2);
        QVERIFY(notices.at(1).at(0).toString().isEmpty());

        // Removing the current keyboard.
        api.setCurrentDevice(id);
        sim->unplug(id);
        QTRY_VERIFY(!api.deviceById(id));
        QCOMPARE(clearKeyboard.count(), 1);
        QCOMPARE(closing.count(), 1);
        QVERIFY(!api.currentDevice());
        QVERIFY(!api.deviceCards().contains(id));
        QCOMPARE(notices.last().at(1).toString(), languageTableInstance()->codeById(280));
        QTRY_VERIFY(log().contains(QStringLiteral("on_usb_Output(%1,0x1209,0x02)").arg(id)));

        // A notification without an id changes nothing.
        const int lines = log().count('\n');
        api.onDeviceRemoved(0, 0x1209, 0x0003);
        api.onDeviceArrived(0, 0x1209, 0x0003);
        QCOMPARE(log().count('\n'), lines);
        QCOMPARE(api.devices().size(), 1);
        QCOMPARE(errors(), 0);
    }

    // Link and battery events reach the record and the card; a keyboard that goes to sleep
    // while not current shows notice 280, a battery change shows nothing; a keyboard that wakes
    // up unknown gets its product.
    void deviceEvents()
    {
        const quint32 current = sim->plug(SimDeviceSetup::kbdCable(product("PRD1")));
        const quint32 receiver = sim->plug(SimDeviceSetup::kbdReceiver(product("PRD2"), true));
        const quint32 asleep = sim->plug(SimDeviceSetup::kbdReceiver(product("PRD3"), false));
        HID_API api;
        QCOMPARE(api.currentDevice(), api.deviceById(current));
        QSignalSpy notices(&api, &HID_API::PopMessage);

        sim->device(receiver)->sendBattery(42);
        QPointer<QKeyLableItem> receiverCard = api.deviceCards().value(receiver);
        QVERIFY(receiverCard);
        QTRY_COMPARE(receiverCard->batteryGauge()->getValue(), 42.0);
        QCOMPARE(int(api.deviceById(receiver)->batteryLevel.load()), 42);
        sim->device(receiver)->setOnline(false);
        QTRY_COMPARE(receiverCard->connectIcon()->text(), languageTableInstance()->codeById(332));
        QVERIFY(receiverCard->batteryGauge()->isHidden());
        QCOMPARE(notices.count(), 1);
        QCOMPARE(notices.at(0).at(0).toString(), languageTableInstance()->codeById(280));
        QCOMPARE(notices.at(0).at(1).toString(), QStringLiteral("PRD2"));

        QPointer<QKeyLableItem> asleepCard = api.deviceCards().value(asleep);
        QVERIFY(asleepCard);
        QCOMPARE(asleepCard->connectIcon()->text(), languageTableInstance()->codeById(332));
        QSignalSpy linkUpdates(asleepCard.data(), &QKeyLableItem::HidItem);
        sim->device(asleep)->setOnline(true);
        QTRY_COMPARE(asleepCard->nameButton()->text(), QStringLiteral("PRD3"));
        QTRY_COMPARE(asleepCard->connectIcon()->text(), languageTableInstance()->codeById(331));
        QCOMPARE(linkUpdates.count(), 1); // the wake-up is announced once
        QCOMPARE(int(api.deviceById(asleep)->link.load()), 2);
        QCOMPARE(api.deviceById(asleep)->modelCode(), QStringLiteral("1f2e3d4c5b6a"));
        QCOMPARE(notices.count(), 1);
        QCOMPARE(errors(), 0);
    }

    // A receiver whose first code read gives zeros is asked once more; two zero codes fail.
    // An interface whose id is registered already is refused and stays closed.
    void registrationEdges()
    {
        const quint32 once = sim->plug(SimDeviceSetup::kbdReceiver(product("PRD2"), true));
        const quint32 twice = sim->plug(SimDeviceSetup::kbdReceiver(product("PRD2"), true));
        sim->device(once)->setZeroCodeReplies(1);
        // Every product with the receiver's ids asks twice, at start-up and again on the arrival
        // notification that plugging queued.
        sim->device(twice)->setZeroCodeReplies(100);
        HID_API api;
        QVERIFY(api.deviceById(once));
        QCOMPARE(api.deviceById(once)->productName(), QStringLiteral("PRD2"));
        QVERIFY(!api.deviceById(twice));
        QVERIFY(log().contains("device:000000000000 Product:0A1B2C3D4E60"));

        const quint32 cable = sim->plug(SimDeviceSetup::kbdCable(product("PRD1")));
        QTRY_VERIFY(api.deviceById(cable));
        const std::shared_ptr<DeviceRecord> first = api.deviceById(cable);
        HidInterfaceInfo entry = sim->enumerate(0x1209, 0x0002).first();
        std::shared_ptr<DeviceRecord> second = DeviceRecord::open(sim, entry.path);
        QVERIFY(!api.registerDevice(entry, second, product("PRD1"), 0x06, 1, 2));
        QCOMPARE(api.deviceById(cable), first);
        QCOMPARE(api.devices().size(), 2);
        second->close();

        // A catalogue code of any length goes into the log in short.
        ProductRecord huge = product("PRD1");
        huge.Productpassword = QString(100000, QLatin1Char('A'));
        std::shared_ptr<DeviceRecord> third = DeviceRecord::open(sim, entry.path);
        QVERIFY(!api.registerDevice(entry, third, huge, 0x06, 1, 2));
        third->close();
        const QString expected = QStringLiteral("device:0A1B2C3D4E5F Product:") + QString(LogValueMaxChars, QLatin1Char('A'))
                                 + QStringLiteral("... (100000 characters)   ");
        QVERIFY(log().contains(expected));
        QVERIFY(log().size() < 20000);
        QCOMPARE(errors(), 0);
    }

    // The start leaves its line in the log also when it finds no device.
    void startLineWithoutDevices()
    {
        HID_API api;
        QVERIFY(api.devices().isEmpty());
        QVERIFY(log().contains(QStringLiteral("device scan: 5 catalogue products, 0 devices registered   ")));
    }

    // A sync and a reset of a cable keyboard from the shipped product's own files, through what
    // the device manager copies for them: every layer, the Fn layer's factory image, the factory
    // colour maps and configuration.
    void shippedProductSyncAndReset()
    {
        const quint32 id = sim->plug(SimDeviceSetup::kbdCable(product("PRD1")));
        HID_API api;
        QHid_Threads_Manage *manage = api.threadsManage();
        manage->createDeviceThread(id, api.deviceById(id)); // what the first card click does
        api.setCurrentDevice(id);
        api.deviceById(id)->ensureKeyMap();
        QSignalSpy pops(manage->threadForDevice(id), &QHid_Report_Thread::ErrorPop);
        const QString file = install->filePath("Products/PRD1/UserConfig/Base.xml");
        emit api.Signal_KeyBoard_Keys_Chenge(file, 0, false, false, true);
        QTRY_COMPARE_WITH_TIMEOUT(pops.count(), 1, 20000);
        QCOMPARE(pops.at(0).at(1).toInt(), 0);

        QSettings ini(install->filePath("Products/PRD1/PRD1_data.ini"), QSettings::IniFormat);
        const QVector<uchar> fn = ProductDataIni::hexImage(ini, "Fn_default/KeyCode");
        QCOMPARE(sim->device(id)->keyMap(1).left(508), QByteArray(reinterpret_cast<const char *>(fn.constData()) + 8, 508));
        QCOMPARE(sim->device(id)->keyMapWrites(0), 1);
        QCOMPARE(sim->device(id)->keyMapWrites(2), 1);
        QVERIFY(sim->device(id)->keyMap(0).left(4) != QByteArray(4, '\0')); // the layout's key values

        QSignalSpy hidden(manage, &QHid_Threads_Manage::HideBusy);
        manage->on_ResetKeyboradConfig(file);
        QTRY_COMPARE_WITH_TIMEOUT(hidden.count(), 1, 20000);
        manage->waitForIdle();
        QVERIFY(manage->lastResetOk());
        const QVector<uchar> base = ProductDataIni::hexImage(ini, "BaseColorMap/coloMap");
        QCOMPARE(sim->device(id)->base().left(504), QByteArray(reinterpret_cast<const char *>(base.constData()) + 8, 504));
        QCOMPARE(sim->device(id)->keyMapWrites(1), 2);
        QCOMPARE(errors(), 0);
    }

    // The page's DIY services work on the current report thread's cache, and on nothing else.
    void currentDiyColorMap()
    {
        const quint32 id = sim->plug(SimDeviceSetup::kbdReceiver(product("PRD2"), true));
        HID_API api;
        sim->device(id)->clearRecords();
        uchar mine[520];
        memset(mine, 0x5C, sizeof mine);
        QVERIFY(!api.getCurrentDiyColorMap());
        QCOMPARE(api.setCurrentDiyColorMap(mine), 0);
        api.HIdAsynThreadCunrrt = api.threadsManage()->threadForDevice(id);
        QVERIFY(!api.getCurrentDiyColorMap()); // no key-map buffers yet
        api.deviceById(id)->ensureKeyMap();
        QCOMPARE(api.setCurrentDiyColorMap(mine), 520);
        QCOMPARE(int(mine[0]), 0x5C); // the caller keeps its buffer as it was
        uchar *copy = api.getCurrentDiyColorMap();
        QVERIFY(copy);
        QCOMPARE(QByteArray(reinterpret_cast<char *>(copy), 520), QByteArray(520, '\x5C'));
        free(copy);
        QCOMPARE(sim->device(id)->received().size(), 0); // nothing went to the keyboard
        QVERIFY(memcmp(mine, "\x5C\x5C", 2) == 0);
    }

    // The current receiver keyboard pulled out in the middle of a key-map sync: the removal joins
    // the task, the hub keeps running and a request made meanwhile is dropped with the device.
    void unplugDuringSync()
    {
        const quint32 id = sim->plug(SimDeviceSetup::kbdReceiver(product("PRD2"), true));
        HID_API api;
        QVERIFY(api.deviceById(id));
        QHid_Threads_Manage *manage = api.threadsManage();
        manage->setSyncContextProvider([](uint) {
            KeyMapSyncContext c;
            c.readLayers = [](const QString &) { return QVector<KeyMapUpload::Layer>(3); };
            return c;
        });
        emit api.Signal_KeyBoard_Keys_Chenge("file.xml", 0, true, true, false);
        emit api.Signal_GrabKeyBoradConfigMaps();
        QTRY_VERIFY(sim->device(id)->received().size() > 5);
        sim->unplug(id);
        QTRY_VERIFY(!api.deviceById(id));
        QTRY_VERIFY_WITH_TIMEOUT(!manage->isRunning(), 20000);
        int reads = 0;
        for (const SimReport &r : sim->device(id)->received())
            reads += uchar(r.bytes.at(1)) == 0x44;
        QCOMPARE(reads, 0);
        QCOMPARE(sim->device(id)->errors().total(), 0);
    }
};

VORTAN_TEST_MAIN(TestHidApiDevices)
#include "tst_hidapidevices.moc"
