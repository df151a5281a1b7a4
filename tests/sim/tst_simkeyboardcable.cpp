/*
 * Drives a simulated cable keyboard through a Rig using 520-byte feature reports under report id
 * 0x06. The tests check that read requests are answered with the table's header and image, and
 * that image, key-map, macro and music writes land in the device's state. They also check that
 * malformed reports, injected faults and early fetches are tallied in SimErrors and its log. Each
 * test plugs a fresh device, so counters start at zero. The only state shared between tests is the
 * Clock scale, set once for the whole class.
 */
#include "SimTestHelpers.h"
#include "platform/Clock.h"
#include "TestSupport.h"

#include <QtTest/QtTest>

using namespace SimTest;

// The keyboard on the cable: 520-byte feature reports, report id 0x06, no checksum.
class TstSimKeyboardCable : public QObject
{
    Q_OBJECT

private slots:
    // initTestCase runs once for the class, not before each test, so repliesNeedTheirPause must
    // set the scale back to 0 itself.
    void initTestCase() { Clock::setScale(0); }

    void readRepliesCarryTheTableHeaders_data();
    void readRepliesCarryTheTableHeaders();
    void serialReplyIsTheRequestWithTheCode();
    void imageWritesAreStored();
    void imageWritesWithWrongHeadersAreRefused_data();
    void imageWritesWithWrongHeadersAreRefused();
    void configWriteWithDiyTailIsNotedNotCounted();
    void keyMapLayerIsStoredAndChecked();
    void macroStreams_data();
    void macroStreams();
    void musicFrame();
    void protocolErrorsAreCounted_data();
    void protocolErrorsAreCounted();
    void faults();
    void fetchWithoutRequest();
    void repliesNeedTheirPause_data();
    void repliesNeedTheirPause();
};

void TstSimKeyboardCable::readRepliesCarryTheTableHeaders_data()
{
    QTest::addColumn<QByteArray>("request");
    QTest::addColumn<QByteArray>("header");
    QTest::addColumn<int>("dataBytes");
    // Request and expected header are the same eight bytes. dataBytes selects which stored image
    // the reply must carry after them.
    QTest::newRow("config") << hex("0684000001008000") << hex("0684000001008000") << 128;
    QTest::newRow("diy") << hex("0686000001008001") << hex("0686000001008001") << 384;
    QTest::newRow("base") << hex("068a000001000002") << hex("068a000001000002") << 512;
}

// The host resends cached headers, so a reply header with another length would corrupt every
// later write: the replies must carry exactly these headers and the device's data after them.
void TstSimKeyboardCable::readRepliesCarryTheTableHeaders()
{
    QFETCH(QByteArray, request);
    QFETCH(QByteArray, header);
    QFETCH(int, dataBytes);
    Rig rig(SimDeviceSetup::kbdCable(keyboardProduct()));
    QCOMPARE(rig.send(report520(request)), 520);
    const QByteArray reply = rig.get(0x06);
    QCOMPARE(reply.size(), 520);
    QCOMPARE(reply.left(8), header);
    QByteArray expected;
    if (dataBytes == 128)
        expected = rig.dev->config() + rig.dev->configExtra(); // 136-149 follow as returned
    else if (dataBytes == 384)
        expected = rig.dev->diy();
    else
        expected = rig.dev->base();
    QCOMPARE(reply.mid(8, expected.size()), expected);
    // Everything after the image must be zero. For diy that is 520 - 8 - 384 = 128 bytes; for
    // base, 520 - 8 - 512 leaves none.
    QVERIFY(reply.mid(8 + expected.size()).count('\0') == reply.size() - 8 - expected.size());
    // The reply stays until the next send.
    QCOMPARE(rig.get(0x06), reply);
    QCOMPARE(rig.dev->errors().total(), 0);
}

void TstSimKeyboardCable::serialReplyIsTheRequestWithTheCode()
{
    Rig rig(SimDeviceSetup::kbdCable(keyboardProduct()));
    // Byte 2 is 01 here. The row "serial without sub-command" shows that the same request with 00
    // there is an unknown command.
    const QByteArray request = report520(hex("0682010001000600"));
    rig.send(request);
    const QByteArray reply = rig.get(0x06);
    // The reply echoes the request header and puts the six bytes of Productpassword, read as hex,
    // at bytes 8-13.
    QCOMPARE(reply.left(8), request.left(8));
    QCOMPARE(reply.mid(8, 6), hex("a1b2c3d4e5f6"));
    // setWrongModelCode changes the code in the reply without counting a protocol error.
    rig.dev->setWrongModelCode(true);
    rig.send(request);
    QVERIFY(rig.get(0x06).mid(8, 6) != hex("a1b2c3d4e5f6"));
    QCOMPARE(rig.dev->errors().total(), 0);
}

void TstSimKeyboardCable::imageWritesAreStored()
{
    Rig rig(SimDeviceSetup::kbdCable(keyboardProduct()));
    // This write header differs from the config read request only in byte 1. Bytes 8-135 hold the
    // values 8 to 135, so a store shifted by even one byte would show.
    QByteArray config = report520(hex("0604000001008000"));
    for (int i = 8; i < 136; ++i)
        config[i] = char(i);
    QCOMPARE(rig.send(config), 520);
    QCOMPARE(rig.dev->config(), config.mid(8, 128));

    QByteArray diy = report520(hex("0606000001008001"));
    diy.replace(8, 384, QByteArray(384, '\x42'));
    rig.send(diy);
    QCOMPARE(rig.dev->diy(), QByteArray(384, '\x42'));

    QByteArray base = report520(hex("060a000001000002"));
    base.replace(8, 504, QByteArray(504, '\x17'));
    // The base image ends with the trailer 00 00 5a a5 at report bytes 512-515. The row "base
    // without trailer" shows that a base write without it is refused.
    base.replace(512, 4, hex("00005aa5"));
    rig.send(base);
    QCOMPARE(rig.dev->base(), base.mid(8, 512));

    QCOMPARE(rig.dev->errors().total(), 0);
}

// An image write whose header bytes 2-7 (the length field included) are not its table's is
// refused and counted: the keyboard would not take it, and a cache that was never read carries
// zeros there.
void TstSimKeyboardCable::imageWritesWithWrongHeadersAreRefused_data()
{
    QTest::addColumn<QByteArray>("head");
    QTest::newRow("config zero header") << hex("0604000000000000");
    QTest::newRow("config length 0x0180") << hex("0604000001008001");
    QTest::newRow("diy length 0x0080") << hex("0606000001008000");
    QTest::newRow("diy byte 4 = 0") << hex("0606000000008001");
    QTest::newRow("base byte 2 = 1") << hex("060a010001000002");
    // This is the same header as the good base write, but the test fills only bytes 8-407, so the
    // trailer is missing.
    QTest::newRow("base without trailer") << hex("060a000001000002");
}

void TstSimKeyboardCable::imageWritesWithWrongHeadersAreRefused()
{
    QFETCH(QByteArray, head);
    Rig rig(SimDeviceSetup::kbdCable(keyboardProduct()));
    const QByteArray config = rig.dev->config(), diy = rig.dev->diy(), base = rig.dev->base();
    QByteArray r = report520(head);
    // Bytes 8-407 become 0x55, so a write wrongly accepted into any table would change that stored
    // image.
    r.replace(8, 400, QByteArray(400, '\x55'));
    // The send itself returns 520. The refusal shows only in the counters and in the unchanged
    // images.
    QCOMPARE(rig.send(r), 520);
    QCOMPARE(rig.dev->errors().badHeader, 1);
    QCOMPARE(rig.dev->errors().total(), 1);
    QCOMPARE(rig.dev->config(), config);
    QCOMPARE(rig.dev->diy(), diy);
    QCOMPARE(rig.dev->base(), base);
}

void TstSimKeyboardCable::configWriteWithDiyTailIsNotedNotCounted()
{
    Rig rig(SimDeviceSetup::kbdCable(keyboardProduct()));
    QByteArray config = report520(hex("0604000001008000"));
    // Bytes 150-519 are filled, well past the 128-byte config. Such a write is tallied in
    // configTailWrites instead of as an error.
    config.replace(150, 370, QByteArray(370, '\x33'));
    rig.send(config);
    QCOMPARE(rig.dev->configTailWrites(), 1);
    QCOMPARE(rig.dev->errors().total(), 0);
    // A device built from a default setup supplies the initial DIY map to compare against.
    QCOMPARE(rig.dev->diy(), SimDevice::create(SimDeviceSetup(), 1, QString())->diy()); // the DIY map is untouched
}

void TstSimKeyboardCable::keyMapLayerIsStoredAndChecked()
{
    Rig rig(SimDeviceSetup::kbdCable(keyboardProduct()));
    // Byte 2 selects layer 2, checked through keyMap(2). The report ends with 00 00 5a a5 at bytes
    // 516-519.
    QByteArray layer = report520(hex("060302000100f801"));
    layer.replace(8, 4, hex("00000029"));
    layer.replace(516, 4, hex("00005aa5"));
    rig.send(layer);
    QCOMPARE(rig.dev->keyMap(2).left(4), hex("00000029"));
    QCOMPARE(rig.dev->keyMapWrites(2), 1);
    QCOMPARE(rig.dev->errors().total(), 0);

    // With the trailer cleared, the same layer write is counted as a bad header.
    layer.replace(516, 4, hex("00000000"));
    rig.send(layer);
    QCOMPARE(rig.dev->errors().badHeader, 1);
}

void TstSimKeyboardCable::macroStreams_data()
{
    QTest::addColumn<int>("payloadBytes");
    QTest::addColumn<int>("chunks");
    // Chunks hold 512 bytes each: 513 = 512 + 1 needs two, and 4607 = 8 × 512 + 511 needs nine.
    QTest::newRow("one report") << 20 << 1;
    QTest::newRow("exactly 512") << 512 << 1;
    QTest::newRow("513 in two") << 513 << 2;
    QTest::newRow("4096 in eight") << 4096 << 8;
    QTest::newRow("4607 in nine") << 4607 << 9;
}

// A stream with one macro: offset table (offset 4, size) and the macro bytes.
static QByteArray macroPayload(int total)
{
    // total includes the four table bytes. For total 20, byte 0 is 4 and bytes 2-3 hold 16, low
    // byte first.
    QByteArray p(total, '\0');
    const int size = total - 4;
    p[0] = char(4);
    p[2] = char(size & 0xFF);
    p[3] = char(size >> 8);
    for (int i = 4; i < total; ++i)
        p[i] = char(0x10 + i % 200);
    return p;
}

void TstSimKeyboardCable::macroStreams()
{
    QFETCH(int, payloadBytes);
    QFETCH(int, chunks);
    Rig rig(SimDeviceSetup::kbdCable(keyboardProduct()));
    const QByteArray payload = macroPayload(payloadBytes);
    // A single report carries the payload length in bytes 6-7, low byte first. Chunked reports
    // carry the chunk count in byte 4 and the chunk index in byte 5.
    if (chunks == 1) {
        QByteArray r = report520(hex("0605000001000000"));
        r[6] = char(payloadBytes & 0xFF);
        r[7] = char(payloadBytes >> 8);
        r.replace(8, payloadBytes, payload);
        rig.send(r);
    } else {
        for (int i = 0; i < chunks; ++i) {
            QByteArray r = report520(hex("0605000000000002"));
            r[4] = char(chunks);
            r[5] = char(i);
            // The last chunk can be shorter: for 4607 bytes, chunk 8 holds 511.
            const QByteArray part = payload.mid(512 * i, 512);
            r.replace(8, part.size(), part);
            rig.send(r);
        }
    }
    // However many chunks it came in, one complete stream counts as one macro write.
    QCOMPARE(rig.dev->macroWrites(), 1);
    QCOMPARE(rig.dev->macroChunkCount(), chunks);
    QCOMPARE(rig.dev->macroPayload(), payload);
    QCOMPARE(rig.dev->errors().total(), 0);
}

void TstSimKeyboardCable::musicFrame()
{
    Rig rig(SimDeviceSetup::kbdCable(keyboardProduct()));
    // The row "music frame length" shows this command with zeros in bytes 6-7 is counted as
    // wrongLengthField, which this frame avoids.
    QByteArray frame = report520(hex("0608aabb01cc7a01"));
    frame.replace(8, 3, hex("ff8000"));
    rig.send(frame);
    QCOMPARE(rig.dev->musicFrameCount(), 1);
    QCOMPARE(rig.dev->lastMusicFrame().left(3), hex("ff8000"));
    QCOMPARE(rig.dev->errors().total(), 0);
}

void TstSimKeyboardCable::protocolErrorsAreCounted_data()
{
    QTest::addColumn<QByteArray>("report");
    QTest::addColumn<QString>("counter");
    QTest::addColumn<int>("result");
    // Rows with a wrong report id or a short report fail the send with -1. The rest are taken,
    // returning 520, and only counted.
    QTest::newRow("wrong report id") << report520(hex("1384000001008000")) << "wrongReportId" << -1;
    QTest::newRow("short report") << hex("0684000001008000") << "wrongLength" << -1;
    QTest::newRow("unknown command") << report520(hex("0677000001000000")) << "unknownCommand" << 520;
    QTest::newRow("read with wrong length") << report520(hex("0684000001000000")) << "wrongLengthField" << 520;
    QTest::newRow("serial without sub-command") << report520(hex("0682000001000600")) << "unknownCommand" << 520;
    QTest::newRow("music frame length") << report520(hex("0608000001000000")) << "wrongLengthField" << 520;
    // Byte 4 set to 0x0a asks for ten chunks, which is counted, while the nine chunks in
    // macroStreams are accepted.
    QTest::newRow("ten macro chunks") << report520(hex("0605000000000002")).replace(4, 1, hex("0a")) << "wrongLengthField" << 520;
    // A chunk with index 1 arriving as the first of its stream counts as a gap.
    QTest::newRow("macro chunk 1 first") << report520(hex("0605000002010002")) << "chunkGap" << 520;
}

void TstSimKeyboardCable::protocolErrorsAreCounted()
{
    QFETCH(QByteArray, report);
    QFETCH(QString, counter);
    QFETCH(int, result);
    Rig rig(SimDeviceSetup::kbdCable(keyboardProduct()));
    QCOMPARE(rig.send(report), result);
    const SimErrors e = rig.dev->errors();
    // Each row's counter name maps to its field, so one check covers every row.
    const QMap<QString, int> counts {
        { "wrongReportId", e.wrongReportId }, { "wrongLength", e.wrongLength },
        { "unknownCommand", e.unknownCommand }, { "wrongLengthField", e.wrongLengthField },
        { "chunkGap", e.chunkGap } };
    QVERIFY2(counts.value(counter) >= 1, qPrintable(rig.dev->errorLog().join('\n')));
    // The total equals the named counter, so no other counter moved. The error log holds one line
    // per counted error.
    QCOMPARE(e.total(), counts.value(counter));
    QCOMPARE(rig.dev->errorLog().size(), e.total());
}

void TstSimKeyboardCable::faults()
{
    Rig rig(SimDeviceSetup::kbdCable(keyboardProduct()));
    const QByteArray read = report520(hex("0684000001008000"));

    rig.dev->failSetFeature(1);
    QCOMPARE(rig.send(read), -1);
    QCOMPARE(rig.send(read), 520); // only once

    rig.dev->failGetFeature(1);
    // An armed get fault makes the next fetch return nothing. The following fetch gets the full
    // reply again.
    QVERIFY(rig.get(0x06).isEmpty());
    QCOMPARE(rig.get(0x06).size(), 520);

    // setShortReply(100) cuts only the next fetch to 100 bytes; the one after it is full length
    // again.
    rig.dev->setShortReply(100);
    QCOMPARE(rig.get(0x06).size(), 100);
    QCOMPARE(rig.get(0x06).size(), 520);

    rig.dev->setFailOpen(true);
    QVERIFY(!rig.sim.open(rig.dev->path()));
    // An injected open failure is not a protocol error.
    QCOMPARE(rig.dev->errors().total(), 0);
}

void TstSimKeyboardCable::fetchWithoutRequest()
{
    Rig rig(SimDeviceSetup::kbdCable(keyboardProduct()));
    QVERIFY(rig.get(0x06).isEmpty()); // nothing ever sent
    const QByteArray write = report520(hex("0606000001008001"));
    rig.send(write);
    // The keyboard answers nothing to a write; only the lenient mode answers with what it was
    // last sent, as a simple device would.
    QVERIFY(rig.get(0x06).isEmpty());
    rig.dev->setStrictReplies(false);
    // In lenient mode the fetch returns the write exactly, header included.
    QCOMPARE(rig.get(0x06), write);
    QCOMPARE(rig.dev->errors().total(), 0);
}

// A reply fetched before the pause the keyboard needs (20 ms for an image, 10 ms for the serial,
// on the hub's clock) is the host's fault.
void TstSimKeyboardCable::repliesNeedTheirPause_data()
{
    QTest::addColumn<QByteArray>("request");
    QTest::addColumn<int>("pauseMs");
    QTest::newRow("config") << hex("0684000001008000") << 20;
    QTest::newRow("diy") << hex("0686000001008001") << 20;
    QTest::newRow("base") << hex("068a000001000002") << 20;
    QTest::newRow("serial") << hex("0682010001000600") << 10;
}

void TstSimKeyboardCable::repliesNeedTheirPause()
{
    QFETCH(QByteArray, request);
    QFETCH(int, pauseMs);
    // A non-zero scale is set so that the pause matters. The fetch straight after the send is
    // counted as too soon.
    Clock::setScale(0.2);
    Rig rig(SimDeviceSetup::kbdCable(keyboardProduct()));
    rig.send(report520(request));
    QCOMPARE(rig.get(0x06).size(), 520); // answered, but counted
    QCOMPARE(rig.dev->errors().tooSoon, 1);
    QCOMPARE(rig.get(0x06).size(), 520); // the reply stays; counted once
    rig.send(report520(request));
    // Clock::sleep waits out the pause on the same clock, so this fetch is not counted and the
    // total stays at the single earlier error.
    Clock::sleep(pauseMs);
    QCOMPARE(rig.get(0x06).size(), 520);
    QCOMPARE(rig.dev->errors().total(), 1);
    // The scale is restored here because initTestCase set 0 only once for the whole class.
    Clock::setScale(0);
}

VORTAN_TEST_MAIN(TstSimKeyboardCable)
#include "tst_simkeyboardcable.moc"
