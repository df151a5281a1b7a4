#include "device/KeyMapUpload.h"
#include "device/KeyboardLink.h"
#include "device/QHid_Report_Thread.h"
#include "device/QHid_Threads_Manage.h"
#include "device/QKeyBoradMApMange.h"
#include "device/files/ProductRecord.h"
#include "device/files/QJsonConfing.h"
#include "base/KeepBusyGuard.h"
#include "base/CommonHelpers.h"
#include "platform/Clock.h"
#include "platform/sim/SimHidBackend.h"

#include "TestSupport.h"

#include <QSettings>
#include <QSignalSpy>
#include <QtTest/QtTest>

#include <cstdlib>

namespace {

ProductRecord keyboardProduct()
{
    ProductRecord p;
    p.ProductTyp = YKEYBORD;
    p.ProductDir = p.ProductName = QStringLiteral("PRD3");
    p.Productpassword = QStringLiteral("1F2E3D4C5B6A");
    p.ProductBlue = UsbIdRecord{0x0003, 0x1209, 0x13};
    p.Productusb = UsbIdRecord{0x0004, 0x1209, 0x06};
    p.dataLength = 520;
    p.dataLength24g = 20;
    return p;
}

QByteArray hex(const char *text)
{
    return QByteArray::fromHex(QByteArray(text).replace(' ', ""));
}

// The macro "123": press "1", release after 80 ms, press "2" after 100 ms, and so on.
QByteArray macro123()
{
    return hex("03 31 32 33 00 00 00 1E 80 00 50 1E 00 00 64 1F 80 00 50 1F 00 00 64 20 80 00 50 20");
}

QVector<uchar> bytesOf(const QByteArray &b)
{
    return QVector<uchar>(b.begin(), b.end());
}

// Effects of the test layout: 81 with speed at 40 and colour at 8, 97 without colour.
QList<KeyEffectRecord> testEffects()
{
    KeyEffectRecord fixed;
    fixed.NameCode = 81;
    fixed.luminance_Speedindex = 40;
    fixed.Colour_Index = 8;
    fixed.ModelCode = 1;
    KeyEffectRecord self;
    self.NameCode = 97;
    self.luminance_Speedindex = -1;
    self.Colour_Index = 0;
    self.ModelCode = 9;
    return {fixed, self};
}

} // namespace

class TestReportThreads : public QObject
{
    Q_OBJECT

    SimHidBackend *sim = nullptr;
    QTemporaryDir *macroDir = nullptr;

    struct Dev
    {
        quint32 id = 0;
        SimDevice *sim = nullptr;
        std::shared_ptr<DeviceRecord> record;
    };

    Dev plug(bool receiver, bool online = true)
    {
        Dev d;
        const ProductRecord p = keyboardProduct();
        d.id = sim->plug(receiver ? SimDeviceSetup::kbdReceiver(p, online) : SimDeviceSetup::kbdCable(p));
        d.sim = sim->device(d.id);
        d.record = DeviceRecord::open(sim, d.sim->path());
        d.record->reportId = receiver ? 0x13 : 0x06;
        d.record->kind = YKEYBORD;
        d.record->link = receiver ? (online ? LinkWirelessOnline : LinkWirelessOffline) : LinkWired;
        d.record->deviceId = d.id;
        d.record->setProductName(p.ProductName);
        if (online)
            d.record->setModelCode(p.Productpassword);
        return d;
    }

    // A key-map context like the one the device list page copies: key positions, the Fn layer's
    // factory image, the macro folder and a reader that gives the test's layers.
    KeyMapSyncContext context(const QVector<KeyMapUpload::Layer> &layers)
    {
        KeyMapSyncContext c;
        c.productName = QStringLiteral("PRD3");
        c.macroDir = macroDir->path();
        c.keyPos = {{"KEY_ESC", 8}, {"KEY_F1", 12}, {"KEY_A", 16}, {"KEY_B", 20}};
        c.fnDefaultKeyCode = QStringLiteral("06,03,01,00,01,00,F8,01,00,00,00,3A");
        QByteArray layer0(520, '\0');
        layer0[11] = 0x29;
        c.layerDefaults.insert(0, layer0);
        c.macroLimitText = QStringLiteral("too long");
        c.readLayers = [layers](const QString &) { return layers; };
        return c;
    }

    // A keyboard with its thread and its key maps read, whose syncs take `layers` and the macros
    // of the folder `macros`.
    Dev syncingKeyboard(QHid_Threads_Manage &manage, bool receiver, const QVector<KeyMapUpload::Layer> &layers,
                        const QString &macros)
    {
        Dev d = plug(receiver);
        d.record->ensureKeyMap();
        manage.createDeviceThread(d.id, d.record);
        manage.mCurrentDeviceId = d.id;
        manage.on_GrabKeyBoradConfigMaps();
        manage.waitForIdle();
        manage.setSyncContextProvider([this, layers, macros](uint) {
            KeyMapSyncContext c = context(layers);
            c.macroDir = macros;
            return c;
        });
        return d;
    }

    // Three sample layers, the first with B holding the macro `name`.
    static QVector<KeyMapUpload::Layer> sampleLayersWithMacroOnB(const QString &name)
    {
        QVector<KeyMapUpload::Layer> layers = sampleLayers(3);
        KeyMapUpload::KeyAssignment b;
        b.type = 3;
        b.keyName = "KEY_B";
        b.text = name;
        layers[0].insert(b.keyName, b);
        return layers;
    }

    static QVector<KeyMapUpload::Layer> sampleLayers(int count)
    {
        QVector<KeyMapUpload::Layer> layers(count);
        KeyMapUpload::KeyAssignment f1;
        f1.type = 8;
        f1.keyName = "KEY_F1";
        f1.value[1] = 0x01;
        f1.value[2] = 0x06;
        layers[0].insert(f1.keyName, f1);
        KeyMapUpload::KeyAssignment a;
        a.type = 3;
        a.keyName = "KEY_A";
        a.text = "123";
        layers[0].insert(a.keyName, a);
        if (count > 2) {
            a.keyName = "KEY_B";
            layers[2].insert(a.keyName, a);
        }
        return layers;
    }

    static int countSent(SimDevice *d, uchar command, int byte = 1)
    {
        int n = 0;
        for (const SimReport &r : d->received())
            n += r.bytes.size() > byte && uchar(r.bytes[byte]) == command;
        return n;
    }

private slots:
    void initTestCase()
    {
        qRegisterMetaType<uchar>("uchar");
        macroDir = new QTemporaryDir;
        QVERIFY(QJsonConfing(macroDir->path()).writeMacroFile("123", QJsonConfing::encodeMdfData(bytesOf(macro123())), 1, 1));
        setAppDirPathForTests(macroDir->path());
    }

    void init()
    {
        Clock::setScale(0.02);
        sim = new SimHidBackend;
        setHidBackend(sim);
    }

    void cleanup()
    {
        setHidBackend(nullptr);
        delete sim;
        sim = nullptr;
        Clock::setScale(1.0);
    }

    void cleanupTestCase()
    {
        delete macroDir;
    }

    // Battery, link and code events of a receiver keyboard reach the record and the page, each
    // link change once; a keyboard that wakes up unknown is asked for its code.
    void listenerEvents()
    {
        QHid_Threads_Manage manage;
        QSignalSpy events(&manage, &QHid_Threads_Manage::UpdataHidDevice);
        Dev d = plug(true, false);
        manage.createDeviceThread(d.id, d.record);
        QTRY_VERIFY(manage.threadForDevice(d.id)->isRunning());

        d.sim->sendBattery(77);
        QTRY_COMPARE(events.count(), 1);
        QCOMPARE(events.at(0).at(1).value<uchar>(), uchar(5));
        QCOMPARE(int(d.record->batteryLevel.load()), 77);

        d.sim->setOnline(true);
        QTRY_COMPARE(int(d.record->link.load()), int(LinkWirelessOnline));
        // The code request goes out after a pause, its reply comes back to the listener.
        QTRY_VERIFY(!d.record->modelCode().isEmpty());
        QCOMPARE(d.record->modelCode(), QStringLiteral("1f2e3d4c5b6a"));
        QTRY_COMPARE(events.count(), 3);
        QCOMPARE(events.at(1).at(1).value<uchar>(), uchar(2));
        QCOMPARE(events.at(2).at(1).value<uchar>(), uchar(11));

        d.sim->setOnline(false);
        QTRY_COMPARE(int(d.record->link.load()), int(LinkWirelessOffline));
        QTest::qWait(50);
        QCOMPARE(events.count(), 4); // one link event, not one per way the report was seen
        QCOMPARE(d.sim->errors().total(), 0);
    }

    // Only a link event of value 1 wakes a receiver keyboard; any other value puts it to sleep,
    // even one the receiver's read takes for non-zero.
    void linkEventValues_data()
    {
        QTest::addColumn<bool>("startOnline");
        QTest::addColumn<int>("value");
        QTest::addColumn<int>("link");
        QTest::newRow("1 wakes") << false << 1 << int(LinkWirelessOnline);
        QTest::newRow("0 sleeps") << true << 0 << int(LinkWirelessOffline);
        QTest::newRow("2 sleeps") << true << 2 << int(LinkWirelessOffline);
        QTest::newRow("0xFF sleeps") << true << 0xFF << int(LinkWirelessOffline);
    }
    void linkEventValues()
    {
        QFETCH(bool, startOnline);
        QFETCH(int, value);
        QFETCH(int, link);
        QHid_Threads_Manage manage;
        Dev d = plug(true, startOnline);
        manage.createDeviceThread(d.id, d.record);
        QTRY_VERIFY(manage.threadForDevice(d.id)->isRunning());
        QByteArray event(20, '\0');
        event[0] = char(0x13);
        event[1] = char(0x0A);
        event[5] = char(0x02);
        event[6] = char(value);
        d.sim->injectInput(event);
        QTRY_COMPARE(int(d.record->link.load()), link);
        QTRY_COMPARE(d.sim->pendingInput(), 0);
        QTest::qWait(50);
        QCOMPARE(int(d.record->link.load()), link);
    }

    // A read requested while the listener runs: it runs once, and the listener resumes on the
    // receiver but not on the cable.
    void configReadResumesListener_data()
    {
        QTest::addColumn<bool>("receiver");
        QTest::newRow("cable") << false;
        QTest::newRow("receiver") << true;
    }
    void configReadResumesListener()
    {
        QFETCH(bool, receiver);
        QHid_Threads_Manage manage;
        Dev d = plug(receiver);
        manage.createDeviceThread(d.id, d.record);
        manage.mCurrentDeviceId = d.id;
        QHid_Report_Thread *thread = manage.threadForDevice(d.id);
        QSignalSpy busy(thread, &QHid_Report_Thread::HideBusy);
        manage.on_GrabKeyBoradConfigMaps();
        QTRY_COMPARE(busy.count(), 1);
        manage.waitForIdle();
        QCOMPARE(int(d.record->configRead.load()), 1);
        QVERIFY(d.record->keyMap());
        uchar *config = d.record->keyMap()->copyConfigBlock(150);
        QCOMPARE(QByteArray(reinterpret_cast<char *>(config) + 8, 128), d.sim->config());
        free(config);
        QCOMPARE(thread->isRunning(), receiver);
        QCOMPARE(countSent(d.sim, receiver ? 0x44 : 0x84), 1);
        QCOMPARE(d.sim->errors().total(), 0);
    }

    // Each lighting task reaches the device through the cache; requests made while one runs
    // are all run in order (a burst of the same effect collapses to its last value).
    void lightingTasksQueued_data()
    {
        QTest::addColumn<bool>("receiver");
        QTest::newRow("cable") << false;
        QTest::newRow("receiver") << true;
    }
    void lightingTasksQueued()
    {
        QFETCH(bool, receiver);
        QHid_Threads_Manage manage;
        Dev d = plug(receiver);
        manage.createDeviceThread(d.id, d.record);
        manage.mCurrentDeviceId = d.id;
        manage.on_GrabKeyBoradConfigMaps();
        QTRY_VERIFY(!manage.isRunning());
        manage.waitForIdle();
        d.record->ensureKeyMap()->setKeyEffects(17, 126, testEffects());

        // The system page patches a copy of the cached block, stores it back and hands it over.
        uchar *config = d.record->keyMap()->copyConfigParams(520);
        config[32] = 40;
        d.record->keyMap()->setConfigBlock(config, 150, false);
        manage.on_KeyBoradConfigPramChange(config);
        manage.on_KeyBoradConfigPramChange(nullptr);
        manage.on_KeyResetLightModel(97);
        manage.on_KeyBoradLightSleep_Lumina(81, 3, 2);
        manage.on_KeyBoradLightSleep_Lumina(81, 4, 1); // may replace the one before if it waits
        manage.on_KeyResetLightModelColor(81, 10, 20, 30);
        manage.on_KeyBoradLightMColor(81, true);
        QTRY_VERIFY_WITH_TIMEOUT(!manage.isRunning(), 20000);
        manage.waitForIdle();

        const QByteArray cfg = d.sim->config(); // bytes 8.. of the image
        QCOMPARE(int(uchar(cfg[17 - 8])), 0);           // 97 was replaced by 81 afterwards
        QCOMPARE(int(uchar(cfg[18 - 8])), 1);           // ModelCode of 81
        QCOMPARE(int(uchar(cfg[40 - 8])), 4);           // the last speed
        QCOMPARE(int(uchar(cfg[41 - 8])), 0x17);        // brightness 1, multicolour on
        QCOMPARE(int(uchar(cfg[32 - 8])), 40);          // the option change
        QCOMPARE(d.sim->base().mid(0, 3), hex("0A 14 1E"));
        QVERIFY2(d.sim->errors().total() == 0, qPrintable(d.sim->errorLog().join('\n')));
    }

    // Key map with a macro through the cable and the receiver: the device holds the layers and
    // the stream that the assignments make; on the receiver the configuration is written before
    // and after with the sleep time kept.
    void keyMapSync_data()
    {
        QTest::addColumn<bool>("receiver");
        QTest::newRow("cable") << false;
        QTest::newRow("receiver") << true;
    }
    void keyMapSync()
    {
        QFETCH(bool, receiver);
        QHid_Threads_Manage manage;
        Dev d = plug(receiver);
        d.record->ensureKeyMap();
        QByteArray cfg = d.sim->config();
        manage.createDeviceThread(d.id, d.record);
        manage.mCurrentDeviceId = d.id;
        manage.on_GrabKeyBoradConfigMaps();
        manage.setSyncContextProvider([&](uint) { return context(sampleLayers(3)); });
        QHid_Report_Thread *thread = manage.threadForDevice(d.id);
        QSignalSpy pops(thread, &QHid_Report_Thread::ErrorPop);
        d.sim->clearRecords();
        manage.on_KeyBoard_Keys_Chenge("file.xml", 0, true, true, false);
        QTRY_COMPARE_WITH_TIMEOUT(pops.count(), 1, 20000);
        manage.waitForIdle();
        QCOMPARE(pops.at(0).at(1).toInt(), 0);

        QCOMPARE(d.sim->keyMap(0).left(12), hex("00 00 00 29 00 01 06 00 03 01 01 00"));
        QCOMPARE(d.sim->keyMap(0).mid(508), hex("00 00 5A A5"));
        QCOMPARE(d.sim->keyMap(1).left(4), hex("00 00 00 3A"));
        QCOMPARE(d.sim->keyMap(2).mid(12, 4), hex("03 01 01 00")); // same macro, same index
        QCOMPARE(d.sim->macroPayload(), KeyMapUpload::buildMacroStream({bytesOf(macro123())}).mid(8));
        QCOMPARE(d.sim->macroWrites(), 1);
        QCOMPARE(countSent(d.sim, receiver ? 0x04 : 0x04), receiver ? 2 * 10 : 0);
        if (receiver)
            QCOMPARE(d.sim->config().at(32 - 8), cfg.at(32 - 8));
        QVERIFY(thread->isRunning() == receiver);
        QCOMPARE(d.sim->errors().total(), 0);
    }

    // A configuration with more layers than reach the keyboard: the layers its layout names
    // (three), or with no layer count known, the sixteen a receiver chunk can number. The others
    // are not sent: past 15, a receiver layer wrapped onto layer 0 and blanked its keys.
    void layersBeyondTheKeyboard_data()
    {
        QTest::addColumn<bool>("receiver");
        QTest::addColumn<int>("layerCount");
        QTest::addColumn<int>("sent");
        QTest::newRow("cable, three layers") << false << 3 << 3;
        QTest::newRow("receiver, three layers") << true << 3 << 3;
        QTest::newRow("receiver, count unknown") << true << 0 << 16;
    }
    void layersBeyondTheKeyboard()
    {
        QFETCH(bool, receiver);
        QFETCH(int, layerCount);
        QFETCH(int, sent);
        QHid_Threads_Manage manage;
        Dev d = plug(receiver);
        d.record->ensureKeyMap();
        manage.createDeviceThread(d.id, d.record);
        manage.mCurrentDeviceId = d.id;
        manage.on_GrabKeyBoradConfigMaps();
        manage.waitForIdle();
        QVector<KeyMapUpload::Layer> layers = sampleLayers(17);
        KeyMapUpload::KeyAssignment last;
        last.type = 8;
        last.keyName = "KEY_ESC";
        last.value[3] = 0x04;
        layers[16].insert(last.keyName, last);
        manage.setSyncContextProvider([&](uint) {
            KeyMapSyncContext c = context(layers);
            c.layerCount = layerCount;
            return c;
        });
        QHid_Report_Thread *thread = manage.threadForDevice(d.id);
        QSignalSpy pops(thread, &QHid_Report_Thread::ErrorPop);
        d.sim->clearRecords();
        manage.on_KeyBoard_Keys_Chenge("file.xml", 0, false, true, false);
        QTRY_COMPARE_WITH_TIMEOUT(pops.count(), 1, 60000);
        manage.waitForIdle();
        QCOMPARE(pops.at(0).at(1).toInt(), 0);
        for (int layer = 0; layer < 16; ++layer)
            QCOMPARE(d.sim->keyMapWrites(layer), layer < sent ? 1 : 0);
        QCOMPARE(d.sim->keyMap(0).left(12), hex("00 00 00 29 00 01 06 00 03 01 01 00"));
        QCOMPARE(d.sim->macroWrites(), 1);
        QCOMPARE(d.sim->errors().total(), 0);
    }

    // After the first layer that fails through the receiver nothing else is sent, the keyboard
    // is offline, the failure is told, and the listener runs again so its return is heard.
    void failedLayerStopsSync()
    {
        QHid_Threads_Manage manage;
        Dev d = plug(true);
        manage.createDeviceThread(d.id, d.record);
        manage.mCurrentDeviceId = d.id;
        manage.setSyncContextProvider([&](uint) { return context(sampleLayers(3)); });
        QHid_Report_Thread *thread = manage.threadForDevice(d.id);
        QSignalSpy pops(thread, &QHid_Report_Thread::ErrorPop);
        d.sim->setNoEcho(-1);
        manage.on_KeyBoard_Keys_Chenge("file.xml", 0, false, true, false);
        QTRY_COMPARE_WITH_TIMEOUT(pops.count(), 1, 20000);
        manage.waitForIdle();
        QCOMPARE(pops.at(0).at(1).toInt(), 1);
        QCOMPARE(int(d.record->link.load()), int(LinkWirelessOffline));
        QCOMPARE(countSent(d.sim, 0x01), 3); // one chunk, sent three times
        QCOMPARE(countSent(d.sim, 0x03), 0);
        QTRY_VERIFY(thread->isRunning());
        d.sim->setNoEcho(0);
        d.sim->setOnline(true);
        QTRY_COMPARE(int(d.record->link.load()), int(LinkWirelessOnline));
    }

    // An offline keyboard and a configuration without layers are failures, and nothing is sent.
    void syncWithoutTarget()
    {
        QHid_Threads_Manage manage;
        Dev d = plug(true, false);
        manage.createDeviceThread(d.id, d.record);
        manage.mCurrentDeviceId = d.id;
        manage.setSyncContextProvider([&](uint) { return context(sampleLayers(1)); });
        QSignalSpy pops(manage.threadForDevice(d.id), &QHid_Report_Thread::ErrorPop);
        manage.on_KeyBoard_Keys_Chenge("file.xml", 0, false, true, false);
        QTRY_COMPARE(pops.count(), 1);
        QCOMPARE(pops.at(0).at(1).toInt(), 1);

        Dev c = plug(false);
        manage.createDeviceThread(c.id, c.record);
        manage.mCurrentDeviceId = c.id;
        manage.setSyncContextProvider([&](uint) { return context({}); });
        QSignalSpy cablePops(manage.threadForDevice(c.id), &QHid_Report_Thread::ErrorPop);
        manage.on_KeyBoard_Keys_Chenge("missing.xml", 0, false, true, false);
        QTRY_COMPARE(cablePops.count(), 1);
        QCOMPARE(cablePops.at(0).at(1).toInt(), 1);
        manage.waitForIdle();
        QCOMPARE(d.sim->received().size(), 0);
        QCOMPARE(c.sim->received().size(), 0);
    }

    // The reset writes the factory images and every layer; a factory image the data file lacks
    // is not sent as zeros, and the reset ends as a failure, told as one, with the busy overlay
    // released.
    void resetTask_data()
    {
        QTest::addColumn<bool>("withDiy");
        QTest::newRow("complete") << true;
        QTest::newRow("no DIY map") << false;
    }
    void resetTask()
    {
        QFETCH(bool, withDiy);
        QTemporaryDir dir;
        const QString ini = dir.filePath("PRD3_data.ini");
        {
            QSettings s(ini, QSettings::IniFormat);
            QStringList base{"06", "8A", "00", "00", "01", "00", "00", "02", "11", "22", "33"};
            while (base.size() < 512)
                base << "00";
            base << "00" << "00" << "5A" << "A5";
            s.setValue("BaseColorMap/coloMap", base.join(','));
            if (withDiy)
                s.setValue("DiyColorMap/coloMap", QStringList{"06", "86", "00", "00", "01", "00", "80", "01", "44"}.join(','));
            s.setValue("KeyboradConfig/Config", QStringList{"06", "84", "00", "00", "01", "00", "80", "00", "05", "06"}.join(','));
        }
        QHid_Threads_Manage manage;
        std::atomic<bool> keepBusy{false};
        manage.setKeepBusyFlag(&keepBusy);
        QSignalSpy shown(&manage, &QHid_Threads_Manage::ShowBusy);
        QSignalSpy hidden(&manage, &QHid_Threads_Manage::HideBusy);
        QSignalSpy failures(&manage, &QHid_Threads_Manage::ErrorPop);
        Dev d = plug(false);
        d.record->ensureKeyMap();
        manage.createDeviceThread(d.id, d.record);
        manage.mCurrentDeviceId = d.id;
        manage.setSyncContextProvider([&](uint) {
            KeyMapSyncContext c = context(sampleLayers(2));
            c.dataIniPath = ini;
            return c;
        });
        const QByteArray diyBefore = d.sim->diy();
        manage.on_ResetKeyboradConfig("file.xml");
        QTRY_COMPARE_WITH_TIMEOUT(hidden.count(), 1, 20000);
        manage.waitForIdle();
        QCOMPARE(shown.count(), 1);
        QVERIFY(!keepBusy.load());
        QCOMPARE(manage.lastResetOk(), withDiy);
        // The sync inside said "success"; the reset that failed around it says so after it.
        QCOMPARE(failures.count(), withDiy ? 0 : 1);
        if (!withDiy)
            QCOMPARE(failures.at(0).at(1).toInt(), 1);
        QCOMPARE(d.sim->base().left(3), hex("11 22 33"));
        QCOMPARE(d.sim->config().left(2), hex("05 06"));
        QCOMPARE(d.sim->diy(), withDiy ? QByteArray(1, '\x44') + QByteArray(383, '\0') : diyBefore);
        QCOMPARE(d.sim->keyMapWrites(0), 1);
        QCOMPARE(d.sim->keyMapWrites(1), 1);
        QVERIFY2(d.sim->errors().total() == 0, qPrintable(d.sim->errorLog().join('\n')));
    }

    // Busy holds are counted: each holder ends only its own hold, and the keep-busy flag clears
    // when the last one ends, whatever the order; a reset leaves a page's hold in place.
    void busyHoldsAreCounted()
    {
        std::atomic<bool> flag{false};
        {
            auto first = std::make_unique<KeepBusyGuard>(flag);
            {
                KeepBusyGuard second(flag);
                QCOMPARE(KeepBusyGuard::holders(flag), 2);
            }
            QVERIFY(flag.load());
            KeepBusyGuard third(flag);
            first.reset();
            QVERIFY(flag.load());
        }
        QVERIFY(!flag.load());
        QCOMPARE(KeepBusyGuard::holders(flag), 0);

        QHid_Threads_Manage manage;
        manage.setKeepBusyFlag(&flag);
        QSignalSpy hidden(&manage, &QHid_Threads_Manage::HideBusy);
        Dev d = plug(false);
        manage.createDeviceThread(d.id, d.record);
        manage.mCurrentDeviceId = d.id;
        manage.setSyncContextProvider([&](uint) { return context(sampleLayers(1)); });
        {
            KeepBusyGuard page(flag);
            manage.on_ResetKeyboradConfig("file.xml");
            QTRY_COMPARE(hidden.count(), 1);
            manage.waitForIdle();
            QVERIFY(flag.load()); // the page's hold outlives the reset's
        }
        QVERIFY(!flag.load());
    }

    // Pulling the keyboard out during a sync: the removal waits for the task to let go of the
    // thread, nothing queued for it runs afterwards, and the dispatcher goes on with others.
    void unplugDuringTask()
    {
        QHid_Threads_Manage manage;
        Dev d = plug(true);
        Dev other = plug(false);
        // The other keyboard's cache is read, as the keyboard page needs it before a lighting change.
        QCOMPARE(KeyboardLink(other.record).readConfigBlock(), int(KeyboardProtocol::TransferDone));
        other.record->ensureKeyMap()->setKeyEffects(17, 126, testEffects());
        manage.createDeviceThread(d.id, d.record);
        manage.createDeviceThread(other.id, other.record);
        manage.mCurrentDeviceId = d.id;
        manage.setSyncContextProvider([&](uint) { return context(sampleLayers(3)); });
        manage.on_KeyBoard_Keys_Chenge("file.xml", 0, false, true, false);
        manage.on_GrabKeyBoradConfigMaps();
        manage.mCurrentDeviceId = other.id;
        manage.on_KeyResetLightModel(81);
        QTRY_VERIFY(countSent(d.sim, 0x01) > 3);
        sim->unplug(d.id);
        QElapsedTimer t;
        t.start();
        manage.removeDeviceThread(d.id);
        QVERIFY(t.elapsed() < 5000);
        QVERIFY(!manage.threadForDevice(d.id));
        QTRY_VERIFY_WITH_TIMEOUT(!manage.isRunning(), 20000);
        manage.waitForIdle();
        QCOMPARE(countSent(d.sim, 0x44), 0);   // the queued read of the gone keyboard never ran
        QCOMPARE(countSent(other.sim, 0x04), 1); // the other keyboard's task did
        QCOMPARE(other.sim->errors().total(), 0);
    }

    // A lighting change on a keyboard whose cache was never read would send zeros as the whole
    // configuration (wiping report rate, sleep time and the rest): nothing is sent, on either link,
    // and the task is no success.
    void lightingOnUnreadCacheSendsNothing_data()
    {
        QTest::addColumn<bool>("receiver");
        QTest::newRow("cable") << false;
        QTest::newRow("receiver") << true;
    }
    void lightingOnUnreadCacheSendsNothing()
    {
        QFETCH(bool, receiver);
        Dev d = plug(receiver);
        d.record->ensureKeyMap()->setKeyEffects(17, 126, testEffects());
        QHid_Report_Thread thread;
        thread.setDevice(d.record);
        thread.setLightModel(81);
        QVERIFY(!thread.lastTaskOk());
        thread.uploadDiyColorMap();
        QVERIFY(!thread.lastTaskOk());
        QCOMPARE(d.sim->received().size(), 0);
        QCOMPARE(d.sim->errors().total(), 0);
        thread.stopListener();
    }

    // Reports of the receiver's other collections come through the same node (a 7-byte report of
    // id 0x10 shaped like a link-down event, a 32-byte one of id 0x20): reads, syncs and events of
    // the keyboard go on as if they were not there, and none is cut by a short read.
    void foreignReportsIgnored()
    {
        const ProductRecord p = keyboardProduct();
        SimDeviceSetup setup = SimDeviceSetup::kbdReceiver(p);
        QByteArray other(32, '\x20');
        other[1] = char(0x0A);
        setup.foreignInput = {hex("10 0a 00 00 00 02 00"), other};
        Dev d;
        d.id = sim->plug(setup);
        d.sim = sim->device(d.id);
        for (const HidInterfaceInfo &entry : sim->enumerate()) {
            if (entry.usagePage == 0xFF00)
                d.record = DeviceRecord::open(sim, entry);
        }
        QVERIFY(d.record);
        QCOMPARE(int(d.record->inputReportLength), 20); // the vendor collection's, not the node's 32
        QCOMPARE(int(d.record->longestInputLength), 32);
        d.record->reportId = 0x13;
        d.record->kind = YKEYBORD;
        d.record->link = LinkWirelessOnline;
        d.record->deviceId = d.id;
        d.record->setProductName(p.ProductName);
        d.record->setModelCode(p.Productpassword);

        QHid_Threads_Manage manage;
        QSignalSpy events(&manage, &QHid_Threads_Manage::UpdataHidDevice);
        manage.createDeviceThread(d.id, d.record);
        manage.mCurrentDeviceId = d.id;
        manage.setSyncContextProvider([&](uint) { return context(sampleLayers(3)); });
        QHid_Report_Thread *thread = manage.threadForDevice(d.id);
        QSignalSpy pops(thread, &QHid_Report_Thread::ErrorPop);
        manage.on_GrabKeyBoradConfigMaps();
        manage.on_KeyBoard_Keys_Chenge("file.xml", 0, false, true, false);
        QTRY_COMPARE_WITH_TIMEOUT(pops.count(), 1, 20000);
        manage.waitForIdle();
        QCOMPARE(pops.at(0).at(1).toInt(), 0);
        QCOMPARE(int(d.record->configRead.load()), 1);
        uchar *config = d.record->keyMap()->copyConfigBlock(150);
        QCOMPARE(QByteArray(reinterpret_cast<char *>(config) + 8, 128), d.sim->config());
        free(config);
        QCOMPARE(d.sim->keyMapWrites(2), 1);
        QCOMPARE(d.sim->macroWrites(), 1);

        d.sim->sendBattery(42);
        QTRY_COMPARE(int(d.record->batteryLevel.load()), 42);
        QTRY_COMPARE(d.sim->pendingInput(), 0);
        QCOMPARE(int(d.record->link.load()), int(LinkWirelessOnline));
        for (const QList<QVariant> &e : events)
            QVERIFY(e.at(1).value<uchar>() != uchar(QHid_Threads_Manage::EventLink));
        QVERIFY(d.record->foreignReports.load() > 0);
        QVERIFY2(d.sim->errors().total() == 0, qPrintable(d.sim->errorLog().join('\n')));
    }

    // A reset of a keyboard behind the receiver that sleeps reaches nothing: it patches the cache
    // and is reported as failed, not as done; no step on its own counts as a success either.
    void offlineResetFails()
    {
        QTemporaryDir dir;
        const QString ini = dir.filePath("PRD3_data.ini");
        {
            QSettings s(ini, QSettings::IniFormat);
            s.setValue("BaseColorMap/coloMap", QStringList{"06", "8A", "00", "00", "01", "00", "00", "02", "11"}.join(','));
            s.setValue("DiyColorMap/coloMap", QStringList{"06", "86", "00", "00", "01", "00", "80", "01", "44"}.join(','));
            s.setValue("KeyboradConfig/Config", QStringList{"06", "84", "00", "00", "01", "00", "80", "00", "05"}.join(','));
        }
        QHid_Threads_Manage manage;
        Dev d = plug(true, false);
        d.record->ensureKeyMap();
        manage.createDeviceThread(d.id, d.record);
        manage.mCurrentDeviceId = d.id;
        manage.setSyncContextProvider([&](uint) {
            KeyMapSyncContext c = context(sampleLayers(2));
            c.dataIniPath = ini;
            return c;
        });
        QHid_Report_Thread *thread = manage.threadForDevice(d.id);
        thread->uploadDiyColorMap();
        QVERIFY(!thread->lastTaskOk());
        manage.on_ResetKeyboradConfig("file.xml");
        QTRY_VERIFY_WITH_TIMEOUT(!manage.isRunning(), 20000);
        manage.waitForIdle();
        QVERIFY(!manage.lastResetOk());
        uchar *cached = d.record->keyMap()->copyConfigBlock(150);
        QCOMPARE(int(cached[8]), 5); // the cache holds the factory image all the same
        free(cached);
        QCOMPARE(d.sim->received().size(), 0);
    }

    // Macros past a limit (more than 256, or a stream longer than the keyboard takes) stop the
    // sync before anything is sent: no layer whose macro keys name macros that never arrive.
    void macroLimitSendsNothing_data()
    {
        QTest::addColumn<bool>("receiver");
        QTest::addColumn<int>("macroCount");
        QTest::addColumn<bool>("withFiles");
        QTest::newRow("257 macros, cable") << false << 257 << false;
        QTest::newRow("257 macros, receiver") << true << 257 << false;
        QTest::newRow("long stream, cable") << false << 200 << true;
        QTest::newRow("long stream, receiver") << true << 200 << true;
    }
    void macroLimitSendsNothing()
    {
        QFETCH(bool, receiver);
        QFETCH(int, macroCount);
        QFETCH(bool, withFiles);
        QTemporaryDir files;
        if (withFiles) {
            // 200 macros of 28 bytes: a stream of 6,408 bytes, past 4,608 on the cable and 3,570
            // through the receiver.
            for (int i = 0; i < macroCount; ++i)
                QVERIFY(QJsonConfing(files.path()).writeMacroFile(QStringLiteral("m%1").arg(i),
                                                                  QJsonConfing::encodeMdfData(bytesOf(macro123())), 1, 1));
        }
        // 128 macros a layer, on 128 keys.
        QVector<KeyMapUpload::Layer> layers(3);
        QHash<QString, int> keyPos;
        for (int i = 0; i < 128; ++i)
            keyPos.insert(QStringLiteral("K%1").arg(i), 8 + 4 * i);
        for (int i = 0; i < macroCount; ++i) {
            KeyMapUpload::KeyAssignment a;
            a.type = 3;
            a.keyName = QStringLiteral("K%1").arg(i % 128);
            a.text = QStringLiteral("m%1").arg(i);
            layers[i / 128].insert(a.keyName, a);
        }
        Dev d = plug(receiver);
        QHid_Threads_Manage manage;
        manage.createDeviceThread(d.id, d.record);
        manage.mCurrentDeviceId = d.id;
        manage.setSyncContextProvider([&](uint) {
            KeyMapSyncContext c = context(layers);
            c.keyPos = keyPos;
            c.macroDir = withFiles ? files.path() : macroDir->path();
            return c;
        });
        QSignalSpy pops(manage.threadForDevice(d.id), &QHid_Report_Thread::ErrorPop);
        manage.on_KeyBoard_Keys_Chenge("file.xml", 0, false, true, false);
        QTRY_COMPARE_WITH_TIMEOUT(pops.count(), 1, 20000);
        manage.waitForIdle();
        QCOMPARE(pops.at(0).at(1).toInt(), 1);
        for (int layer = 0; layer < 3; ++layer)
            QCOMPARE(d.sim->keyMapWrites(layer), 0);
        QCOMPARE(d.sim->macroWrites(), 0);
        QCOMPARE(countSent(d.sim, receiver ? 0x01 : 0x03), 0);
        QCOMPARE(countSent(d.sim, receiver ? 0x03 : 0x05), 0);
        QVERIFY2(d.sim->errors().total() == 0, qPrintable(d.sim->errorLog().join('\n')));
    }

    // A key's macro whose file is gone (or unreadable) stops the sync before anything is sent:
    // the keyboard keeps its key map and macros rather than take the macro as an empty one.
    void missingMacroSendsNothing_data()
    {
        QTest::addColumn<bool>("receiver");
        QTest::addColumn<QByteArray>("content"); // the file of the second macro; empty: no file
        QTest::newRow("no file, cable") << false << QByteArray();
        QTest::newRow("no file, receiver") << true << QByteArray();
        QTest::newRow("not a macro, cable") << false << QByteArray("{\"other\": {}}");
    }
    void missingMacroSendsNothing()
    {
        QFETCH(bool, receiver);
        QFETCH(QByteArray, content);
        QTemporaryDir files;
        QVERIFY(QJsonConfing(files.path()).writeMacroFile("123", QJsonConfing::encodeMdfData(bytesOf(macro123())), 1, 1));
        if (!content.isEmpty()) {
            QFile gone(files.filePath("gone.bin"));
            QVERIFY(gone.open(QIODevice::WriteOnly));
            gone.write(content);
        }
        const QVector<KeyMapUpload::Layer> layers = sampleLayersWithMacroOnB("gone");
        QHid_Threads_Manage manage;
        Dev d = syncingKeyboard(manage, receiver, layers, files.path());
        QSignalSpy pops(manage.threadForDevice(d.id), &QHid_Report_Thread::ErrorPop);
        d.sim->clearRecords();
        manage.on_KeyBoard_Keys_Chenge("file.xml", 0, true, true, false);
        QTRY_COMPARE_WITH_TIMEOUT(pops.count(), 1, 20000);
        manage.waitForIdle();
        QCOMPARE(pops.at(0).at(1).toInt(), 1);
        for (int layer = 0; layer < 3; ++layer)
            QCOMPARE(d.sim->keyMapWrites(layer), 0);
        QCOMPARE(d.sim->macroWrites(), 0);
        QCOMPARE(countSent(d.sim, receiver ? 0x01 : 0x03), 0);
        QCOMPARE(countSent(d.sim, receiver ? 0x03 : 0x05), 0);
        QVERIFY2(d.sim->errors().total() == 0, qPrintable(d.sim->errorLog().join('\n')));

        // With the macro back, the same sync goes through.
        QVERIFY(QJsonConfing(files.path()).writeMacroFile("gone", QJsonConfing::encodeMdfData(bytesOf(macro123())), 1, 1));
        manage.on_KeyBoard_Keys_Chenge("file.xml", 0, true, true, false);
        QTRY_COMPARE_WITH_TIMEOUT(pops.count(), 2, 20000);
        manage.waitForIdle();
        QCOMPARE(pops.at(1).at(1).toInt(), 0);
        QCOMPARE(d.sim->macroWrites(), 1);
    }

    // A macro name from the configuration that leads out of the macro folder names no macro: the
    // sync is refused as for a missing one, and no file outside the folder is opened for it (its
    // run mode was read from "<folder>/../outside.bin").
    void macroNameLeavingTheFolderIsNotRead()
    {
        QTemporaryDir files;
        const QString macros = files.filePath("macros");
        QVERIFY(QDir().mkpath(macros));
        QVERIFY(QJsonConfing(macros).writeMacroFile("123", QJsonConfing::encodeMdfData(bytesOf(macro123())), 1, 1));
        QFile outside(files.filePath("outside.bin"));
        QVERIFY(outside.open(QIODevice::WriteOnly));
        outside.write("not a macro");
        outside.close();
        const QVector<KeyMapUpload::Layer> layers = sampleLayersWithMacroOnB("../outside");
        QFile log(macroDir->filePath("Log.txt"));
        const qint64 logBefore = log.exists() ? log.size() : 0;

        QHid_Threads_Manage manage;
        Dev d = syncingKeyboard(manage, false, layers, macros);
        QSignalSpy pops(manage.threadForDevice(d.id), &QHid_Report_Thread::ErrorPop);
        d.sim->clearRecords();
        manage.on_KeyBoard_Keys_Chenge("file.xml", 0, true, true, false);
        QTRY_COMPARE_WITH_TIMEOUT(pops.count(), 1, 20000);
        manage.waitForIdle();
        QCOMPARE(pops.at(0).at(1).toInt(), 1);
        QCOMPARE(d.sim->keyMapWrites(0), 0);
        QCOMPARE(d.sim->macroWrites(), 0);
        QVERIFY(log.open(QIODevice::ReadOnly));
        log.seek(logBefore);
        const QString written = QString::fromUtf8(log.readAll());
        QVERIFY2(written.contains("macro file not found"), qPrintable(written));
        QVERIFY2(!written.contains("outside.bin"), qPrintable(written));
    }

    // A stored macro of more than 150 steps (a file made by hand) opens in the editor cut back to
    // 150 steps at a point where every key is let go; the keyboard is sent the same, not the
    // steps after them that the editor never shows.
    void longMacroSentAsTheEditorShowsIt()
    {
        QTemporaryDir files;
        // "A" pressed and let go 100 times: 200 steps, 3 ms apart.
        QVector<uchar> macro{4, 'l', 'o', 'n', 'g'};
        for (int i = 0; i < 100; ++i)
            macro << 0x00 << 0x00 << 0x03 << 0x04 << 0x80 << 0x00 << 0x03 << 0x04;
        QVERIFY(QJsonConfing(files.path()).writeMacroFile("long", QJsonConfing::encodeMdfData(macro), 1, 1));
        QVector<KeyMapUpload::Layer> layers(1);
        KeyMapUpload::KeyAssignment a;
        a.type = 3;
        a.keyName = "KEY_A";
        a.text = "long";
        layers[0].insert(a.keyName, a);
        QHid_Threads_Manage manage;
        Dev d = syncingKeyboard(manage, false, layers, files.path());
        QSignalSpy pops(manage.threadForDevice(d.id), &QHid_Report_Thread::ErrorPop);
        d.sim->clearRecords();
        manage.on_KeyBoard_Keys_Chenge("file.xml", 0, true, true, false);
        QTRY_COMPARE_WITH_TIMEOUT(pops.count(), 1, 20000);
        manage.waitForIdle();
        QCOMPARE(pops.at(0).at(1).toInt(), 0);
        const QVector<uchar> shown = macro.mid(0, 5 + 150 * 4);
        QCOMPARE(d.sim->macroPayload(), KeyMapUpload::buildMacroStream({shown}).mid(8));
        QCOMPARE(d.sim->macroWrites(), 1);
        QVERIFY2(d.sim->errors().total() == 0, qPrintable(d.sim->errorLog().join('\n')));
    }

    // Removing a receiver keyboard that still answers (the hub closing, say) ends a key-map sync
    // between two packets, not after the rest of the layer, and does not take it for asleep.
    void removalEndsChunkedWrite()
    {
        QHid_Threads_Manage manage;
        Dev d = plug(true);
        manage.createDeviceThread(d.id, d.record);
        manage.mCurrentDeviceId = d.id;
        manage.setSyncContextProvider([&](uint) { return context(sampleLayers(3)); });
        manage.on_KeyBoard_Keys_Chenge("file.xml", 0, false, true, false);
        Clock::setScale(1.0); // packets at their real pace, so the removal lands inside a layer
        QTRY_VERIFY(countSent(d.sim, 0x01) > 3);
        const int before = countSent(d.sim, 0x01);
        manage.removeDeviceThread(d.id);
        const int sent = countSent(d.sim, 0x01);
        QTest::qWait(100); // also lets the removed thread go while the simulator still exists
        // At most the packet in flight goes out; the rest of the 37-packet layer does not.
        QVERIFY2(sent - before <= 2, qPrintable(QStringLiteral("%1 -> %2").arg(before).arg(sent)));
        QCOMPARE(countSent(d.sim, 0x01), sent);
        QCOMPARE(int(d.record->link.load()), int(LinkWirelessOnline));
        manage.waitForIdle();
    }

    // Removing a receiver keyboard while its configuration read waits for chunks that don't come
    // ends the read at once, not after its time-outs and the repeat of the request; the keyboard is
    // not taken for asleep on the way.
    void removalEndsReceiverRead()
    {
        QHid_Threads_Manage manage;
        Dev d = plug(true);
        manage.createDeviceThread(d.id, d.record);
        manage.mCurrentDeviceId = d.id;
        d.sim->setReplyDelayMs(60000);
        Clock::setScale(1.0); // left alone, the read would take 2 x 2 x 500 ms
        manage.on_GrabKeyBoradConfigMaps();
        QTRY_VERIFY(countSent(d.sim, 0x44) == 1);
        QElapsedTimer t;
        t.start();
        manage.removeDeviceThread(d.id);
        QVERIFY2(t.elapsed() < 1000, qPrintable(QStringLiteral("%1 ms").arg(t.elapsed())));
        QCOMPARE(countSent(d.sim, 0x44), 1);
        QCOMPARE(int(d.record->link.load()), int(LinkWirelessOnline));
        QTest::qWait(50);
        manage.waitForIdle();
    }

    // A second thread for a registered id is refused and deleted; the first one stays.
    void secondThreadRefused()
    {
        QHid_Threads_Manage manage;
        Dev d = plug(false);
        manage.createDeviceThread(d.id, d.record);
        QHid_Report_Thread *first = manage.threadForDevice(d.id);
        QVERIFY(manage.registerDeviceThread(d.id, first));
        QPointer<QHid_Report_Thread> second = new QHid_Report_Thread;
        second->setDevice(d.record);
        QVERIFY(!manage.registerDeviceThread(d.id, second));
        QVERIFY(!second);
        QCOMPARE(manage.threadForDevice(d.id), first);
    }

    // The temporary thread's queries of a registration.
    void queries()
    {
        Dev r = plug(true);
        r.record->setModelCode(QString());
        QHid_Report_Thread thread;
        thread.setDevice(r.record);
        QVERIFY(thread.queryLinkState());
        QCOMPARE(thread.readModelCode(), QStringLiteral("1f2e3d4c5b6a01"));
        QCOMPARE(thread.readModelCode(), QStringLiteral("1f2e3d4c5b6a01")); // stored, not asked again
        QCOMPARE(countSent(r.sim, 0x05), 1);
        QVERIFY(!thread.isRunning()); // queries don't resume the listener
        r.sim->setOnline(false, false);
        QVERIFY(!thread.queryLinkState());

        Dev c = plug(false);
        QHid_Report_Thread cable;
        cable.setDevice(c.record);
        QCOMPARE(cable.readDeviceSerial(), QStringLiteral("1F2E3D4C5B6A"));
        QCOMPARE(r.sim->errors().total() + c.sim->errors().total(), 0);
    }
};

VORTAN_TEST_MAIN(TestReportThreads)
#include "tst_reportthreads.moc"
