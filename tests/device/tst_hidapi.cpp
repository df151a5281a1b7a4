/*
 * Drives HID_API against the device simulator to check its feature-report services, music frames,
 * the mouse's link query, configuration, setting, DPI and button writes, and how exchanges with
 * one device are kept apart between threads. init gives each test a fresh Backend and HID_API;
 * makeCurrent plugs a simulated device, opens it and makes it the API's current device, and
 * currentSim finds that device again. The description HID_API uses is whatever the field current
 * holds when it asks, so tests swap or reset current to change it. Most tests end by checking that
 * the simulator recorded no errors.
 */
#include "TestSupport.h"

#include "DeviceFixture.h"
#include "device/HID_API.h"
#include "base/CommonHelpers.h"
#include "device/files/ProductCatalogue.h"
#include "device/QHid_Report_Thread.h"
#include "device/QKeyBoradMApMange.h"
#include "base/QXM_Process.h"
#include "platform/Clock.h"

#include <QSignalSpy>

#include <QElapsedTimer>
#include <QFile>
#include <QThread>
#include <QTimer>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <thread>

using namespace DeviceFixture;

namespace {
// The simulator, with one more fault: mouse sends of one command (byte 2) that fail.
class Backend : public SimHidBackend
{
public:
    // -1 disables the fault, since data[2] is a uchar and lies in 0 to 255; length > 2 keeps the
    // index inside the report.
    int failCommand = -1;
    int sendFeatureReport(HidHandle *handle, const uchar *data, int length) override
    {
        if (length > 2 && data[2] == failCommand)
            return -1;
        return SimHidBackend::sendFeatureReport(handle, data, length);
    }
};

// Laid out like the simulated mouse's configuration image.
QSharedPointer<const DpiConfigRecord> description()
{
    // Current level byte at 11, X values from 12 and Y values from 22 at two bytes per level for
    // five levels, then colours from 32 at three bytes per level.
    auto config = QSharedPointer<DpiConfigRecord>::create();
    config->sensorAddress = 8;
    config->reportRateAddress = 9;
    config->liftAddress = 10;
    config->currentDpiAddress = 11;
    config->dpiXAddress = 12;
    config->dpiYAddress = 22;
    config->dpiColorAddress = 32;
    return config;
}
} // namespace

class tst_HidApi : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<Backend> sim;
    std::unique_ptr<HID_API> api;
    // Handed to HID_API by the source set in initTestCase; null means no description.
    QSharedPointer<const DpiConfigRecord> current;

    // Kind 2 is used for keyboards and 1 for mice; the returned record lets tests pass it
    // explicitly or hold its exchange lock.
    std::shared_ptr<DeviceRecord> makeCurrent(const SimDeviceSetup &setup, uchar kind, uchar link)
    {
        const quint32 id = sim->plug(setup);
        auto record = open(*sim, id, kind, link);
        api->setCurrentDeviceForTests(record);
        return record;
    }
    // Maps the API's current device back to its simulated device by id, so a current device must
    // be set.
    SimDevice *currentSim() { return sim->device(api->currentDevice()->deviceId); }

private slots:
    void initTestCase()
    {
        // Static so the installed files outlive this slot and stay for the whole run.
        static TestSupport::TestInstall install(QStringList{"LingualDir", "YProduct.xml", "70-vortan-hub.rules"});
        QVERIFY(install.isValid());
        // Notices are compared against entries of the same language table, so they need not be
        // fixed strings.
        languageTableInstance()->setLanguage(1);
        // Captures this, so each lookup sees the field's value at that moment and a change made
        // mid-test takes effect at once; the name passed in is ignored.
        HID_API::setDpiConfigSource([this](const QString &) { return current; });
    }
    void init()
    {
        // Pauses vanish unless a test sets its own scale; resetting here also undoes a scale left
        // by a test that failed before restoring it.
        Clock::setScale(0);
        sim = std::make_unique<Backend>();
        api = std::make_unique<HID_API>();
        current = description();
    }
    void cleanup()
    {
        // The API and the records opened through it go before the simulator they were opened on.
        api.reset();
        sim.reset();
    }

    void featureServices()
    {
        uchar buffer[520] = {};
        // With no current device both services fail without sending a report.
        QVERIFY(!api->getFeatureReport(buffer));
        QVERIFY(!api->sendFeatureReport(buffer));

        auto record = makeCurrent(SimDeviceSetup::kbdCable(product()), 2, LinkWired);
        const uchar request[8] = {0x00, 0x84, 0, 0, 1, 0, 0x80, 0};
        std::memcpy(buffer, request, 8);
        QVERIFY(api->sendFeatureReport(buffer));
        // The send writes report id 0x06 into byte 0 of the caller's buffer.
        QCOMPARE(buffer[0], uchar(0x06));
        // On success the read returns the buffer it was given; its data from byte 8 is the
        // keyboard's 128-byte configuration.
        QCOMPARE(api->getFeatureReport(buffer), buffer);
        QCOMPARE(bytes(buffer + 8, 128), currentSim()->config());

        // The report id is set even when the send fails.
        buffer[0] = 0;
        currentSim()->failSetFeature();
        QVERIFY(!api->sendFeatureReport(buffer));
        QCOMPARE(buffer[0], uchar(0x06));
        currentSim()->failGetFeature();
        QVERIFY(!api->getFeatureReport(buffer));

        // Sizes past the work areas move nothing.
        const int before = currentSim()->received().size();
        std::vector<uchar> big(2053, 0);
        big[0] = 0x06;
        QVERIFY(!api->readDeviceFeature(record.get(), big.data(), 2050));
        QVERIFY(!api->writeDeviceFeature(record.get(), big.data(), 2053));
        QCOMPARE(currentSim()->received().size(), before);
        QCOMPARE(currentSim()->errors().total(), 0);
    }

    void musicFrame_data()
    {
        QTest::addColumn<int>("linkState");
        QTest::newRow("cable") << int(LinkWired);
        QTest::newRow("receiver online") << int(LinkWirelessOnline);
        QTest::newRow("receiver offline") << int(LinkWirelessOffline);
    }
    // Only a wired keyboard gets music frames; the header goes into the caller's frame.
    void musicFrame()
    {
        QFETCH(int, linkState);
        makeCurrent(SimDeviceSetup::kbdCable(product()), 2, uchar(linkState));
        // Byte i holds i, so the forwarded part can be matched by position; bytes 1, 4, 6 and 7
        // start at 0.
        uchar frame[520];
        for (int i = 0; i < 520; ++i)
            frame[i] = uchar(i);
        frame[1] = frame[4] = frame[6] = frame[7] = 0;
        const QByteArray before = bytes(frame, 520);
        api->on_Usb_DispAudio(frame);
        // Off a cable the frame is left as it was and nothing is sent.
        if (linkState != LinkWired) {
            QCOMPARE(bytes(frame, 520), before);
            QVERIFY(currentSim()->received().isEmpty());
            return;
        }
        // The API fills the eight-byte header in place; the keyboard receives the 378 bytes that
        // follow it.
        QCOMPARE(bytes(frame, 8), QByteArray::fromHex("0608020301057A01"));
        QCOMPARE(currentSim()->musicFrameCount(), 1);
        QCOMPARE(currentSim()->lastMusicFrame(), before.mid(8, 378));
        QCOMPARE(currentSim()->errors().total(), 0);
    }

    // Music frames sent from the GUI thread while the report thread reads the keyboard never
    // land between a request and its fetch: every cached image equals the keyboard's, frames
    // that would have to wait are dropped, and the others reach the keyboard.
    void musicFramesDuringReads_data()
    {
        QTest::addColumn<bool>("serial");
        QTest::newRow("configuration, DIY and base map") << false;
        QTest::newRow("serial") << true;
    }
    void musicFramesDuringReads()
    {
        QFETCH(bool, serial);
        Clock::setScale(0.5); // pauses long enough for frames to fall in them
        auto record = makeCurrent(SimDeviceSetup::kbdCable(product()), 2, LinkWired);
        SimDevice *device = currentSim();
        QHid_Report_Thread thread;
        thread.setDevice(record);
        thread.setDeviceId(record->deviceId);
        uchar frame[520] = {};
        int frames = 0;
        // Five rounds of the same read, each with a fresh worker, while this thread sends a frame
        // numbered in byte 8 every 500 microseconds until the worker is done.
        for (int round = 0; round < 5; ++round) {
            std::atomic<bool> done{false};
            QString code;
            // Runs the read the report thread would make off the test thread, so the frames below
            // compete with it.
            std::thread worker([&] {
                if (serial)
                    code = thread.readDeviceSerial();
                else
                    thread.on_GrabKeyBoradConfigMaps();
                done = true;
            });
            while (!done.load()) {
                frame[8] = uchar(++frames);
                api->on_Usb_DispAudio(frame);
                QThread::usleep(500);
            }
            worker.join();
            if (serial) {
                QCOMPARE(code, QStringLiteral("0A1B2C3D4E5F"));
            } else {
                // configRead reads 1 after a complete read; the copied area then holds
                // configuration, DIY data and base map from offsets 8, 158 and 678, and is
                // released with std::free.
                QCOMPARE(int(record->configRead.load()), 1);
                uchar *area = record->keyMap()->copyConfigBlock(QKeyBoradMApMange::AreaLength);
                QCOMPARE(bytes(area + 8, 128), device->config());
                QCOMPARE(bytes(area + 150 + 8, 384), device->diy());
                QCOMPARE(bytes(area + 670 + 8, 504), device->base().left(504));
                std::free(area);
            }
        }
        Clock::setScale(0);
        // Each fetch came straight after its own request.
        const QVector<SimReport> traffic = device->traffic();
        // Every fetch must follow a request for the same command, and a report with 0x08 in byte
        // 1, as in the music header, may never sit just before one.
        for (int i = 0; i < traffic.size(); ++i) {
            if (traffic.at(i).kind != SimReport::GetFeature)
                continue;
            QVERIFY(i > 0);
            QVERIFY(uchar(traffic.at(i - 1).bytes.at(1)) != 0x08);
            QCOMPARE(traffic.at(i - 1).bytes.at(1), traffic.at(i).bytes.at(1));
        }
        QVERIFY(device->musicFrameCount() > 0);
        QVERIFY(api->droppedMusicFrames() > 0);
        // Every frame was either delivered or counted as dropped, and both happened at least once.
        QCOMPARE(device->musicFrameCount() + api->droppedMusicFrames(), frames);
        QVERIFY2(device->errors().total() == 0, qPrintable(device->errorLog().join('\n')));
    }

    void linkQuery()
    {
        QSignalSpy notices(api.get(), &HID_API::PopMessage);
        // No current device, then a keyboard: the query answers false without a report or a
        // notice.
        QVERIFY(!api->mouseLinkQuery());
        auto keyboard = makeCurrent(SimDeviceSetup::kbdCable(product()), 2, LinkWired);
        QVERIFY(!api->mouseLinkQuery());
        QVERIFY(currentSim()->received().isEmpty());
        QCOMPARE(notices.count(), 0);

        auto mouse = makeCurrent(SimDeviceSetup::mouse(mouseProduct(), true), 1, LinkWirelessOnline);
        QVERIFY(api->mouseLinkQuery());
        QCOMPARE(currentSim()->received().at(0).bytes.left(8), QByteArray::fromHex("0909070001000100"));
        currentSim()->setOnline(false, false);
        // Going offline makes the query false and raises one PopMessage whose two texts are
        // language table entries 16 and 287.
        QVERIFY(!api->mouseLinkQuery(mouse.get()));
        QCOMPARE(notices.count(), 1);
        QCOMPARE(notices.at(0).at(0).toString(), languageTableInstance()->codeById(16));
        QCOMPARE(notices.at(0).at(1).toString(), languageTableInstance()->codeById(287));
        QCOMPARE(sim->totalErrors(), 0);
    }

    void readConfig()
    {
        QSignalSpy notices(api.get(), &HID_API::PopMessage);
        makeCurrent(SimDeviceSetup::mouse(mouseProduct()), 1, LinkWired);
        uchar *config = api->readMouseConfig();
        QVERIFY(config);
        // Bytes 6 and 7, 90 01, read little-endian as 0x0190 = 400, the length of the data
        // compared next from byte 8.
        QCOMPARE(bytes(config + 2, 6), QByteArray::fromHex("440001009001"));
        QCOMPARE(bytes(config + 8, 400), currentSim()->mouseConfig().mid(8, 400));
        // The caller owns the buffer and releases it with std::free.
        std::free(config);

        currentSim()->setBadConfigChecksum(true);
        // A bad checksum returns null and one notice with the fixed pair DataCheck, Checkfault.
        QVERIFY(!api->readMouseConfig());
        QCOMPARE(notices.count(), 1);
        QCOMPARE(notices.at(0), (QList<QVariant>{"DataCheck", "Checkfault"}));
        currentSim()->setBadConfigChecksum(false);

        currentSim()->failGetFeature(2); // link answer and configuration reply
        QVERIFY(!api->readMouseConfig());
        QCOMPARE(sim->totalErrors(), 0);
    }

    void settingWrites_data()
    {
        QTest::addColumn<int>("which");
        QTest::addColumn<int>("address");
        QTest::newRow("lift-off") << 0 << 10;
        QTest::newRow("report rate") << 1 << 9;
    }
    void settingWrites()
    {
        QFETCH(int, which);
        QFETCH(int, address);
        makeCurrent(SimDeviceSetup::mouse(mouseProduct()), 1, LinkWired);
        // which 0 writes lift height and 1 report rate; each lands at its address in the
        // description, 10 or 9.
        auto write = [&](int value) {
            return which == 0 ? api->setMouseLiftHeight(value) : api->setMouseReportRate(value);
        };
        QByteArray expected = currentSim()->mouseConfig();
        QVERIFY(write(3));
        // Only that byte changes; the rest of the 400 data bytes must stay as they were.
        expected[address] = char(3);
        QCOMPARE(currentSim()->mouseConfig().mid(8, 400), expected.mid(8, 400));

        // The write's own result is returned.
        sim->failCommand = 0x04;
        // A failed report with 0x04 in byte 2, the setting write, makes the setter return false.
        QVERIFY(!write(2));
        sim->failCommand = -1;

        // No description, or no place for the setting: nothing is written.
        const int writes = sent(currentSim(), SimReport::SetFeature).size();
        auto withoutPlace = QSharedPointer<DpiConfigRecord>::create(*description());
        // Lift gets no address and the report rate one past the data's last byte, 407, so neither
        // setting has a place.
        withoutPlace->liftAddress = -1;
        withoutPlace->reportRateAddress = 408;
        current = withoutPlace;
        QVERIFY(!write(1));
        current.reset();
        QVERIFY(!write(1));
        // Earlier reports may be reads; only a report with command 0x04 would be a write.
        for (const QByteArray &report : sent(currentSim(), SimReport::SetFeature).mid(writes))
            QVERIFY(report.at(2) != 0x04);
        QCOMPARE(currentSim()->mouseConfig().mid(8, 400), expected.mid(8, 400));
        QCOMPARE(sim->totalErrors(), 0);
    }

    // DPI levels go out in units of 50 and come back in units of 100.
    void dpiLevels()
    {
        makeCurrent(SimDeviceSetup::mouse(mouseProduct()), 1, LinkWired);
        const QVector<DpiLevelRecord> levels{{450, 450, 255, 0, 0}, {800, 800, 0, 255, 0}, {1600, 1600, 0, 0, 255},
                                             {3200, 3200, 1, 2, 3}, {6400, 6400, 4, 5, 6}};
        // Level 2 is current, so byte 11 becomes 0x25: 2 in the high nibble, the count 5 in the
        // low one. X goes out in fifties as two little-endian bytes: 450 is 09 00 and 800 is 10
        // 00.
        QVERIFY(api->setMouseDpiLevels(levels, 2));
        const QByteArray image = currentSim()->mouseConfig();
        QCOMPARE(uchar(image.at(11)), uchar(0x25));
        QCOMPARE(image.mid(12, 4), QByteArray::fromHex("09001000"));
        QCOMPARE(image.mid(32, 6), QByteArray::fromHex("FF000000FF00"));

        bool success = false;
        const MouseDpiState state = api->readMouseDpiState(QStringLiteral("MS1"), &success);
        QVERIFY(success);
        QCOMPARE(int(state.currentLevel), 2);
        QCOMPARE(state.levels.size(), 5);
        // 450 reads back as 400, that is 4 in units of 100.
        QCOMPARE(state.levels.at(0).X, 400);
        QCOMPARE(state.levels.at(4).Y, 6400);
        QCOMPARE(state.levels.at(3).B, 3);
        QCOMPARE(int(state.lift), int(uchar(image.at(10))));
        QCOMPARE(int(state.query09), 1);
        QCOMPARE(sim->totalErrors(), 0);
    }

    // Levels go out whole or not at all: when the description gives any of them (or the current
    // level) no place in the configuration data, nothing is written and the write fails; the same
    // levels fit when there is one level fewer.
    void dpiLevelsWithoutAPlace_data()
    {
        QTest::addColumn<int>("x");
        QTest::addColumn<int>("y");
        QTest::addColumn<int>("colours");
        QTest::addColumn<int>("levelByte");
        // The data of a configuration reply ends at byte 407.
        QTest::newRow("last X past the data") << 400 << 22 << 32 << 11;
        QTest::newRow("last Y past the data") << 12 << 400 << 32 << 11;
        QTest::newRow("last colour past the data") << 12 << 22 << 396 << 11;
        QTest::newRow("no colours") << 12 << 22 << -1 << 11;
        QTest::newRow("no current level") << 12 << 22 << 32 << -1;
    }
    void dpiLevelsWithoutAPlace()
    {
        QFETCH(int, x);
        QFETCH(int, y);
        QFETCH(int, colours);
        QFETCH(int, levelByte);
        makeCurrent(SimDeviceSetup::mouse(mouseProduct()), 1, LinkWired);
        // Each row moves one address so that the fifth level no longer fits, or removes a place;
        // the others stay as in description().
        auto crafted = QSharedPointer<DpiConfigRecord>::create(*description());
        crafted->dpiXAddress = x;
        crafted->dpiYAddress = y;
        crafted->dpiColorAddress = colours;
        crafted->currentDpiAddress = levelByte;
        current = crafted;
        const QByteArray before = currentSim()->mouseConfig();
        const int writes = sent(currentSim(), SimReport::SetFeature).size();
        QVector<DpiLevelRecord> levels{{800, 800, 1, 2, 3}, {1600, 1600, 4, 5, 6}, {3200, 3200, 7, 8, 9},
                                       {4800, 4800, 10, 11, 12}, {6400, 6400, 13, 14, 15}};
        // With five levels every row fails and no write command reaches the mouse, so its image is
        // unchanged.
        QVERIFY(!api->setMouseDpiLevels(levels, 2));
        for (const QByteArray &report : sent(currentSim(), SimReport::SetFeature).mid(writes))
            QVERIFY(report.at(2) != 0x04);
        QCOMPARE(currentSim()->mouseConfig(), before);

        // With four levels the last X sits at x+6 and x+7, so 400 ends at 407 and fits; colours at
        // 396 end at 396+9+2 = 407. A missing place still fails.
        levels.removeLast();
        const bool placed = colours >= 0 && levelByte >= 0;
        QCOMPARE(api->setMouseDpiLevels(levels, 2), placed);
        if (placed) {
            const QByteArray image = currentSim()->mouseConfig();
            // Four levels with level 2 current give 0x24; the fourth level's 4800 is 96 fifties,
            // 60 00, and its colours 10, 11, 12 sit at colours+9.
            QCOMPARE(uchar(image.at(levelByte)), uchar(0x24));
            QCOMPARE(image.mid(x + 6, 2), QByteArray::fromHex("6000"));
            QCOMPARE(image.mid(y + 6, 2), QByteArray::fromHex("6000"));
            QCOMPARE(image.mid(colours + 9, 3), QByteArray::fromHex("0A0B0C"));
        }
        QCOMPARE(sim->totalErrors(), 0);
    }

    // A mouse behind the receiver is not read through the link query: its writes send nothing,
    // but its DPI state is still read.
    void receiverMouse()
    {
        // An offline receiver mouse: the three commands below fail and the mouse receives nothing.
        makeCurrent(SimDeviceSetup::mouse(mouseProduct(), true), 1, LinkWirelessOffline);
        QVERIFY(!api->readMouseConfig());
        QVERIFY(!api->setMouseReportRate(1));
        QVERIFY(!api->setMouseDpiLevels({{800, 800, 0, 0, 0}}, 1));
        QVERIFY(currentSim()->received().isEmpty());
        bool success = false;
        const MouseDpiState state = api->readMouseDpiState(QStringLiteral("MS1"), &success);
        QVERIFY(success);
        // The DPI state still comes back with five levels.
        QCOMPARE(state.levels.size(), 5);
    }

    void dpiStateFailures()
    {
        // success is reused, so each call has to set it for the next check to mean anything.
        bool success = false;
        makeCurrent(SimDeviceSetup::kbdCable(product()), 2, LinkWired);
        // A keyboard yields no levels but counts as success, with nothing sent.
        QVERIFY(api->readMouseDpiState(QStringLiteral("MS1"), &success).levels.isEmpty());
        QVERIFY(success);
        QVERIFY(currentSim()->received().isEmpty());

        makeCurrent(SimDeviceSetup::mouse(mouseProduct()), 1, LinkWired);
        current.reset();
        // A mouse with no description, and then one whose reads fail, yields no levels and success
        // false.
        QVERIFY(api->readMouseDpiState(QStringLiteral("MS1"), &success).levels.isEmpty());
        QVERIFY(!success);
        current = description();
        currentSim()->failGetFeature(2);
        QVERIFY(api->readMouseDpiState(QStringLiteral("MS1"), &success).levels.isEmpty());
        QVERIFY(!success);
    }

    // The device manager has the HID service tell, in the log, why a node of a catalogue device
    // does not open, naming the udev rule that the installation folder holds.
    void openFailuresGoToTheLog()
    {
        // Records the watch HID_API hands the backend instead of acting on it.
        struct Watching : public Backend
        {
            HidOpenFailureWatch seen;
            int calls = 0;
            void watchOpenFailures(const HidOpenFailureWatch &watch) override
            {
                seen = watch;
                ++calls;
            }
        } watching;
        // The backend is installed only while a HID_API is built and destroyed, and removed before
        // the watch is examined.
        setHidBackend(&watching);
        {
            HID_API page;
        }
        setHidBackend(nullptr);

        QCOMPARE(watching.calls, 1);
        QSet<quint32> catalogue;
        for (const ProductRecord &p : productCatalogue()) {
            for (const std::optional<UsbIdRecord> &ids : {p.ProductBlue, p.Productusb})
                if (ids)
                    catalogue.insert(hidDeviceKey(ids->vendorId, ids->productId));
        }
        QVERIFY(!catalogue.isEmpty());
        // The watched set is exactly the hidDeviceKey of every id pair present in the catalogue.
        QCOMPARE(watching.seen.devices, catalogue);
        QCOMPARE(watching.seen.udevRule, appDirPath() + QStringLiteral("/70-vortan-hub.rules"));
        QVERIFY(QFile::exists(watching.seen.udevRule));
        QVERIFY(watching.seen.log);
        const QString line = QStringLiteral("cannot open /dev/hidraw7 of the device with vendor id 0x1209, product id 0x0001");
        // Calling the log function must append the line, followed by three spaces, to Log.txt in
        // the installation folder.
        watching.seen.log(line);
        QFile log(appDirPath() + QStringLiteral("/Log.txt"));
        QVERIFY(log.open(QIODevice::ReadOnly));
        QVERIFY(QString::fromUtf8(log.readAll()).contains(line + QStringLiteral("   ")));
    }

    // A mouse command that finds the mouse in another thread's exchange waits for it with the
    // window's events processed, and gives up after a second.
    void exchangeWaitKeepsEvents()
    {
        auto mouse = makeCurrent(SimDeviceSetup::mouse(mouseProduct()), 1, LinkWired);
        int ticks = 0;
        // A 2 ms timer counts events delivered on this thread while the query waits.
        QTimer ticker;
        ticker.setInterval(2);
        connect(&ticker, &QTimer::timeout, this, [&] { ++ticks; });
        ticker.start();
        // One hold ends inside the wait limit, the other runs 300 ms past it.
        for (const int holdMs : {150, HID_API::GuiExchangeWaitMs + 300}) {
            currentSim()->clearRecords();
            std::atomic<bool> taken{false};
            std::thread holder([&] {
                mouse->exchangeLock()->lock();
                taken = true;
                QThread::msleep(ulong(holdMs));
                mouse->exchangeLock()->unlock();
            });
            // The query starts only once the holder owns the lock, so it finds the exchange taken.
            while (!taken.load())
                QThread::yieldCurrentThread();
            ticks = 0;
            QElapsedTimer waited;
            waited.start();
            const bool online = api->mouseLinkQuery();
            const qint64 ms = waited.elapsed();
            holder.join();
            QVERIFY2(ticks > 0, "no timer fired during the wait");
            if (holdMs < HID_API::GuiExchangeWaitMs) {
                QVERIFY(online);
                // 20 ms of slack allows for timer grain; when the hold outlasts the limit the
                // query gives up and sends nothing.
                QVERIFY(ms >= holdMs - 20);
            } else {
                QVERIFY(!online);
                QVERIFY(ms >= HID_API::GuiExchangeWaitMs - 20);
                QVERIFY(currentSim()->received().isEmpty());
            }
        }
        QCOMPARE(sim->totalErrors(), 0);
    }

    // What runs on the GUI thread during a mouse command's pause (a timer here; a music frame or a
    // queued signal in the hub) cannot put a report of its own on that mouse between the command's
    // request and its reply: it is refused.
    void nothingEntersAPausedExchange()
    {
        // A scale of 0.1 keeps the command's pauses long enough for the 1 ms timer to fire inside
        // them.
        Clock::setScale(0.1);
        makeCurrent(SimDeviceSetup::mouse(mouseProduct()), 1, LinkWired);
        SimDevice *device = currentSim();
        int tried = 0;
        int refused = 0;
        QTimer intruder;
        intruder.setInterval(1);
        // Each tick tries a send through the API on the GUI thread; every one must be refused.
        connect(&intruder, &QTimer::timeout, this, [&] {
            uchar report[520] = {};
            ++tried;
            if (!api->sendFeatureReport(report))
                ++refused;
        });
        intruder.start();
        uchar *config = api->readMouseConfig();
        intruder.stop();
        Clock::setScale(0);
        QVERIFY(config);
        std::free(config);
        QVERIFY(tried > 0);
        QCOMPARE(refused, tried);
        const QVector<SimReport> traffic = device->traffic();
        QCOMPARE(sent(device, SimReport::SetFeature).size(), 2); // link query, configuration read
        // Each fetch directly follows the request with the same command byte.
        for (int i = 0; i < traffic.size(); ++i) {
            if (traffic.at(i).kind != SimReport::GetFeature)
                continue;
            QVERIFY(i > 0);
            QCOMPARE(traffic.at(i - 1).kind, SimReport::SetFeature);
            QCOMPARE(traffic.at(i - 1).bytes.at(2), traffic.at(i).bytes.at(2));
        }
        QVERIFY2(device->errors().total() == 0, qPrintable(device->errorLog().join('\n')));
    }

    void buttonMapAndCode()
    {
        makeCurrent(SimDeviceSetup::mouse(mouseProduct()), 1, LinkWired);
        // The button at 8 fills the 512-byte map's first four bytes and 12 the next four, each
        // value big-endian: 0x102 becomes 00 00 01 02.
        QMap<quint16, QString> keys{{8, "0x102"}, {12, "0x01000000"}};
        QVERIFY(api->setMouseKeyMap(keys));
        QCOMPARE(currentSim()->buttonMap().left(8), QByteArray::fromHex("0000010201000000"));
        QCOMPARE(currentSim()->buttonMap().mid(508), QByteArray(4, '\0'));
        // A button without a place of its own (past the report, inside the button before it) is
        // not dropped from a map reported as written: the whole map is refused and nothing sent.
        for (quint16 bad : {quint16(517), quint16(10), quint16(4)}) {
            // Address 517 would run past the map's end and 10 falls inside the four bytes of the
            // button at 8; the unchanged traffic count shows not even part of the map went out.
            QMap<quint16, QString> misplaced = keys;
            misplaced.insert(bad, "0xFFFFFFFF");
            const int before = currentSim()->traffic().size();
            QVERIFY(!api->setMouseKeyMap(misplaced));
            QCOMPARE(currentSim()->traffic().size(), before);
        }
        QCOMPARE(currentSim()->buttonMap().left(8), QByteArray::fromHex("0000010201000000"));
        // A failed report with 0x01 in byte 2, the map write, fails the whole call.
        sim->failCommand = 0x01;
        QVERIFY(!api->setMouseKeyMap(keys));
        sim->failCommand = -1;

        DeviceRecord *record = api->currentDevice().get();
        // The model code comes back as twelve hex digits, or all zeros when the read fails.
        QCOMPARE(api->readMouseModelCode(record, 0x08), QStringLiteral("0A1B2C3D4E5F"));
        currentSim()->failGetFeature();
        QCOMPARE(api->readMouseModelCode(record, 0x08), QStringLiteral("000000000000"));
        QCOMPARE(sim->totalErrors(), 0);
    }
};

VORTAN_TEST_MAIN(tst_HidApi)
#include "tst_hidapi.moc"
