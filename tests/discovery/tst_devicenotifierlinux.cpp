#include "platform/linux/DeviceNotifierLinux.h"

#include "TestSupport.h"

#include <QtTest/QtTest>

// The id the Linux monitor hands to the device manager must come from the devpath alone (at removal
// the sysfs node is gone), and must agree with the id that enumeration gives the same node.
class TestDeviceNotifierLinux : public QObject
{
    Q_OBJECT

private slots:
    void parsesDevpath_data()
    {
        QTest::addColumn<QString>("devpath");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<uint>("id");
        QTest::addColumn<uint>("vid");
        QTest::addColumn<uint>("pid");

        QTest::newRow("usb interface")
            << "/devices/pci0000:00/0000:00:14.0/usb1/1-2/1-2:1.1/0003:1234:ABCD.0007/hidraw/hidraw3"
            << true << 7u << 0x1234u << 0xABCDu;
        QTest::newRow("lower-case hex, long sequence")
            << "/devices/virtual/misc/uhid/0003:16c0:05df.1A2B3/hidraw/hidraw12"
            << true << 0x1A2B3u << 0x16C0u << 0x05DFu;
        QTest::newRow("nested HID devices: the node's own")
            << "/devices/x/0003:1111:2222.0001/0005:3333:4444.0009/hidraw/hidraw0"
            << true << 9u << 0x3333u << 0x4444u;
        QTest::newRow("sequence 0 is no id")
            << "/devices/x/0003:1234:ABCD.0000/hidraw/hidraw1" << false << 0u << 0u << 0u;
        QTest::newRow("no HID device name")
            << "/devices/pci0000:00/0000:00:14.0/usb1/1-2/hidraw/hidraw1" << false << 0u << 0u << 0u;
        QTest::newRow("short sequence")
            << "/devices/x/0003:1234:ABCD.07/hidraw/hidraw1" << false << 0u << 0u << 0u;
        QTest::newRow("not hexadecimal")
            << "/devices/x/0003:12G4:ABCD.0007/hidraw/hidraw1" << false << 0u << 0u << 0u;
        QTest::newRow("empty") << QString() << false << 0u << 0u << 0u;
    }

    void parsesDevpath()
    {
        QFETCH(QString, devpath);
        QFETCH(bool, ok);
        QFETCH(uint, id);
        QFETCH(uint, vid);
        QFETCH(uint, pid);
        HidrawDevpathIds ids;
        ids.deviceId = 99;
        QCOMPARE(parseHidrawDevpath(devpath, &ids), ok);
        QCOMPARE(uint(ids.deviceId), id);
        QCOMPARE(uint(ids.vendorId), vid);
        QCOMPARE(uint(ids.productId), pid);
    }

    // Without a udev daemon (CI) the monitor may or may not open; either way start/stop must be
    // safe to repeat and a failed start must deliver nothing.
    void startStopIsSafe()
    {
        DeviceNotifierLinux notifier;
        QSignalSpy arrived(&notifier, &DeviceNotifier::arrived);
        const bool started = notifier.start();
        QCOMPARE(notifier.start(), started);
        notifier.stop();
        notifier.stop();
        QCoreApplication::processEvents();
        if (!started)
            QCOMPARE(arrived.count(), 0);
    }
};

VORTAN_TEST_MAIN(TestDeviceNotifierLinux)
#include "tst_devicenotifierlinux.moc"
