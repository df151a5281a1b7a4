/*
 * Tests SimHidBackend as the program's HID layer. Devices are plugged from SimDeviceSetup
 * builders, and the tests then check enumeration, the rules that turn a path into an id, hot-plug
 * notifications, I/O after an unplug, the trace file and startup from a product catalogue. Nearly
 * every test builds its own SimHidBackend or Rig, so no devices pass from one test to the next.
 * Two things are shared. One is the Clock scale, which init resets to 0 before each test. The
 * other is the global backend choice, which shippedDevicesFromTheCatalogue switches to the
 * simulator and back.
 */
#include "SimTestHelpers.h"
#include "platform/Clock.h"
#include "platform/DeviceBackends.h"
#include "platform/DeviceNotifier.h"
#include "platform/HidBackend.h"
#include "TestSupport.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest/QtTest>

#include <atomic>

using namespace SimTest;

// The simulator as a backend: enumeration, paths and ids, hot-plug, unplug during I/O, trace.
class TstSimBackend : public QObject
{
    Q_OBJECT

private slots:
    // This runs before every test function, so the scale of 1.0 set by unplugWakesABlockedRead
    // does not reach later tests.
    void init() { Clock::setScale(0); }

    void enumerationAndIds();
    void otherCollectionsOfTheNode();
    void oddWindowsPathHasNoId();
    void hidrawPaths();
    void hotPlugIsQueuedToTheGuiThread();
    void notifierDeliversNothingWhileStopped();
    void unplugWakesABlockedRead();
    void unplugInTheMiddleOfATask();
    void fixtureBuildersFollowTheCatalogue();
    void traceFile();
    void shippedDevicesFromTheCatalogue();
};

void TstSimBackend::enumerationAndIds()
{
    SimHidBackend sim;
    SimDeviceSetup cable = SimDeviceSetup::kbdCable(keyboardProduct());
    // extraCollection gives the cable interface a second collection. That is why enumerate below
    // returns four entries for three plugged devices.
    cable.extraCollection = true;
    const quint32 a = sim.plug(cable);
    const quint32 b = sim.plug(SimDeviceSetup::kbdReceiver(keyboardProduct()));
    const quint32 m = sim.plug(SimDeviceSetup::mouse(mouseProduct()));
    QVERIFY(a != 0 && a < b && b < m); // never 0, growing in connection order

    const QList<HidInterfaceInfo> all = sim.enumerate();
    QCOMPARE(all.size(), 4);
    // Both collections of one interface share path and id; each has its own lengths.
    QCOMPARE(all.at(0).path, all.at(1).path);
    QCOMPARE(all.at(0).deviceId, a);
    QCOMPARE(all.at(1).deviceId, a);
    QCOMPARE(all.at(0).featureReportLength, 520);
    // The second collection has no feature length. Only the first one carries the 520-byte feature
    // reports.
    QCOMPARE(all.at(1).featureReportLength, 0);
    QCOMPARE(sim.deviceIdForPath(all.at(0).path), a);
    // The path follows the Windows HID form and embeds the cable's vendor and product ids, 0x1209
    // and 0xF002, from keyboardProduct's Productusb record.
    QVERIFY(all.at(0).path.startsWith("\\\\?\\hid#vid_1209&pid_f002&mi_02&col01#8&"));

    // Filtering by vendor and product picks only the receiver, whose ids come from ProductBlue. It
    // has 20-byte input and output reports and no feature report.
    const QList<HidInterfaceInfo> rx = sim.enumerate(0x1209, 0xF001);
    QCOMPARE(rx.size(), 1);
    QCOMPARE(rx.at(0).deviceId, b);
    QCOMPARE(rx.at(0).inputReportLength, 20);
    QCOMPARE(rx.at(0).outputReportLength, 20);
    QCOMPARE(rx.at(0).featureReportLength, 0);

    HidHandle *h = sim.open(rx.at(0).path);
    QVERIFY(h);
    QCOMPARE(sim.inputReportLength(h), 20);
    QCOMPARE(sim.productString(h), QStringLiteral("PRD1 Receiver"));
    QCOMPARE(sim.deviceOf(h), sim.device(b));
    sim.close(h);

    // After the unplug, the cable's two collections drop out of enumeration and its old path no
    // longer opens. device(a) still returns the object so its counters can be read, and pluggedIds
    // keeps the remaining ids in connection order.
    sim.unplug(a);
    QCOMPARE(sim.enumerate().size(), 2);
    QVERIFY(!sim.open(all.at(0).path));
    QVERIFY(sim.device(a)); // still there to be looked at
    QCOMPARE(sim.pluggedIds(), (QList<quint32> { b, m }));
}

// A receiver whose node also carries other collections: enumeration lists each with its own
// lengths; opened for its vendor collection the handle reports that one's, opened by path the
// longest; every report of its own comes after one of another collection; and a read into a
// buffer shorter than a report that comes is counted, as the report would be cut.
void TstSimBackend::otherCollectionsOfTheNode()
{
    SimHidBackend sim;
    SimDeviceSetup setup = SimDeviceSetup::kbdReceiver(keyboardProduct());
    const QByteArray seven = hex("100a0000000200");
    const QByteArray long32 = QByteArray(32, '\x20');
    // foreignInput adds one collection per report, so enumeration lists three entries: the vendor
    // collection with 20 bytes, then 7, then 32.
    setup.foreignInput = { seven, long32 };
    const quint32 id = sim.plug(setup);
    const QList<HidInterfaceInfo> all = sim.enumerate();
    QCOMPARE(all.size(), 3);
    QCOMPARE(all.at(0).inputReportLength, 20);
    QCOMPARE(all.at(1).inputReportLength, 7);
    QCOMPARE(all.at(2).inputReportLength, 32);
    for (const HidInterfaceInfo &c : all)
        QCOMPARE(c.deviceId, id);

    HidHandle *own = sim.openCollection(all.at(0));
    QCOMPARE(sim.inputReportLength(own), 20);
    QCOMPARE(sim.outputReportLength(own), 20);
    QCOMPARE(sim.longestInputReportLength(own), 32);
    HidHandle *byPath = sim.open(all.at(0).path);
    QCOMPARE(sim.inputReportLength(byPath), 32);
    QCOMPARE(sim.longestInputReportLength(byPath), 32);
    sim.close(byPath);

    SimDevice *dev = sim.device(id);
    dev->sendBattery(50);
    dev->sendDpi(1);
    uchar buffer[32];
    const auto read = [&](int length) {
        const int n = sim.readTimeout(own, buffer, length, 0);
        return QByteArray(reinterpret_cast<const char *>(buffer), qMax(n, 0));
    };
    // The traced order is: the 7-byte foreign report, the battery event eventReport(5, 50), the
    // 32-byte foreign report, then the dpi event eventReport(3, 1). The foreign reports come in
    // the order given in foreignInput.
    QCOMPARE(read(32), seven);
    QCOMPARE(read(32), dev->eventReport(5, 50));
    QCOMPARE(read(20), long32.left(20)); // cut: the host's buffer is too short
    QCOMPARE(read(32), dev->eventReport(3, 1));
    // Only the cut read is counted. A 7-byte report read into a 32-byte buffer is not an error.
    QCOMPARE(dev->errors().cutInput, 1);
    QCOMPARE(dev->errors().total(), 1);
    sim.close(own);
}

void TstSimBackend::oddWindowsPathHasNoId()
{
    SimHidBackend sim;
    SimDeviceSetup setup = SimDeviceSetup::kbdCable(keyboardProduct());
    // deviceId is set to 0x77, yet every check below expects 0. So the id comes from the path, not
    // from this field.
    setup.deviceId = 0x77;
    setup.path = QStringLiteral("\\\\?\\hid#vid_1209&pid_f002#7&0000#{884b96c3-56ef-11d1-bc8c-00a0c91405dd}");
    // The spy is connected and the notifier started before plug, so the arrival is caught.
    // arrived.wait is needed because delivery is queued rather than direct.
    QSignalSpy arrived(sim.notifier(), &DeviceNotifier::arrived);
    sim.notifier()->start();
    sim.plug(setup);
    QVERIFY(arrived.wait(1000));
    // Too few fields: no id, in enumeration, in the path rule and in the notification alike.
    QCOMPARE(arrived.at(0).at(0).toUInt(), 0u);
    QCOMPARE(sim.enumerate().at(0).deviceId, 0u);
    QCOMPARE(sim.deviceIdForPath(setup.path), 0u);
}

void TstSimBackend::hidrawPaths()
{
    SimHidBackend sim;
    // The true second argument makes mouse() build the receiver kind, as
    // fixtureBuildersFollowTheCatalogue checks.
    SimDeviceSetup setup = SimDeviceSetup::mouse(mouseProduct(), true);
    setup.pathStyle = SimDeviceSetup::HidrawPath;
    const quint32 id = sim.plug(setup);
    const QString path = sim.device(id)->path();
    QVERIFY(path.startsWith("/dev/hidraw"));
    QCOMPARE(sim.deviceIdForPath(path), id);
    QCOMPARE(sim.enumerate().at(0).deviceId, id);
    // A hidraw path that no plugged device owns maps to 0, the same value an unidentifiable
    // Windows path gives.
    QCOMPARE(sim.deviceIdForPath("/dev/hidraw999"), 0u);
}

void TstSimBackend::hotPlugIsQueuedToTheGuiThread()
{
    SimHidBackend sim;
    // The notifier is started and the spies are connected before the thread runs, so the plug from
    // the thread is seen.
    sim.notifier()->start();
    QSignalSpy arrived(sim.notifier(), &DeviceNotifier::arrived);
    QSignalSpy removed(sim.notifier(), &DeviceNotifier::removed);
    quint32 id = 0;
    // Plugged from another thread, as a real arrival comes from outside the GUI thread.
    QThread *t = QThread::create([&]() { id = sim.plug(SimDeviceSetup::kbdCable(keyboardProduct())); });
    t->start();
    t->wait();
    delete t;
    QCOMPARE(arrived.size(), 0); // not delivered inside the call
    QVERIFY(arrived.wait(1000));
    // The arrival carries the device id, then the cable's vendor and product ids as quint16
    // values.
    QCOMPARE(arrived.at(0), (QList<QVariant> { id, quint16(0x1209), quint16(0xF002) }));
    sim.unplug(id);
    sim.unplug(id); // a second pull changes nothing
    // The removal is queued too, so nothing shows until the event loop runs. The qWait(20)
    // afterwards gives any duplicate removal time to arrive, so a count of 1 shows that the second
    // unplug sent nothing.
    QCOMPARE(removed.size(), 0);
    QVERIFY(removed.wait(1000));
    QTest::qWait(20);
    QCOMPARE(removed.size(), 1);
    QCOMPARE(removed.at(0).at(0).toUInt(), id);
}

void TstSimBackend::notifierDeliversNothingWhileStopped()
{
    SimHidBackend sim;
    QSignalSpy arrived(sim.notifier(), &DeviceNotifier::arrived);
    // A plug before start delivers nothing. A plug after start followed by stop delivers nothing
    // either. Each 20 ms wait lets any queued signal run before the count is checked.
    sim.plug(SimDeviceSetup::kbdCable(keyboardProduct()));
    QTest::qWait(20);
    QCOMPARE(arrived.size(), 0);
    sim.notifier()->start();
    sim.notifier()->stop();
    sim.plug(SimDeviceSetup::kbdCable(keyboardProduct()));
    QTest::qWait(20);
    QCOMPARE(arrived.size(), 0);
}

void TstSimBackend::unplugWakesABlockedRead()
{
    Clock::setScale(1.0);
    Rig rig(SimDeviceSetup::kbdReceiver(keyboardProduct()));
    // It starts at 1 so that a read which never returned cannot pass as -1.
    std::atomic<int> result { 1 };
    QThread *t = QThread::create([&]() {
        uchar buf[20];
        // The read is allowed 60000 ms while the thread is waited on for only 5000 ms. If the test
        // passes, the unplug ended the read, not the time-out.
        result = rig.sim.readTimeout(rig.handle, buf, 20, 60000);
    });
    t->start();
    // This gives the thread time to block inside readTimeout before the unplug.
    QTest::qWait(50);
    rig.sim.unplug(rig.id);
    QVERIFY(t->wait(5000));
    delete t;
    QCOMPARE(result.load(), -1);
    // Once the device is unplugged, writes and feature reports on the still-open handle also fail
    // with -1.
    QCOMPARE(rig.write(packet(0x13, 0x07, 0x01)), -1);
    QCOMPARE(rig.send(report520(hex("13"))), -1);
}

void TstSimBackend::unplugInTheMiddleOfATask()
{
    Rig rig(SimDeviceSetup::kbdReceiver(keyboardProduct()));
    rig.sim.notifier()->start();
    QSignalSpy removed(rig.sim.notifier(), &DeviceNotifier::removed);
    // The device unplugs itself after taking three reports, so the fourth write is the first to
    // fail.
    rig.dev->unplugAfterReports(3);
    const QByteArray d14(14, '\x01');
    int written = 0;
    // Ten packets go out with the index in byte 3 and 14 in byte 4, or 2 for the last one. The
    // loop stops at the first failing write.
    for (int i = 0; i < 10; ++i) {
        if (rig.write(packet(0x13, 0x04, 10, uchar(i), uchar(i == 9 ? 2 : 14), d14)) < 0)
            break;
        ++written;
    }
    QCOMPARE(written, 3); // the third arrives, then the device is gone
    QVERIFY(!rig.dev->isPlugged());
    QVERIFY(removed.wait(1000));
    // The stream cut short by the unplug is not counted as a protocol error.
    QCOMPARE(rig.dev->errors().total(), 0);
}

void TstSimBackend::fixtureBuildersFollowTheCatalogue()
{
    const ProductRecord kb = keyboardProduct();
    const SimDeviceSetup cable = SimDeviceSetup::kbdCable(kb);
    QCOMPARE(cable.vendorId, quint16(0x1209));
    QCOMPARE(cable.productId, quint16(0xF002));
    QCOMPARE(cable.reportId, uchar(0x06));
    QCOMPARE(cable.featureLength, 520);
    // modelCode is Productpassword read as hex bytes.
    QCOMPARE(cable.modelCode, hex("a1b2c3d4e5f6"));
    // The false second argument leaves the receiver offline.
    const SimDeviceSetup rx = SimDeviceSetup::kbdReceiver(kb, false);
    QCOMPARE(rx.productId, quint16(0xF001));
    QCOMPARE(rx.reportId, uchar(0x13));
    QCOMPARE(rx.inputLength, 20);
    QCOMPARE(rx.featureLength, 0);
    QVERIFY(!rx.online);
    const SimDeviceSetup mouse = SimDeviceSetup::mouse(mouseProduct(), true);
    QCOMPARE(mouse.kind, SimDeviceSetup::MouseReceiver);
    QCOMPARE(mouse.productId, quint16(0xF011));
    QCOMPARE(mouse.featureLength, 520);
    QCOMPARE(mouse.inputLength, 20);
    // Non-hex pairs become zero and the result is padded to six bytes, so "0102zz" gives 01 02 00
    // 00 00 00.
    QCOMPARE(SimDeviceSetup::modelCodeBytes("0102zz"), hex("010200000000"));

    // The identical-ids receiver that also takes 520-byte feature reports answers them under the
    // cable's report id.
    SimDeviceSetup both = rx;
    both.online = true;
    both.featureLength = 520;
    Rig rig(both);
    rig.send(report520(hex("0682010001000600")));
    QCOMPARE(rig.get(0x06).mid(8, 6), hex("a1b2c3d4e5f6"));
    QCOMPARE(rig.dev->errors().total(), 0);
}

void TstSimBackend::traceFile()
{
    // The trace file is named once per process, so this test runs itself as a child.
    if (qEnvironmentVariableIsSet("VORTAN_SIM_TRACE")) {
        // In the child, one output packet is written and one input report is read. Both show up in
        // the trace checked by the parent.
        Rig rig(SimDeviceSetup::kbdReceiver(keyboardProduct()));
        rig.write(packet(0x13, 0x07, 0x01));
        rig.read();
        return;
    }
    QTemporaryDir dir;
    const QString file = dir.filePath("trace.txt");
    // The child runs this same test binary with only traceFile selected and with the variable set,
    // so it takes the branch above.
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("VORTAN_SIM_TRACE", file);
    child.setProcessEnvironment(env);
    child.start(QCoreApplication::applicationFilePath(), { "traceFile" });
    QVERIFY(child.waitForFinished(30000));
    QCOMPARE(child.exitCode(), 0);
    QFile f(file);
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QList<QByteArray> lines = f.readAll().split('\n');
    QCOMPARE(lines.size(), 3); // two reports and the end
    // Each line is split into space-separated fields: two leading fields, then direction, report
    // kind and bytes. Joining every field from index 4 on must give toHex of the whole packet.
    const QList<QByteArray> out = lines.at(0).split(' ');
    QVERIFY(out.size() >= 5);
    QCOMPARE(out.at(2), QByteArray("host>dev"));
    QCOMPARE(out.at(3), QByteArray("output"));
    QCOMPARE(out.mid(4).join(), packet(0x13, 0x07, 0x01).toHex());
    QVERIFY(lines.at(1).contains("dev>host input 13 07 01 00 01 01"));
}

void TstSimBackend::shippedDevicesFromTheCatalogue()
{
    QTemporaryDir dir;
    QFile xml(dir.filePath("YProduct.xml"));
    QVERIFY(xml.open(QIODevice::WriteOnly));
    // The catalogue lists two keyboards with the same ids and one mouse whose ProductBlue and
    // Productusb both use report id 0x08.
    xml.write("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<YProduct>\n"
              " <definition YMOUSE=\"1\" YKEYBORD=\"2\"/>\n"
              " <SubProduct ProductId=\"1\" ProductDir=\"PRD1\" ProductTyp=\"2\" ProductName=\"PRD1\""
              " Productpassword=\"111111111111\" ProductBlue=\"0x1209|0xF001|0x13\" Productusb=\"0x1209|0xF002|0x06\""
              " dataLength=\"520\" dataLength24g=\"20\"/>\n"
              " <SubProduct ProductId=\"2\" ProductDir=\"PRD2\" ProductTyp=\"2\" ProductName=\"PRD2\""
              " Productpassword=\"222222222222\" ProductBlue=\"0x1209|0xF001|0x13\" Productusb=\"0x1209|0xF002|0x06\""
              " dataLength=\"520\" dataLength24g=\"20\"/>\n"
              " <SubProduct ProductId=\"3\" ProductDir=\"PRM1\" ProductTyp=\"1\" ProductName=\"PRM1\""
              " Productpassword=\"333333333333\" ProductBlue=\"0x1209|0xF011|0x08\" Productusb=\"0x1209|0xF012|0x08\""
              " dataLength=\"520\" dataLength24g=\"20\"/>\n"
              "</YProduct>\n");
    xml.close();
    // The cable keyboard starts from its product's factory images.
    QVERIFY(QDir().mkpath(dir.filePath("Products/PRD1")));
    QFile ini(dir.filePath("Products/PRD1/PRD1_data.ini"));
    QVERIFY(ini.open(QIODevice::WriteOnly));
    ini.write("[KeyboradConfig]\nConfig=\"06,84,00,00,01,00,80,00,00,03,00,02,00,00,00,00,00,00,01,5c\"\n"
              "[BaseColorMap]\ncoloMap=\"06,8a,00,00,01,00,00,02,ff,00,80\"\n");
    ini.close();

    HidBackend *before = hidBackend();
    // Selecting simulated backends with this directory plugs one device per SubProduct, in
    // catalogue order: PRD1 as a cable keyboard, PRD2 as a receiver, PRM1 as a cable mouse.
    selectDeviceBackends(true, dir.path());
    QVERIFY(simulatedDevicesSelected());
    auto *sim = dynamic_cast<SimHidBackend *>(hidBackend());
    QVERIFY(sim);
    QCOMPARE(deviceNotifier(), static_cast<DeviceNotifier *>(sim->notifier()));
    const QList<quint32> ids = sim->pluggedIds();
    QCOMPARE(ids.size(), 3);
    QCOMPARE(sim->device(ids.at(0))->kind(), SimDeviceSetup::KbdCable);
    QCOMPARE(sim->device(ids.at(0))->modelCode(), hex("111111111111"));
    // config is the ini's Config line without its 8-byte header: 00 03 00 02, six zeros, 01 5c,
    // then zero.
    QCOMPARE(sim->device(ids.at(0))->config().left(13), hex("00030002000000000000015c00"));
    // The base image takes ff 00 80 00 after coloMap's 8-byte header. At offset 504 it ends with
    // 00 00 5a a5, the same tail a base write carries at report bytes 512-515.
    QCOMPARE(sim->device(ids.at(0))->base().left(4), hex("ff008000"));
    QCOMPARE(sim->device(ids.at(0))->base().mid(504, 4), hex("00005aa5"));
    QCOMPARE(sim->device(ids.at(1))->kind(), SimDeviceSetup::KbdReceiver);
    QCOMPARE(sim->device(ids.at(1))->modelCode(), hex("222222222222"));
    QCOMPARE(sim->device(ids.at(2))->kind(), SimDeviceSetup::MouseCable);
    QCOMPARE(sim->device(ids.at(2))->setup().reportId, uchar(0x08));

    // Switching back replaces the simulator, and no notifier is returned afterwards.
    selectDeviceBackends(false, dir.path());
    QVERIFY(!simulatedDevicesSelected());
    QVERIFY(hidBackend() != sim);
    QVERIFY(!deviceNotifier());
    Q_UNUSED(before);
}

VORTAN_TEST_MAIN(TstSimBackend)
#include "tst_simbackend.moc"
