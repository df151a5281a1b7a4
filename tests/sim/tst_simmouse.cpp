#include "SimTestHelpers.h"
#include "platform/Clock.h"
#include "TestSupport.h"

#include <QtTest/QtTest>

using namespace SimTest;

// The mouse: 520-byte feature reports with the sum of bytes 2-519 in byte 1.
class TstSimMouse : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { Clock::setScale(0); }

    void replies_data();
    void replies();
    void configReadAndWrite();
    void buttonMapAndMacros();
    void checksums();
    void receiverMouse();
    void events();
};

void TstSimMouse::replies_data()
{
    QTest::addColumn<QByteArray>("request");
    QTest::addColumn<QByteArray>("replyHead");
    // Request checksums as the command table gives them: 09, 0C, 0D.
    QTest::newRow("link query") << report520(hex("0809070001000100")) << hex("080a07000100010001");
    QTest::newRow("query 09") << report520(hex("080c090101000100")) << hex("080d090101000100" "01");
    QTest::newRow("model code") << report520(hex("080d050101000600")) << hex("08" "c7" "050101000600" "0102030405ab");
}

void TstSimMouse::replies()
{
    QFETCH(QByteArray, request);
    QFETCH(QByteArray, replyHead);
    Rig rig(SimDeviceSetup::mouse(mouseProduct(), false));
    QCOMPARE(rig.send(request), 520);
    const QByteArray reply = rig.get(0x08);
    QCOMPARE(reply.left(replyHead.size()), replyHead);
    QCOMPARE(reply.mid(replyHead.size()), QByteArray(520 - replyHead.size(), '\0'));
    QCOMPARE(rig.dev->errors().total(), 0);
}

void TstSimMouse::configReadAndWrite()
{
    Rig rig(SimDeviceSetup::mouse(mouseProduct(), false));
    rig.send(report520(hex("08d6440001009001")));
    QByteArray reply = rig.get(0x08);
    QCOMPARE(reply.left(1), hex("08"));
    QCOMPARE(reply.mid(2, 6), hex("440001009001"));
    QCOMPARE(uchar(reply.at(1)), sum(reply, 2, 407)); // a reply sums bytes 2 to length + 7
    QCOMPARE(reply.mid(8, 400), rig.dev->mouseConfig().mid(8, 400));
    QCOMPARE(reply.mid(408), QByteArray(112, '\0'));
    QCOMPARE(reply.at(11), char(0x25));
    // The lighting as the sample mouse's description places it: current mode 3 at 50, its
    // speed and brightness digits at 68, and the zones of modes 3 and 4 in colours, not black.
    QCOMPARE(reply.at(50), char(0x03));
    QCOMPARE(reply.at(68), char(0x44));
    QCOMPARE(reply.mid(70, 6), hex("ff3000ffa000"));
    QCOMPARE(reply.mid(78, 6), hex("00a0ff7800ff"));
    // A mouse set up with an image of its own reports that image, not this lighting.
    SimDeviceSetup own = SimDeviceSetup::mouse(mouseProduct(), false);
    own.mouseConfig = QByteArray(520, '\0');
    Rig plain(own);
    QCOMPARE(plain.dev->mouseConfig(), QByteArray(520, '\0'));

    // The host patches the reply in place and writes it back as command 0x04.
    reply[2] = char(0x04);
    reply[9] = char(0x03);
    reply[1] = char(sum(reply, 2, 519));
    rig.send(reply);
    QCOMPARE(rig.dev->mouseConfig().at(9), char(0x03));

    rig.dev->setBadConfigChecksum(true);
    rig.send(report520(hex("08d6440001009001")));
    reply = rig.get(0x08);
    QVERIFY(uchar(reply.at(1)) != sum(reply, 2, 407));
    QCOMPARE(rig.dev->errors().total(), 0);
}

void TstSimMouse::buttonMapAndMacros()
{
    Rig rig(SimDeviceSetup::mouse(mouseProduct(), false));
    QByteArray keys = hex("0800010001004800");
    keys = report520(keys);
    keys.replace(8, 4, hex("00000102"));
    keys.replace(20, 4, hex("03010000"));
    keys[1] = char(sum(keys, 2, 519));
    rig.send(keys);
    QCOMPARE(rig.dev->buttonMap().left(16), hex("00000102000000000000000003010000"));
    QCOMPARE(rig.dev->buttonMapWrites(), 1);

    // A single macro report is the stream with byte 2 = 0x03 and the checksum in byte 1.
    QByteArray single = report520(hex("0605000001000e00" "04000a00") + QByteArray(10, '\x21'));
    single[0] = char(0x08);
    single[2] = char(0x03);
    single[1] = char(sum(single, 2, 519));
    rig.send(single);
    QCOMPARE(rig.dev->macroPayload(), hex("04000a00") + QByteArray(10, '\x21'));

    // 513 payload bytes: two chunk reports, both with length 512.
    QByteArray payload = hex("0400fd01") + QByteArray(509, '\x44');
    for (int i = 0; i < 2; ++i) {
        QByteArray r = report520(hex("0000030002000002"));
        r[5] = char(i);
        r.replace(8, qMin(512, payload.size() - 512 * i), payload.mid(512 * i, 512));
        r[0] = char(0x08);
        r[1] = char(sum(r, 2, 519));
        rig.send(r);
    }
    QCOMPARE(rig.dev->macroPayload(), payload);
    QCOMPARE(rig.dev->macroChunkCount(), 2);
    QCOMPARE(rig.dev->errors().total(), 0);
}

void TstSimMouse::checksums()
{
    Rig rig(SimDeviceSetup::mouse(mouseProduct(), false));
    QByteArray bad = report520(hex("0800070001000100"));
    QCOMPARE(rig.send(bad), 520);
    QCOMPARE(rig.dev->errors().badChecksum, 1);
    QVERIFY(rig.get(0x08).isEmpty()); // nothing to answer

    // A checksum over bytes 2 to length + 7 with bytes after them set: noted, accepted.
    QByteArray lighting = report520(hex("0800040001000200"));
    lighting[8] = char(5);
    lighting[9] = char(6);
    lighting[300] = char(1);
    lighting[1] = char(sum(lighting, 2, 9));
    rig.send(lighting);
    QCOMPARE(rig.dev->shortChecksumWrites(), 1);

    // The link query with sub-command 0x01 is not the mouse's.
    rig.send(mouseReport(hex("0800070101000100")));
    QCOMPARE(rig.dev->errors().unknownCommand, 1);
}

void TstSimMouse::receiverMouse()
{
    Rig rig(SimDeviceSetup::mouse(mouseProduct(), true));
    QCOMPARE(rig.dev->setup().inputLength, 20);
    rig.dev->setOnline(false, false);
    rig.send(report520(hex("0809070001000100")));
    QByteArray reply = rig.get(0x08);
    QCOMPARE(reply.at(8), char(0));
    QCOMPARE(uchar(reply.at(1)), sum(reply, 2, 8));
    rig.send(report520(hex("08d6440001009001")));
    QVERIFY(rig.get(0x08).isEmpty()); // asleep: only the receiver's link answer
    rig.dev->setOnline(true, false);
    rig.send(report520(hex("0809070001000100")));
    QCOMPARE(rig.get(0x08).at(8), char(1));
    QCOMPARE(rig.dev->errors().total(), 0);
}

void TstSimMouse::events()
{
    Rig rig(SimDeviceSetup::mouse(mouseProduct(), true));
    rig.dev->sendDpi(2);
    rig.dev->sendBattery(80);
    QByteArray dpi = rig.read();
    QCOMPARE(dpi.left(4), hex("080a0302"));
    QVERIFY(dpi.at(5) != char(2)); // never mistaken for a receiver link event
    QCOMPARE(rig.read().left(4), hex("080a0550"));
}

VORTAN_TEST_MAIN(TstSimMouse)
#include "tst_simmouse.moc"
