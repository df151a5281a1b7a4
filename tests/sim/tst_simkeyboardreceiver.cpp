/*
 * Drives a simulated 2.4 GHz keyboard receiver through a Rig. Each test builds a fresh device with
 * SimDeviceSetup::kbdReceiver, writes 20-byte packets built by packet(), then checks the reports
 * that come back through read/readAll and the device's counters in errors(). In a reply or chunk,
 * packet's arguments fill bytes 0-4 as report id, command, chunk count, chunk index and length,
 * followed by the data. The tests cover link and code replies, chunked reads and writes, refused
 * chunks and requests, chunk pacing, injected faults and reply delays. Most tests end by checking
 * errors().total(), so that one bad packet cannot pass unnoticed.
 */
#include "SimTestHelpers.h"
#include "platform/Clock.h"
#include "TestSupport.h"

#include <QElapsedTimer>
#include <QtTest/QtTest>

using namespace SimTest;

// The keyboard behind the 2.4 GHz receiver: 20-byte output and input reports, report id 0x13,
// checksum of bytes 0-18 in byte 19.
class TstSimKeyboardReceiver : public QObject
{
    Q_OBJECT

private slots:
    // QtTest calls init before every test function, so the clock scales of 1.0 and 0.02 that some
    // tests set do not carry into the next test.
    void init() { Clock::setScale(0); }

    void linkQueryAnswersAlsoWhenAsleep();
    void codeReply();
    // QtTest pairs each *_data slot with the slot of the same name and runs that slot once per
    // row, reading the row through QFETCH.
    void readReplies_data();
    void readReplies();
    void chunkedWrites_data();
    void chunkedWrites();
    void keyMapAndMacroWrites();
    void resendAndRestart();
    void chunkErrors_data();
    void chunkErrors();
    void chunksNeedTheirPause_data();
    void chunksNeedTheirPause();
    void badChecksumIsDroppedNotEchoed();
    void asleepKeyboardAnswersNothing();
    void events();
    void readFaults();
    void echoFaults();
    void replyDelayFollowsTheClock();
    void refusedRequests_data();
    void refusedRequests();
    void requestAfterTheReplyIsRead();
};

void TstSimKeyboardReceiver::linkQueryAnswersAlsoWhenAsleep()
{
    // The second setup argument chooses whether the keyboard starts awake;
    // asleepKeyboardAnswersNothing passes false.
    Rig rig(SimDeviceSetup::kbdReceiver(keyboardProduct(), true));
    QCOMPARE(rig.write(packet(0x13, 0x07, 0x01)), 20);
    QCOMPARE(rig.read(), packet(0x13, 0x07, 0x01, 0x00, 0x01, hex("01")));
    // The keyboard is now asleep, but the link query is still answered: the same one-byte payload
    // reads 00 instead of 01, and no error is counted.
    rig.dev->setOnline(false, false);
    rig.write(packet(0x13, 0x07, 0x01));
    QCOMPARE(rig.read(), packet(0x13, 0x07, 0x01, 0x00, 0x01, hex("00")));
    QCOMPARE(rig.dev->errors().total(), 0);
}

void TstSimKeyboardReceiver::codeReply()
{
    SimDeviceSetup setup = SimDeviceSetup::kbdReceiver(keyboardProduct(), true);
    // codeExtra becomes the seventh code byte, after the six fixed bytes a1..f6.
    setup.codeExtra = 0x7e;
    Rig rig(setup);
    rig.write(packet(0x13, 0x05, 0x01));
    QCOMPARE(rig.read(), packet(0x13, 0x05, 0x01, 0x00, 0x07, hex("a1b2c3d4e5f67e")));
    // Only the next code reply is zeroed; the third request below gets the real code again.
    rig.dev->setZeroCodeReplies(1);
    rig.write(packet(0x13, 0x05, 0x01));
    QCOMPARE(rig.read(), packet(0x13, 0x05, 0x01, 0x00, 0x07, QByteArray(7, '\0')));
    rig.write(packet(0x13, 0x05, 0x01));
    QCOMPARE(rig.read().mid(5, 6), hex("a1b2c3d4e5f6"));
    QCOMPARE(rig.dev->errors().total(), 0);
}

void TstSimKeyboardReceiver::readReplies_data()
{
    QTest::addColumn<int>("command");
    QTest::addColumn<int>("chunks");
    QTest::addColumn<int>("lastLength");
    // Chunk arithmetic: config is 9 × 14 + 2 = 128 bytes, diy is 26 × 14 + 14 = 378 and base is 34
    // × 14 + 14 = 490.
    QTest::newRow("config 10") << 0x44 << 10 << 2;
    QTest::newRow("diy 27") << 0x42 << 27 << 14;
    QTest::newRow("base 35") << 0x49 << 35 << 14;
}

void TstSimKeyboardReceiver::readReplies()
{
    QFETCH(int, command);
    QFETCH(int, chunks);
    QFETCH(int, lastLength);
    Rig rig(SimDeviceSetup::kbdReceiver(keyboardProduct(), true));
    rig.write(packet(0x13, uchar(command), 0x01));
    const QVector<QByteArray> replies = rig.readAll();
    // readAll drains the queue, so an extra report or an echoed request would show up as a wrong
    // count here.
    QCOMPARE(replies.size(), chunks); // no echo of the request, no surplus
    const QByteArray source = command == 0x44 ? rig.dev->config() : command == 0x42 ? rig.dev->diy() : rig.dev->base();
    for (int k = 0; k < chunks; ++k) {
        // Each chunk k carries bytes 14k onward, and only the last chunk is short; for config,
        // chunk 9 carries bytes 126-127.
        const int n = k == chunks - 1 ? lastLength : 14;
        QCOMPARE(replies.at(k), packet(0x13, uchar(command), uchar(chunks), uchar(k), uchar(n), source.mid(14 * k, n)));
    }
    QCOMPARE(rig.dev->errors().total(), 0);
}

void TstSimKeyboardReceiver::chunkedWrites_data()
{
    QTest::addColumn<int>("command");
    QTest::addColumn<int>("dataBytes");
    QTest::newRow("config 10 chunks") << 0x04 << 128;
    QTest::newRow("diy 28 chunks") << 0x02 << 384;
    QTest::newRow("base 37 chunks") << 0x09 << 512;
}

// Sends `data` as a chunked write and returns the echoes.
static QVector<QByteArray> sendChunks(Rig &rig, uchar cmd, const QByteArray &data, int layer = -1)
{
    // Ceiling division by 14: 128 bytes give 10 chunks, 384 give 28 and 512 give 37 (the last
    // carrying 8 bytes).
    const int count = (data.size() + 13) / 14;
    QVector<QByteArray> echoes;
    for (int i = 0; i < count; ++i) {
        const QByteArray part = data.mid(14 * i, 14);
        // With a layer, byte 4 carries the layer in its high nibble and the length in its low one:
        // layer 1 with 14 bytes gives 0x1e.
        const uchar b4 = uchar(layer >= 0 ? layer * 16 + part.size() : part.size());
        rig.write(packet(0x13, cmd, uchar(count), uchar(i), b4, part));
        // One read per write pairs each echo with its chunk. It relies on nothing being left in
        // the queue beforehand.
        echoes.append(rig.read());
    }
    return echoes;
}

void TstSimKeyboardReceiver::chunkedWrites()
{
    QFETCH(int, command);
    QFETCH(int, dataBytes);
    Rig rig(SimDeviceSetup::kbdReceiver(keyboardProduct(), true));
    QByteArray data(dataBytes, '\0');
    // The value i * 3 + 1 wraps modulo 256 through char, so every chunk gets distinct, non-zero
    // content.
    for (int i = 0; i < dataBytes; ++i)
        data[i] = char(i * 3 + 1);
    // Bytes 504-511 are all of chunk 36, the short last chunk of the base transfer.
    if (command == 0x09)
        data.replace(504, 8, hex("00005aa500000000"));
    const QVector<QByteArray> echoes = sendChunks(rig, uchar(command), data);
    const QVector<SimReport> sent = rig.dev->received();
    // The echo must match, byte for byte, the report the device logged as received, not merely the
    // data that was meant to be sent.
    QCOMPARE(echoes.size(), sent.size());
    for (int i = 0; i < sent.size(); ++i)
        QCOMPARE(echoes.at(i), sent.at(i).bytes); // byte for byte
    const QByteArray stored = command == 0x04 ? rig.dev->config() : command == 0x02 ? rig.dev->diy() : rig.dev->base();
    QCOMPARE(stored, data);
    QCOMPARE(rig.dev->errors().total(), 0);
}

void TstSimKeyboardReceiver::keyMapAndMacroWrites()
{
    Rig rig(SimDeviceSetup::kbdReceiver(keyboardProduct(), true));
    QByteArray layer(512, '\0');
    // The 512-byte layer goes out as 37 chunks with layer 1 in byte 4; only its first and last
    // four bytes are non-zero.
    layer.replace(0, 4, hex("00000029"));
    layer.replace(508, 4, hex("00005aa5"));
    sendChunks(rig, 0x01, layer, 1);
    QCOMPARE(rig.dev->keyMap(1), layer);
    // 37 chunks still count as one completed key-map write for the layer.
    QCOMPARE(rig.dev->keyMapWrites(1), 1);

    // Two macros of 10 and 18 bytes: table (8, 10), (18, 18); payload 36 bytes, 3 chunks.
    QByteArray payload = hex("08000a0012001200");
    payload += QByteArray(10, '\x01') + QByteArray(18, '\x02');
    sendChunks(rig, 0x03, payload);
    QCOMPARE(rig.dev->macroPayload(), payload);
    QCOMPARE(rig.dev->macroChunkCount(), 3);
    QCOMPARE(rig.dev->errors().total(), 0);
}

// The host resends an unechoed chunk; a transfer that starts again drops the unfinished one.
void TstSimKeyboardReceiver::resendAndRestart()
{
    Rig rig(SimDeviceSetup::kbdReceiver(keyboardProduct(), true));
    QByteArray data(128, '\x09');
    // Neither the repeated chunk 1 nor the restart at chunk 0 counts as an error. The echoes these
    // writes leave queued are not checked, because sendChunks reads them in turn and only config()
    // is compared.
    rig.write(packet(0x13, 0x04, 10, 0, 14, data.mid(0, 14)));
    rig.write(packet(0x13, 0x04, 10, 1, 14, data.mid(14, 14)));
    rig.write(packet(0x13, 0x04, 10, 1, 14, data.mid(14, 14))); // resent
    rig.write(packet(0x13, 0x04, 10, 0, 14, data.mid(0, 14)));  // starts again
    sendChunks(rig, 0x04, data);
    QCOMPARE(rig.dev->config(), data);
    QCOMPARE(rig.dev->errors().total(), 0);
}

void TstSimKeyboardReceiver::chunkErrors_data()
{
    QTest::addColumn<QVector<QByteArray>>("packets");
    QTest::addColumn<QString>("counter");
    QTest::addColumn<int>("echoes"); // a refused chunk is never echoed
    const QByteArray d14(14, '\x05');
    // Chunk 0 is taken and echoed; chunk 2 skips index 1 and is refused.
    QTest::newRow("gap") << QVector<QByteArray> { packet(0x13, 0x04, 10, 0, 14, d14), packet(0x13, 0x04, 10, 2, 14, d14) } << "chunkGap" << 1;
    // A diy transfer that begins at chunk 3 of 28 has no start to attach to.
    QTest::newRow("no start") << QVector<QByteArray> { packet(0x13, 0x02, 28, 3, 14, d14) } << "chunkGap" << 0;
    // The second chunk announces 11 chunks while the transfer began with 10.
    QTest::newRow("count changes") << QVector<QByteArray> { packet(0x13, 0x04, 10, 0, 14, d14), packet(0x13, 0x04, 11, 1, 14, d14) } << "chunkGap" << 1;
    // Chunk 0 of 10 claims 13 bytes; only a last chunk may hold fewer than 14.
    QTest::newRow("short middle chunk") << QVector<QByteArray> { packet(0x13, 0x04, 10, 0, 13, d14) } << "wrongLengthField" << 0;
    QTest::newRow("length over 14") << QVector<QByteArray> { packet(0x13, 0x04, 1, 0, 15, d14) } << "wrongLengthField" << 0;
    // Both chunk lengths are valid on their own, but 14 + 2 = 16 bytes is not a config transfer,
    // so only the closing chunk is refused.
    QTest::newRow("config in 2 chunks") << QVector<QByteArray> { packet(0x13, 0x04, 2, 0, 14, d14), packet(0x13, 0x04, 2, 1, 2, d14) } << "wrongLengthField" << 1;
    // The table's two words, 4 and 5, call for more bytes than the six this single chunk holds.
    QTest::newRow("macro stream shorter than its table") << QVector<QByteArray> { packet(0x13, 0x03, 1, 0, 6, hex("040005000102")) } << "wrongLengthField" << 0;
    QTest::newRow("unknown command") << QVector<QByteArray> { packet(0x13, 0x66, 0x01) } << "unknownCommand" << 0;
    // A read request needs 0x01 in byte 2; with 0x00 the command is treated as unknown.
    QTest::newRow("request without 01") << QVector<QByteArray> { packet(0x13, 0x44, 0x00) } << "unknownCommand" << 0;
    QTest::newRow("wrong report id") << QVector<QByteArray> { packet(0x06, 0x07, 0x01) } << "wrongReportId" << 0;
    // A 19-byte packet is one byte short of a report, so it is counted as the wrong length rather
    // than checked further.
    QTest::newRow("wrong length") << QVector<QByteArray> { packet(0x13, 0x07, 0x01).left(19) } << "wrongLength" << 0;
}

void TstSimKeyboardReceiver::chunkErrors()
{
    QFETCH(QVector<QByteArray>, packets);
    QFETCH(QString, counter);
    QFETCH(int, echoes);
    Rig rig(SimDeviceSetup::kbdReceiver(keyboardProduct(), true));
    for (const QByteArray &p : packets)
        rig.write(p);
    QCOMPARE(rig.readAll().size(), echoes);
    const SimErrors e = rig.dev->errors();
    // The map turns the row's counter name into a field; total() == 1 then proves that no other
    // counter moved.
    const QMap<QString, int> counts { { "chunkGap", e.chunkGap }, { "wrongLengthField", e.wrongLengthField },
                                      { "unknownCommand", e.unknownCommand }, { "wrongReportId", e.wrongReportId },
                                      { "wrongLength", e.wrongLength } };
    QCOMPARE(counts.value(counter), 1);
    QCOMPARE(e.total(), 1);
}

// The host keeps its pause before each chunk (30 ms, 100 ms for macros, on the hub's clock): a
// chunk that follows the one before sooner is counted.
void TstSimKeyboardReceiver::chunksNeedTheirPause_data()
{
    QTest::addColumn<int>("command");
    QTest::addColumn<int>("pauseMs");
    QTest::newRow("configuration") << 0x04 << 30;
    QTest::newRow("macros") << 0x03 << 100;
}

// Chunk 0 starts the transfer, chunk 1 follows with no wait and is counted as tooSoon, then chunk
// 2 comes after a full pause and is not counted.
void TstSimKeyboardReceiver::chunksNeedTheirPause()
{
    QFETCH(int, command);
    QFETCH(int, pauseMs);
    // At the real pace: "at once" must stay well inside the pause on a loaded machine (a tenth of
    // it, 3 ms, was overrun now and then while the suite ran in parallel).
    Clock::setScale(1.0);
    Rig rig(SimDeviceSetup::kbdReceiver(keyboardProduct(), true));
    const QByteArray d14(14, '\x05');
    rig.write(packet(0x13, uchar(command), 10, 0, 14, d14));
    rig.write(packet(0x13, uchar(command), 10, 1, 14, d14)); // at once
    QCOMPARE(rig.dev->errors().tooSoon, 1);
    // At scale 1.0 this waits the whole pause in real time, so chunk 2 is in time and the total
    // stays at 1.
    Clock::sleep(pauseMs);
    rig.write(packet(0x13, uchar(command), 10, 2, 14, d14));
    QCOMPARE(rig.dev->errors().total(), 1);
    QCOMPARE(rig.readAll().size(), 3); // counted, still taken
}

void TstSimKeyboardReceiver::badChecksumIsDroppedNotEchoed()
{
    Rig rig(SimDeviceSetup::kbdReceiver(keyboardProduct(), true));
    QByteArray p = packet(0x13, 0x04, 10, 0, 14, QByteArray(14, '\x01'));
    // Raising the checksum byte by one breaks it; write still reports all 20 bytes as accepted.
    p[19] = char(uchar(p.at(19)) + 1);
    QCOMPARE(rig.write(p), 20);
    QVERIFY(rig.read().isEmpty());
    QCOMPARE(rig.dev->errors().badChecksum, 1);
}

void TstSimKeyboardReceiver::asleepKeyboardAnswersNothing()
{
    // The keyboard is asleep from the start: a read, a code request and a config chunk all go
    // unanswered.
    Rig rig(SimDeviceSetup::kbdReceiver(keyboardProduct(), false));
    const QByteArray config = rig.dev->config();
    rig.write(packet(0x13, 0x44, 0x01));
    rig.write(packet(0x13, 0x05, 0x01));
    rig.write(packet(0x13, 0x04, 10, 0, 14, QByteArray(14, '\x01')));
    // Nothing is queued, config is unchanged and no error is counted, so silence from a sleeping
    // keyboard is not a fault.
    QCOMPARE(rig.dev->pendingInput(), 0);
    QCOMPARE(rig.dev->config(), config);
    QCOMPARE(rig.dev->errors().total(), 0);
}

void TstSimKeyboardReceiver::events()
{
    Rig rig(SimDeviceSetup::kbdReceiver(keyboardProduct(), true));
    // Events sent while offline are still queued, in order, around the link-down and link-up
    // events.
    rig.dev->setOnline(false);
    rig.dev->sendBattery(57);
    rig.dev->sendDpi(3);
    rig.dev->sendCodeCheck(1);
    rig.dev->setOnline(true);
    rig.dev->sendUnsolicitedCode();
    const QVector<QByteArray> in = rig.readAll();
    QCOMPARE(in.size(), 6);
    // Event reports use command 0x0a with zero count, index and length, then a type byte and a
    // value: battery 57 is 0x39, so its payload reads 0539.
    QCOMPARE(in.at(0), packet(0x13, 0x0a, 0, 0, 0, hex("0200")));
    QCOMPARE(in.at(1), packet(0x13, 0x0a, 0, 0, 0, hex("0539")));
    QCOMPARE(in.at(2), packet(0x13, 0x0a, 0, 0, 0, hex("0303")));
    QCOMPARE(in.at(3), packet(0x13, 0x0a, 0, 0, 0, hex("0601")));
    QCOMPARE(in.at(4), packet(0x13, 0x0a, 0, 0, 0, hex("0201")));
    QCOMPARE(in.at(5).mid(1, 1), hex("05"));
    QCOMPARE(in.at(5).mid(5, 6), hex("a1b2c3d4e5f6"));
    // Once online, the unsolicited code arrives as a command-05 report carrying the six code bytes
    // from byte 5.
    QCOMPARE(rig.dev->battery(), uchar(57));
}

void TstSimKeyboardReceiver::readFaults()
{
    Rig rig(SimDeviceSetup::kbdReceiver(keyboardProduct(), true));
    const auto readOnce = [&]() {
        rig.write(packet(0x13, 0x44, 0x01));
        return rig.readAll();
    };

    // Chunk 4 of the 10 config chunks is left out: 9 reports arrive, and slot 4 holds chunk index
    // 5 (byte 3).
    rig.dev->dropChunk(4);
    QVector<QByteArray> in = readOnce();
    QCOMPARE(in.size(), 9);
    QCOMPARE(uchar(in.at(4).at(3)), uchar(5));
    QCOMPARE(readOnce().size(), 10); // once only

    // Chunk 2 carries a checksum one too high on two reads in a row; the third read is correct
    // again. The + 1 wraps through uchar.
    rig.dev->corruptChunk(2, 2);
    for (int attempt = 0; attempt < 2; ++attempt) {
        in = readOnce();
        QCOMPARE(uchar(in.at(2).at(19)), uchar(sum(in.at(2), 0, 18) + 1));
    }
    in = readOnce();
    QCOMPARE(uchar(in.at(2).at(19)), sum(in.at(2), 0, 18));

    // Chunk 0 claims 0xFF bytes, yet its checksum is recomputed, so the packet itself is valid.
    rig.dev->setChunkLenOverflow(0);
    in = readOnce();
    QCOMPARE(uchar(in.at(0).at(4)), uchar(0xFF));
    QCOMPARE(uchar(in.at(0).at(19)), sum(in.at(0), 0, 18)); // a valid packet with a bad length

    // An event report (0x0a) is placed at position 3 among the 10 chunks, giving 11 reports.
    rig.dev->interleaveEvent(3);
    in = readOnce();
    QCOMPARE(in.size(), 11);
    QCOMPARE(in.at(3).mid(1, 1), hex("0a"));
    QCOMPARE(in.at(3).mid(5, 1), hex("05"));

    // An eleventh chunk with index 10 follows a transfer that announced 10 chunks. None of these
    // faults count as host errors, so the total stays at 0.
    rig.dev->setExtraChunk();
    in = readOnce();
    QCOMPARE(in.size(), 11);
    QCOMPARE(uchar(in.at(10).at(3)), uchar(10));
    QCOMPARE(rig.dev->errors().total(), 0);
}

void TstSimKeyboardReceiver::echoFaults()
{
    Rig rig(SimDeviceSetup::kbdReceiver(keyboardProduct(), true));
    const QByteArray p = packet(0x13, 0x04, 10, 0, 14, QByteArray(14, '\x01'));
    // The first two writes of chunk 0 get no echo, and the third is echoed. Each rewrite of chunk
    // 0 restarts the transfer, so no gap is counted.
    rig.dev->setNoEcho(2);
    rig.write(p);
    rig.write(p);
    QVERIFY(rig.read().isEmpty());
    rig.write(p);
    QCOMPARE(rig.read(), p);

    // An event ahead of an echo, and ahead of a link answer.
    rig.dev->interleaveEvent(2, rig.dev->eventReport(3, 4));
    const QByteArray chunk2 = packet(0x13, 0x04, 10, 2, 14, QByteArray(14, '\x01'));
    rig.write(p);
    rig.write(packet(0x13, 0x04, 10, 1, 14, QByteArray(14, '\x01')));
    rig.write(chunk2);
    QCOMPARE(rig.read(), p);
    rig.read();
    QCOMPARE(rig.read(), packet(0x13, 0x0a, 0, 0, 0, hex("0304")));
    QCOMPARE(rig.read(), chunk2);
    // At position 0 the default event comes first, ahead of the link answer.
    rig.dev->interleaveEvent(0);
    rig.write(packet(0x13, 0x07, 0x01));
    QCOMPARE(rig.read().mid(1, 1), hex("0a"));
    QCOMPARE(rig.read().mid(1, 1), hex("07"));

    // The next echo differs from the chunk that was sent but keeps a valid checksum, so only a
    // byte-for-byte comparison catches it.
    rig.dev->setEchoMismatch(1);
    rig.write(p);
    const QByteArray echo = rig.read();
    QVERIFY(echo != p);
    QCOMPARE(uchar(echo.at(19)), sum(echo, 0, 18));
    QCOMPARE(rig.dev->errors().total(), 0);
}

void TstSimKeyboardReceiver::replyDelayFollowsTheClock()
{
    // At scale 0.02 a delay of 5000 ms takes 100 ms of real time.
    Clock::setScale(0.02);
    Rig rig(SimDeviceSetup::kbdReceiver(keyboardProduct(), true));
    rig.dev->setReplyDelayMs(5000); // 100 ms of real time
    rig.write(packet(0x13, 0x07, 0x01));
    QVERIFY(rig.read(0).isEmpty()); // not yet
    QElapsedTimer waited;
    waited.start();
    // A time-out of 50000 scaled ms allows 1000 ms of real time, well beyond the 100 ms delay. The
    // check asks only for at least 50 ms, leaving a margin for timer granularity.
    QCOMPARE(rig.read(50000).size(), 20); // a read that waits gets it once it is due
    QVERIFY(waited.elapsed() >= 50);
    // A read with nothing to come ends after its scaled time-out, not at once and not never.
    QElapsedTimer t;
    t.start();
    // A time-out of 500 × 0.02 = 10 ms; at least 9 ms must pass, which shows the read neither
    // returns at once nor hangs.
    QVERIFY(rig.read(500).isEmpty());
    QVERIFY(t.elapsed() >= 9);
}

// A request with byte `index` set to `value`, its checksum made good again.
static QByteArray strayRequest(uchar cmd, int index, uchar value)
{
    QByteArray p = packet(0x13, cmd, 0x01);
    p[index] = char(value);
    // Recomputing the checksum ensures that only the stray byte can cause the refusal, and not
    // badChecksum.
    p[19] = char(sum(p, 0, 18));
    return p;
}

// A receiver answers a request that is its command, 0x01 and zeros, one at a time: a stray byte,
// or a request sent while the reply to the one before still waits to be read, is counted and
// answered with nothing.
void TstSimKeyboardReceiver::refusedRequests_data()
{
    QTest::addColumn<QVector<QByteArray>>("packets");
    QTest::addColumn<QString>("counter");
    QTest::addColumn<int>("replies");
    QTest::newRow("configuration read, byte 3") << QVector<QByteArray> { strayRequest(0x44, 3, 0x01) } << "strayByte" << 0;
    QTest::newRow("base map read, byte 18") << QVector<QByteArray> { strayRequest(0x49, 18, 0x80) } << "strayByte" << 0;
    QTest::newRow("link query, byte 5") << QVector<QByteArray> { strayRequest(0x07, 5, 0x01) } << "strayByte" << 0;
    QTest::newRow("code request, byte 4") << QVector<QByteArray> { strayRequest(0x05, 4, 0x07) } << "strayByte" << 0;
    // The config read's 10 chunks are still unread, so the diy read is refused and only those 10
    // come back.
    QTest::newRow("second read before the first reply is read")
        << QVector<QByteArray> { packet(0x13, 0x44, 0x01), packet(0x13, 0x42, 0x01) } << "requestOverlap" << 10;
    QTest::newRow("the same read again") << QVector<QByteArray> { packet(0x13, 0x49, 0x01), packet(0x13, 0x49, 0x01) }
                                         << "requestOverlap" << 35;
    QTest::newRow("link query behind a read reply")
        << QVector<QByteArray> { packet(0x13, 0x42, 0x01), packet(0x13, 0x07, 0x01) } << "requestOverlap" << 27;
    // The one-byte link answer is still queued, so the code request is refused.
    QTest::newRow("code request behind a link answer")
        << QVector<QByteArray> { packet(0x13, 0x07, 0x01), packet(0x13, 0x05, 0x01) } << "requestOverlap" << 1;
}

void TstSimKeyboardReceiver::refusedRequests()
{
    QFETCH(QVector<QByteArray>, packets);
    QFETCH(QString, counter);
    QFETCH(int, replies);
    Rig rig(SimDeviceSetup::kbdReceiver(keyboardProduct(), true));
    for (const QByteArray &p : packets)
        QCOMPARE(rig.write(p), 20); // the receiver takes the packet; it only answers nothing
    const QVector<QByteArray> in = rig.readAll();
    QCOMPARE(in.size(), replies);
    for (const QByteArray &reply : in)
        QCOMPARE(reply.at(1), packets.first().at(1)); // the first request's reply, nothing of the second
    const SimErrors e = rig.dev->errors();
    // Only two counter names appear in the rows, so one ternary picks the field.
    QCOMPARE(counter == QLatin1String("strayByte") ? e.strayByte : e.requestOverlap, 1);
    QCOMPARE(e.total(), 1);
}

// Once the host has read the reply, the next request is answered; events and echoes that wait
// in the queue do not hold a request back. A reply that is not due yet is still unread.
void TstSimKeyboardReceiver::requestAfterTheReplyIsRead()
{
    Rig rig(SimDeviceSetup::kbdReceiver(keyboardProduct(), true));
    rig.write(packet(0x13, 0x44, 0x01));
    QCOMPARE(rig.readAll().size(), 10);
    rig.dev->sendBattery(40);
    // Neither the queued battery event nor this unread chunk echo blocks the link query, so three
    // reports wait in the queue.
    rig.write(packet(0x13, 0x04, 10, 0, 14, QByteArray(14, '\x01'))); // echoed, echo unread
    rig.write(packet(0x13, 0x07, 0x01));
    QCOMPARE(rig.readAll().size(), 3);
    // The config read now yields 11 chunks, and the host reads only the 10 it expects.
    rig.dev->setExtraChunk();
    rig.write(packet(0x13, 0x44, 0x01));
    for (int k = 0; k < 10; ++k)
        QCOMPARE(rig.read().size(), 20);
    rig.write(packet(0x13, 0x05, 0x01)); // the surplus chunk is still there
    QCOMPARE(rig.dev->errors().requestOverlap, 1);
    QCOMPARE(rig.readAll().size(), 1); // the surplus chunk, no code reply
    // With the surplus chunk drained, the same request is answered.
    rig.write(packet(0x13, 0x05, 0x01));
    QCOMPARE(rig.read().mid(1, 1), hex("05"));

    Clock::setScale(0.02);
    rig.dev->setReplyDelayMs(5000); // 100 ms of real time
    rig.write(packet(0x13, 0x07, 0x01));
    QVERIFY(rig.read(0).isEmpty());
    // The first answer is not yet due, so this second query counts as an overlap and adds no
    // second answer.
    rig.write(packet(0x13, 0x07, 0x01)); // the host gave up too soon
    QCOMPARE(rig.dev->errors().requestOverlap, 2);
    QCOMPARE(rig.read(50000).size(), 20);
    QVERIFY(rig.read(0).isEmpty()); // one answer
    QCOMPARE(rig.dev->errors().total(), 2);
}

VORTAN_TEST_MAIN(TstSimKeyboardReceiver)
#include "tst_simkeyboardreceiver.moc"
