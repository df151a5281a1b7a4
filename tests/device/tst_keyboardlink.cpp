#include "TestSupport.h"

#include "DeviceFixture.h"
#include "device/KeyboardLink.h"
#include "device/QKeyBoradMApMange.h"
#include "platform/Clock.h"

#include <QElapsedTimer>

#include <atomic>
#include <thread>

#include <cstdlib>
#include <cstring>

using namespace DeviceFixture;
using namespace KeyboardProtocol;

namespace {
QByteArray cached(DeviceRecord *record, int offset, int length)
{
    QKeyBoradMApMange *maps = record->keyMap();
    if (!maps)
        return QByteArray();
    uchar *area = maps->copyConfigBlock(QKeyBoradMApMange::AreaLength);
    const QByteArray out = bytes(area + offset, length);
    std::free(area);
    return out;
}
QByteArray cachedConfig(DeviceRecord *r) { return cached(r, 0, 150); }
QByteArray cachedDiy(DeviceRecord *r) { return cached(r, 150, 520); }
QByteArray cachedBase(DeviceRecord *r) { return cached(r, 670, 520); }

struct LinkSpy
{
    QVector<QPair<quint32, bool>> changes;
    void attach(KeyboardLink &link)
    {
        link.setLinkChangeCallback([this](quint32 id, bool online) { changes.append({id, online}); });
    }
};

int readImage(KeyboardLink &link, int which)
{
    return which == 0 ? link.readConfigBlock() : which == 1 ? link.readDiyColorMap() : link.readBaseColorMap();
}
} // namespace

class tst_KeyboardLink : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<SimHidBackend> sim;

    quint32 plugCable() { return sim->plug(SimDeviceSetup::kbdCable(product())); }
    quint32 plugReceiver(bool online = true) { return sim->plug(SimDeviceSetup::kbdReceiver(product(), online)); }

private slots:
    void initTestCase()
    {
        static TestSupport::TestInstall install(QStringList{"LingualDir"});
        QVERIFY(install.isValid());
    }
    void init()
    {
        Clock::setScale(0);
        sim = std::make_unique<SimHidBackend>();
    }
    void cleanup() { sim.reset(); }

    // Over the cable each image is one request, a 20 ms pause and one fetch; the cache keeps the
    // keyboard's own header and, for the configuration, the 14 bytes after its data.
    void cableReads()
    {
        const quint32 id = plugCable();
        SimDevice *device = sim->device(id);
        auto record = open(*sim, id, 2, LinkWired);
        KeyboardLink link(record);
        QCOMPARE(link.readConfigBlock(), 0);
        QCOMPARE(link.readDiyColorMap(), 0);
        QCOMPARE(link.readBaseColorMap(), 0);

        QCOMPARE(cachedConfig(record.get()),
                 QByteArray::fromHex("0684000001008000") + device->config() + device->configExtra());
        QCOMPARE(cachedDiy(record.get()),
                 QByteArray::fromHex("0686000001008001") + device->diy() + QByteArray(128, '\0'));
        QCOMPARE(cachedBase(record.get()), QByteArray::fromHex("068A000001000002") + device->base().left(504)
                                               + QByteArray::fromHex("00005AA500000000"));
        const QVector<QByteArray> requests = sent(device, SimReport::SetFeature);
        QCOMPARE(requests.size(), 3);
        QCOMPARE(requests.at(0).left(8), QByteArray::fromHex("0684000001008000"));
        QCOMPARE(requests.at(2).left(8), QByteArray::fromHex("068A000001000002"));
        QCOMPARE(device->errors().total(), 0);
    }

    void cableReadFaults_data()
    {
        QTest::addColumn<int>("fault");
        QTest::addColumn<int>("image");
        QTest::addColumn<int>("status");
        QTest::newRow("send fails") << 0 << 0 << 2;
        QTest::newRow("fetch fails") << 1 << 1 << 1;
        QTest::newRow("config reply of 135 bytes") << 2 << 0 << 1;
        QTest::newRow("DIY reply of 391 bytes") << 3 << 1 << 1;
        QTest::newRow("base reply of 511 bytes") << 4 << 2 << 1;
    }
    // A failed cable read stores nothing; the cable link stays and no link change is reported.
    void cableReadFaults()
    {
        QFETCH(int, fault);
        QFETCH(int, image);
        QFETCH(int, status);
        const quint32 id = plugCable();
        SimDevice *device = sim->device(id);
        auto record = open(*sim, id, 2, LinkWired);
        KeyboardLink link(record);
        LinkSpy spy;
        spy.attach(link);
        switch (fault) {
        case 0: device->failSetFeature(); break;
        case 1: device->failGetFeature(); break;
        case 2: device->setShortReply(135); break;
        case 3: device->setShortReply(391); break;
        default: device->setShortReply(511); break;
        }
        QCOMPARE(readImage(link, image), status);
        const QByteArray zeros = QByteArray(520, '\0');
        QVERIFY(!record->keyMap() || cached(record.get(), 0, 1190) == QByteArray(1190, '\0'));
        QCOMPARE(int(record->link.load()), int(LinkWired));
        QVERIFY(spy.changes.isEmpty());
        // The next read goes through.
        QCOMPARE(readImage(link, image), 0);
        QVERIFY(cached(record.get(), 0, 1190) != QByteArray(1190, '\0'));
        QCOMPARE(device->errors().total(), 0);
    }

    // Offline or unregistered: nothing is sent, nothing stored, and the read is not a success.
    void readWithoutLink_data()
    {
        QTest::addColumn<int>("linkState");
        QTest::newRow("offline") << int(LinkWirelessOffline);
        QTest::newRow("unregistered") << int(LinkUnknown);
    }
    void readWithoutLink()
    {
        QFETCH(int, linkState);
        const quint32 id = plugReceiver();
        auto record = open(*sim, id, 2, uchar(linkState));
        KeyboardLink link(record);
        for (int image = 0; image < 3; ++image)
            QCOMPARE(readImage(link, image), 1);
        QVERIFY(sim->device(id)->received().isEmpty());
        QVERIFY(!record->keyMap());
    }

    // Through the receiver: one request, 10/27/35 chunks, the table header, the base trailer.
    void receiverReads()
    {
        const quint32 id = plugReceiver();
        SimDevice *device = sim->device(id);
        auto record = open(*sim, id, 2, LinkWirelessOnline);
        KeyboardLink link(record);
        QCOMPARE(link.readConfigBlock(), 0);
        QCOMPARE(link.readDiyColorMap(), 0);
        QCOMPARE(link.readBaseColorMap(), 0);
        QCOMPARE(cachedConfig(record.get()), QByteArray::fromHex("0684000001008000") + device->config()
                                                 + QByteArray(14, '\0'));
        // 27 chunks of 14 bytes: 378 of the 384 DIY bytes; the length field still says 384.
        QCOMPARE(cachedDiy(record.get()), QByteArray::fromHex("0686000001008001") + device->diy().left(378)
                                              + QByteArray(134, '\0'));
        // 35 chunks: 490 base bytes, 498-511 stay 0, the trailer at 512-519.
        QCOMPARE(cachedBase(record.get()), QByteArray::fromHex("068A000001000002") + device->base().left(490)
                                               + QByteArray(14, '\0') + QByteArray::fromHex("00005AA500000000"));
        const QVector<QByteArray> requests = sent(device, SimReport::Output);
        QCOMPARE(requests.size(), 3);
        QCOMPARE(requests.at(0), QByteArray::fromHex("1344010000000000000000000000000000000058"));
        QCOMPARE(requests.at(1), QByteArray::fromHex("1342010000000000000000000000000000000056"));
        QCOMPARE(requests.at(2), QByteArray::fromHex("134901000000000000000000000000000000005D"));
        QCOMPARE(device->errors().total(), 0);
    }

    void receiverReadFaults_data()
    {
        QTest::addColumn<int>("fault");
        QTest::addColumn<int>("times");
        QTest::addColumn<int>("status");
        QTest::addColumn<int>("requests");
        QTest::newRow("chunk dropped once") << 0 << 1 << 0 << 2;
        QTest::newRow("chunk dropped in both attempts") << 0 << 2 << 1 << 2;
        QTest::newRow("chunk corrupted once") << 1 << 1 << 0 << 2;
        QTest::newRow("chunk corrupted twice") << 1 << 2 << 4 << 2;
        QTest::newRow("length byte 0xFF twice") << 2 << 2 << 4 << 2;
        QTest::newRow("request not written") << 3 << 2 << 2 << 2;
        QTest::newRow("surplus chunk") << 4 << 1 << 0 << 1;
        QTest::newRow("battery event between chunks") << 5 << 1 << 0 << 1;
    }
    // A failed attempt is repeated once; a second failure stores nothing. A surplus chunk or an
    // event never shifts the chunks, and the next exchange is not poisoned.
    void receiverReadFaults()
    {
        QFETCH(int, fault);
        QFETCH(int, times);
        QFETCH(int, status);
        QFETCH(int, requests);
        const quint32 id = plugReceiver();
        SimDevice *device = sim->device(id);
        auto record = open(*sim, id, 2, LinkWirelessOnline);
        KeyboardLink link(record);
        switch (fault) {
        case 0: device->dropChunk(4, times); break;
        case 1: device->corruptChunk(4, times); break;
        case 2: device->setChunkLenOverflow(4, times); break;
        case 3: device->failWrite(times); break;
        case 4: device->setExtraChunk(times); break;
        default: device->interleaveEvent(5, device->eventReport(EventBattery, 42)); break;
        }
        QCOMPARE(link.readConfigBlock(), status);
        QCOMPARE(sent(device, SimReport::Output).size(), requests);
        if (status == 0) {
            QCOMPARE(cachedConfig(record.get()).mid(8, 128), device->config());
        } else {
            QVERIFY(!record->keyMap());
        }
        if (fault == 5)
            QCOMPARE(int(record->batteryLevel.load()), 42);
        // The next read starts clean.
        QCOMPARE(link.readDiyColorMap(), 0);
        QCOMPARE(cachedDiy(record.get()).mid(8, 378), device->diy().left(378));
        QCOMPARE(int(record->link.load()), int(LinkWirelessOnline));
        QCOMPARE(device->errors().total(), 0);
    }

    // Each image write: 10, 28 and 37 chunks, each echoed; the keyboard stores what was sent.
    void chunkedWrites()
    {
        const quint32 id = plugReceiver();
        SimDevice *device = sim->device(id);
        auto record = open(*sim, id, 2, LinkWirelessOnline);
        KeyboardLink link(record);
        uchar image[520];
        for (int i = 0; i < 520; ++i)
            image[i] = uchar(i * 3 + 1);
        QVERIFY(link.writeChunked(image, 136, CMD_RX_WRITE_CONFIG));
        QVERIFY(link.writeChunked(image, 392, CMD_RX_WRITE_DIY_MAP));
        image[512] = 0x00;
        image[513] = 0x00;
        image[514] = 0x5A;
        image[515] = 0xA5;
        QVERIFY(link.writeChunked(image, 520, CMD_RX_WRITE_BASE_MAP));
        QCOMPARE(device->config(), bytes(image + 8, 128));
        QCOMPARE(device->diy(), bytes(image + 8, 384));
        QCOMPARE(device->base(), bytes(image + 8, 512));
        const QVector<QByteArray> packets = sent(device, SimReport::Output);
        QCOMPARE(packets.size(), 10 + 28 + 37);
        // The last configuration chunk carries 2 bytes, the last DIY chunk 6, the last base one 8.
        QCOMPARE(packets.at(9).left(7), QByteArray::fromHex("13040A0902") + bytes(image + 134, 2));
        QCOMPARE(packets.at(37).left(5), QByteArray::fromHex("13021C1B06"));
        QCOMPARE(packets.at(74).left(5), QByteArray::fromHex("1309252408"));
        QCOMPARE(int(record->link.load()), int(LinkWirelessOnline));
        QCOMPARE(device->errors().total(), 0);
    }

    void echoFaults_data()
    {
        QTest::addColumn<int>("fault");
        QTest::addColumn<bool>("written");
        QTest::addColumn<int>("firstChunkSends");
        QTest::newRow("wrong echo once") << 0 << true << 2;
        QTest::newRow("no echo") << 1 << false << 3;
        QTest::newRow("write fails") << 2 << false << 1;
    }
    // An unechoed chunk is sent three times at most; then the keyboard is taken offline.
    void echoFaults()
    {
        QFETCH(int, fault);
        QFETCH(bool, written);
        QFETCH(int, firstChunkSends);
        const quint32 id = plugReceiver();
        SimDevice *device = sim->device(id);
        auto record = open(*sim, id, 2, LinkWirelessOnline);
        KeyboardLink link(record);
        LinkSpy spy;
        spy.attach(link);
        switch (fault) {
        case 0: device->setEchoMismatch(1); break;
        case 1: device->setNoEcho(-1); break;
        default: device->failWrite(1); break;
        }
        uchar image[136] = {};
        QCOMPARE(link.writeChunked(image, 136, CMD_RX_WRITE_CONFIG), written);
        const QVector<QByteArray> packets = sent(device, SimReport::Output);
        int firstChunk = 0;
        for (const QByteArray &packet : packets)
            firstChunk += packet.at(3) == 0 ? 1 : 0;
        QCOMPARE(firstChunk, firstChunkSends);
        if (written) {
            QCOMPARE(packets.size(), 11);
            QVERIFY(spy.changes.isEmpty());
        } else {
            QCOMPARE(int(record->link.load()), int(LinkWirelessOffline));
            QCOMPARE(spy.changes, (QVector<QPair<quint32, bool>>{{id, false}}));
        }
        QCOMPARE(device->errors().total(), 0);
    }

    // Reports queued before a write are drained: events are applied, anything else discarded, so
    // a late echo never answers the next packet.
    void queuedReportsBeforeAWrite()
    {
        const quint32 id = plugReceiver();
        SimDevice *device = sim->device(id);
        auto record = open(*sim, id, 2, LinkWirelessOnline);
        KeyboardLink link(record);
        QVector<QByteArray> events;
        link.setEventCallback([&events](const uchar *report, int length) { events.append(bytes(report, length)); });
        uchar image[22] = {};
        image[8] = 0x77;
        // The first chunk of a configuration write: one the keyboard takes and echoes.
        const auto packet = buildChunkPacket(0x13, CMD_RX_WRITE_CONFIG, 10, 0, image + 8, 14);
        device->injectInput(bytes(packet.data(), 20)); // a stale echo of the very packet
        device->sendBattery(61);
        device->setNoEcho(1);
        // Without the drain the stale echo would pass for the echo of the first send.
        QCOMPARE(link.writeEchoed(packet.data(), 20), 0);
        QCOMPARE(sent(device, SimReport::Output).size(), 2);
        QCOMPARE(int(record->batteryLevel.load()), 61);
        QCOMPARE(events.size(), 1);
        QCOMPARE(device->pendingInput(), 0);
        QCOMPARE(device->errors().total(), 0);
    }

    void eventAheadOfTheReply_data()
    {
        QTest::addColumn<int>("exchange");
        QTest::addColumn<int>("eventKind");
        QTest::newRow("echo, battery event") << 0 << 0;
        QTest::newRow("echo, code report") << 0 << 1;
        QTest::newRow("link answer, battery event") << 1 << 0;
        QTest::newRow("link answer, code report") << 1 << 1;
        QTest::newRow("model code, battery event") << 2 << 0;
        QTest::newRow("model code, link-down event") << 2 << 2;
    }
    // An event (or a model-code report) ahead of an echo or a single answer is applied and
    // skipped; the answer that follows is taken, and nothing is sent twice.
    void eventAheadOfTheReply()
    {
        QFETCH(int, exchange);
        QFETCH(int, eventKind);
        const quint32 id = plugReceiver();
        SimDevice *device = sim->device(id);
        auto record = open(*sim, id, 2, LinkWirelessOnline);
        KeyboardLink link(record);
        LinkSpy spy;
        spy.attach(link);
        int seen = 0;
        link.setEventCallback([&seen](const uchar *, int) { ++seen; });
        QByteArray event = device->eventReport(EventBattery, 33);
        if (eventKind == 1) {
            event = QByteArray::fromHex("1305010007112233445566010000000000000000");
            event[19] = char(wirelessChecksum(reinterpret_cast<const uchar *>(event.constData())));
        } else if (eventKind == 2) {
            event = device->eventReport(EventLink, 0);
        }
        device->interleaveEvent(0, event);
        switch (exchange) {
        case 0: {
            uchar image[136] = {};
            QVERIFY(link.writeChunked(image, 136, CMD_RX_WRITE_CONFIG));
            break;
        }
        case 1:
            QCOMPARE(link.taskQueryLink(), 1);
            break;
        default:
            QCOMPARE(link.taskReadModelCode(), QStringLiteral("0a1b2c3d4e5f01"));
            break;
        }
        QCOMPARE(sent(device, SimReport::Output).size(), exchange == 0 ? 10 : 1);
        QCOMPARE(seen, 1);
        if (eventKind == 0)
            QCOMPARE(int(record->batteryLevel.load()), 33);
        if (eventKind == 1)
            QCOMPARE(record->modelCode(), QStringLiteral("112233445566"));
        if (eventKind == 2)
            QCOMPARE(spy.changes, (QVector<QPair<quint32, bool>>{{id, false}}));
        QCOMPARE(device->pendingInput(), 0);
        QCOMPARE(device->errors().total(), 0);
    }

    void timedReadLinkResult_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<int>("value");
        QTest::addColumn<int>("linkAfter");
        QTest::newRow("link up") << 2 << 1 << int(LinkWirelessOnline);
        QTest::newRow("link down") << 2 << 0 << int(LinkWirelessOffline);
        QTest::newRow("DPI event") << 3 << 1 << int(LinkUnknown);
    }
    void timedReadLinkResult()
    {
        QFETCH(int, type);
        QFETCH(int, value);
        QFETCH(int, linkAfter);
        const quint32 id = plugReceiver();
        SimDevice *device = sim->device(id);
        auto record = open(*sim, id, 2, LinkUnknown);
        KeyboardLink link(record);
        LinkSpy spy;
        spy.attach(link);
        device->injectInput(device->eventReport(uchar(type), uchar(value)));
        uchar buffer[20];
        QCOMPARE(link.readTimed(buffer, 20, 100), 20);
        QCOMPARE(int(record->link.load()), linkAfter);
        QCOMPARE(spy.changes.size(), linkAfter == LinkUnknown ? 0 : 1);
        QCOMPARE(link.readTimed(buffer, 20, 100), 0);
        sim->unplug(id);
        QVERIFY(link.readTimed(buffer, 20, 100) < 0);
    }

    // On the hub's clock at a small scale the waits last their length: an unechoed chunk is
    // waited for three times, and a reply within its time-out is taken at the first request.
    void scaledTimeOuts()
    {
        Clock::setScale(0.02);
        const quint32 id = plugReceiver();
        SimDevice *device = sim->device(id);
        auto record = open(*sim, id, 2, LinkWirelessOnline);
        KeyboardLink link(record);
        uchar image[136] = {};
        device->setNoEcho(-1);
        QElapsedTimer timer;
        timer.start();
        QVERIFY(!link.writeChunked(image, 136, CMD_RX_WRITE_CONFIG));
        // Three attempts, each a 10 ms pause and a 1000 ms wait: 60 ms at this scale.
        QVERIFY(timer.elapsed() >= 60);
        device->setNoEcho(0);
        record->link.store(LinkWirelessOnline);

        device->setReplyDelayMs(300);
        QCOMPARE(link.readConfigBlock(), 0); // 300 ms is within a chunk's 500 ms
        QCOMPARE(sent(device, SimReport::Output).size(), 3 + 1); // one request, not repeated
        QCOMPARE(device->errors().total(), 0);
    }

    // The record's own timed read reports link events and leaves the link to its caller.
    void recordTimedRead()
    {
        const quint32 id = plugReceiver();
        SimDevice *device = sim->device(id);
        auto record = open(*sim, id, 2, LinkWirelessOnline);
        uchar buffer[20];
        int linkResult = 5;
        device->setOnline(false);
        QCOMPARE(record->readTimed(buffer, 20, 100, &linkResult), 20);
        QCOMPARE(linkResult, -1);
        QCOMPARE(int(record->link.load()), int(LinkWirelessOnline));
        QCOMPARE(record->readTimed(buffer, 20, 100, &linkResult), 0);
        QCOMPARE(linkResult, 0);
    }

    // Single-reply exchanges: the link answer, the model code and the serial.
    void queries()
    {
        const quint32 id = plugReceiver();
        SimDevice *device = sim->device(id);
        auto record = open(*sim, id, 2, LinkWirelessOnline);
        KeyboardLink link(record);
        device->sendDpi(3); // an event in front of the answer is not the answer
        QCOMPARE(link.taskQueryLink(), 1);
        device->setOnline(false, false);
        QCOMPARE(link.taskQueryLink(), 0);
        QCOMPARE(link.taskReadModelCode(), QString()); // offline: no reply
        device->setOnline(true, false);
        QCOMPARE(link.taskReadModelCode(), QStringLiteral("0a1b2c3d4e5f01"));
        QCOMPARE(record->modelCode(), QStringLiteral("0a1b2c3d4e5f01"));
        QCOMPARE(link.taskReadModelCode(), QString()); // a code is stored already
        QCOMPARE(device->errors().total(), 0);

        const quint32 cable = plugCable();
        auto cableRecord = open(*sim, cable, 2, LinkWired);
        KeyboardLink cableLink(cableRecord);
        QCOMPARE(cableLink.taskReadSerial(), QStringLiteral("0A1B2C3D4E5F"));
        QCOMPARE(sent(sim->device(cable), SimReport::SetFeature).at(0).left(8),
                 QByteArray::fromHex("0682010001000600"));
        const quint32 mouse = sim->plug(SimDeviceSetup::mouse(mouseProduct()));
        auto mouseRecord = open(*sim, mouse, 1, LinkWired);
        KeyboardLink mouseLink(mouseRecord);
        QCOMPARE(mouseLink.taskReadSerial(), QStringLiteral("0A1B2C3D4E5F"));
        QCOMPARE(sim->totalErrors(), 0);
    }

    // Removing the device (its task's cancel flag) ends a wait for a reply, a chunk or an echo at
    // once, not after the rest of the reply's time-out and its retries.
    void cancelEndsWaits_data()
    {
        QTest::addColumn<int>("exchange");
        QTest::newRow("image read") << 0;
        QTest::newRow("chunked write") << 1;
        QTest::newRow("model code") << 2;
    }
    void cancelEndsWaits()
    {
        QFETCH(int, exchange);
        // At this scale the waits left alone would last seconds: 2 x 2 x 500 ms for an image
        // read, 1000 ms for an echo or the model code, each doubled.
        Clock::setScale(2.0);
        const quint32 id = plugReceiver();
        SimDevice *device = sim->device(id);
        auto record = open(*sim, id, 2, LinkWirelessOnline);
        KeyboardLink link(record);
        std::atomic<bool> cancel{false};
        link.setCancelCheck([&cancel] { return cancel.load(); });
        device->setReplyDelayMs(60000);
        device->setNoEcho(-1);
        std::thread remover([&cancel] {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            cancel = true;
        });
        QElapsedTimer timer;
        timer.start();
        if (exchange == 0) {
            QVERIFY(link.readConfigBlock() != TransferDone);
        } else if (exchange == 1) {
            uchar image[136] = {};
            QVERIFY(!link.writeChunked(image, 136, CMD_RX_WRITE_CONFIG));
        } else {
            QCOMPARE(link.taskReadModelCode(), QString());
        }
        const qint64 took = timer.elapsed();
        remover.join();
        Clock::setScale(0);
        QVERIFY2(took < 1500, qPrintable(QStringLiteral("%1 ms").arg(took)));
        // Being removed is no sign of a sleeping keyboard.
        QCOMPARE(int(record->link.load()), int(LinkWirelessOnline));
        QCOMPARE(sent(device, SimReport::Output).size(), 1);
    }

    // One node delivers the reports of every collection of the receiver's interface: the record
    // reads each whole, drops those of other report ids (a 7-byte report of id 0x10 shaped like a
    // link-down event, a 32-byte one) and counts them, and hands on only its own.
    void recordReadsOnlyItsReports()
    {
        SimDeviceSetup setup = SimDeviceSetup::kbdReceiver(product());
        setup.foreignInput = {QByteArray::fromHex("100a0000000200"), QByteArray(32, '\x20')};
        const quint32 id = sim->plug(setup);
        SimDevice *device = sim->device(id);
        auto record = open(*sim, id, 2, LinkWirelessOnline);
        QCOMPARE(int(record->longestInputLength), 32);
        uchar buffer[20];
        int linkResult = 5;
        device->sendBattery(30);
        device->sendDpi(2);
        QCOMPARE(record->readTimed(buffer, 20, 100, &linkResult), 20);
        QCOMPARE(linkResult, 0);
        QCOMPARE(bytes(buffer, 20), device->eventReport(5, 30));
        QCOMPARE(record->readTimed(buffer, 20, 100, &linkResult), 20);
        QCOMPARE(bytes(buffer, 20), device->eventReport(3, 2));
        QCOMPARE(record->readTimed(buffer, 20, 0, &linkResult), 0);
        QCOMPARE(int(record->foreignReports.load()), 2);

        KeyboardLink link(record);
        QCOMPARE(link.readBaseColorMap(), int(TransferDone));
        QCOMPARE(cachedBase(record.get()).mid(8, 490), device->base().left(490));
        QCOMPARE(int(record->link.load()), int(LinkWirelessOnline));
        QVERIFY(record->foreignReports.load() > 2);
        QCOMPARE(device->errors().total(), 0); // none was cut by a short read either
    }

    // Feature sizes past the work area move nothing.
    void featureSizes()
    {
        const quint32 id = plugCable();
        auto record = open(*sim, id, 2, LinkWired);
        KeyboardLink link(record);
        std::vector<uchar> big(2053, 0);
        QVERIFY(!link.writeFeature(big.data(), 2053));
        QVERIFY(!link.readFeature(big.data(), 2053));
        QVERIFY(sim->device(id)->received().isEmpty());
        uchar report[520] = {0x00, 0x84, 0, 0, 1, 0, 0x80, 0};
        QVERIFY(link.writeFeature(report, 520));
        QCOMPARE(report[0], uchar(0x06)); // the work buffer's report id comes back
    }
};

VORTAN_TEST_MAIN(tst_KeyboardLink)
#include "tst_keyboardlink.moc"
