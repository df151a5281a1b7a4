/*
 * Checks the pure path parsers of HidPaths through Qt data-driven tests, where each _data slot
 * fills rows that QTest feeds one at a time to the slot of the same name. Windows interface paths
 * and notification names yield vendor, product and device ids. Sysfs HID names and udev devpaths
 * yield the hex sequence after the dot as the device id. A temporary directory is passed as the
 * sysfs root, so node lookups run on a tree the test builds itself. The last test checks that the
 * global backend accessor falls back to the Linux backend.
 */
#include "TestSupport.h"

#include "platform/HidBackend.h"
#include "platform/HidPaths.h"
#include "platform/linux/HidBackendLinux.h"
#include "platform/sim/SimHidBackend.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest/QtTest>

// The pure parsers of interface paths, notification names, sysfs HID names and udev devpaths.
class TstHidPaths : public QObject
{
    Q_OBJECT

private slots:
    void windowsPaths_data();
    void windowsPaths();
    void notificationNames_data();
    void notificationNames();
    void sysfsNames_data();
    void sysfsNames();
    void devpaths_data();
    void devpaths();
    void hidrawNodeThroughSysfs();
    void backendAccessors();
};

void TstHidPaths::windowsPaths_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<uint>("id");
    // Split on '&', the fields run "\\?\hid#vid_1209", "pid_f002", "mi_02", "col01#8", "2a3b4c5d"
    // and so on; the fifth, read as hex, is the id, and the next row shows that case does not
    // matter.
    QTest::newRow("collection path") << "\\\\?\\hid#vid_1209&pid_f002&mi_02&col01#8&2a3b4c5d&0&0000#{884b96c3-56ef-11d1-bc8c-00a0c91405dd}" << 0x2a3b4c5du;
    QTest::newRow("upper case") << "\\\\?\\HID#VID_1209&PID_F002&MI_02&COL02#8&2A3B4C5D&0&0001#{...}" << 0x2a3b4c5du;
    // Split on '&', the fifth field here is "0000#{884b96c3}", which is not pure hex, so the id is
    // 0.
    QTest::newRow("no mi and col: fifth field not hex") << "\\\\?\\hid#vid_1209&pid_f002#7&1a2b&0&0000#{884b96c3}" << 0u;
    // A fifth field of 0 gives 0, the same value as a failure, so callers cannot tell a zero field
    // from no field.
    QTest::newRow("fifth field 0") << "a&b&c&d&0&f" << 0u;
    QTest::newRow("fifth field not hex") << "a&b&c&d&xyz&f" << 0u;
    QTest::newRow("four fields") << "a&b&c&ff" << 0u;
    // Empty fields still count: "a", "", "", "", "1f" makes 1f the fifth field.
    QTest::newRow("empty fields kept") << "a&&&&1f" << 0x1fu;
    QTest::newRow("empty") << "" << 0u;
}

void TstHidPaths::windowsPaths()
{
    QFETCH(QString, path);
    QFETCH(uint, id);
    // The quint32 cast gives both sides of QCOMPARE the same type, which it requires.
    QCOMPARE(HidPaths::deviceIdFromWindowsPath(path), quint32(id));
}

void TstHidPaths::notificationNames_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<uint>("vid");
    QTest::addColumn<uint>("pid");
    QTest::addColumn<uint>("id");
    QTest::newRow("keyboard class") << "\\\\?\\HID#VID_1209&PID_F001&MI_01&Col02#8&12ab&0&0001#{884b96c3-56ef-11d1-bc8c-00a0c91405dd}" << 0x1209u << 0xf001u << 0x12abu;
    // Without the underscore the vendor id reads 0, while the product id and the fifth '&' field
    // (5) are still taken, so each part is parsed on its own.
    QTest::newRow("no underscore") << "\\\\?\\HID#VID1209&PID_F001&x&y&5" << 0u << 0xf001u << 5u;
    // A name cut after the vendor id keeps that id and leaves the product and device ids at 0.
    QTest::newRow("short") << "\\\\?\\HID#VID_1209" << 0x1209u << 0u << 0u;
}

void TstHidPaths::notificationNames()
{
    QFETCH(QString, name);
    QFETCH(uint, vid);
    QFETCH(uint, pid);
    QFETCH(uint, id);
    const HidPaths::NotificationName n = HidPaths::parseNotificationName(name);
    QCOMPARE(uint(n.vendorId), vid);
    QCOMPARE(uint(n.productId), pid);
    QCOMPARE(uint(n.deviceId), id);
}

void TstHidPaths::sysfsNames_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<uint>("vid");
    QTest::addColumn<uint>("pid");
    QTest::addColumn<uint>("id");
    // Names have the form bus:vendor:product.sequence; the sequence after the dot is hex with at
    // least four digits and becomes the device id, so 00AB gives 0xab and 1000A gives 0x1000a.
    QTest::newRow("usb") << "0003:1209:F002.0007" << true << 0x1209u << 0xf002u << 7u;
    QTest::newRow("hex sequence") << "0003:1209:f002.00AB" << true << 0x1209u << 0xf002u << 0xabu;
    QTest::newRow("five digits") << "0003:1209:F002.1000A" << true << 0x1209u << 0xf002u << 0x1000au;
    // A sequence of 0, three digits or trailing text is rejected, and the ids then compare as 0.
    QTest::newRow("sequence 0") << "0003:1209:F002.0000" << false << 0u << 0u << 0u;
    QTest::newRow("three digits") << "0003:1209:F002.007" << false << 0u << 0u << 0u;
    QTest::newRow("hidraw node") << "hidraw3" << false << 0u << 0u << 0u;
    QTest::newRow("trailing text") << "0003:1209:F002.0007x" << false << 0u << 0u << 0u;
}

void TstHidPaths::sysfsNames()
{
    QFETCH(QString, name);
    QFETCH(bool, ok);
    QFETCH(uint, vid);
    QFETCH(uint, pid);
    QFETCH(uint, id);
    HidPaths::HidSysfsName n;
    // The return value reports success; the fields are compared even on failure, where they must
    // stay 0.
    QCOMPARE(HidPaths::parseHidSysfsName(name, &n), ok);
    QCOMPARE(uint(n.vendorId), vid);
    QCOMPARE(uint(n.productId), pid);
    QCOMPARE(uint(n.deviceId), id);
}

void TstHidPaths::devpaths_data()
{
    QTest::addColumn<QString>("devpath");
    QTest::addColumn<uint>("id");
    // The id comes from the sysfs HID name component inside the path (0007 gives 7), wherever it
    // sits between hubs and the hidraw tail.
    QTest::newRow("hidraw") << "/devices/pci0000:00/0000:00:14.0/usb1/1-2/1-2:1.2/0003:1209:F002.0007/hidraw/hidraw3" << 7u;
    QTest::newRow("nested hub") << "/devices/pci0000:00/usb1/1-1/1-1.4/1-1.4:1.0/0003:1209:F001.001C/hidraw/hidraw10" << 0x1cu;
    // A virtual device has no such component, so parsing fails and the id stays 0.
    QTest::newRow("no hid name") << "/devices/virtual/misc/uhid/hidraw/hidraw0" << 0u;
}

void TstHidPaths::devpaths()
{
    QFETCH(QString, devpath);
    QFETCH(uint, id);
    HidPaths::HidSysfsName n;
    // Success is expected exactly when a non-zero id is.
    QCOMPARE(HidPaths::parseHidDevpath(devpath, &n), id != 0);
    QCOMPARE(uint(n.deviceId), id);
}

// A canned sysfs tree: class/hidraw/hidraw3/device -> .../0003:1209:F002.0007.
void TstHidPaths::hidrawNodeThroughSysfs()
{
    QTemporaryDir root;
    // The layout follows sysfs: the HID device directory, then class/hidraw/hidraw3, whose device
    // symlink points at it; the name returned is the link target's last component.
    const QString hid = root.filePath("devices/usb1/1-2:1.2/0003:1209:F002.0007");
    QVERIFY(QDir().mkpath(hid));
    QVERIFY(QDir().mkpath(root.filePath("class/hidraw/hidraw3")));
    QVERIFY(QFile::link(hid, root.filePath("class/hidraw/hidraw3/device")));
    QCOMPARE(HidPaths::sysfsHidNameForNode("/dev/hidraw3", root.path()), QStringLiteral("0003:1209:F002.0007"));
    // deviceIdForPath reads the sequence 0007 of that name, giving 7.
    QCOMPARE(HidPaths::deviceIdForPath("/dev/hidraw3", root.path()), 7u);
    // No hidraw4 entry exists under the root, so the lookup yields 0.
    QCOMPARE(HidPaths::deviceIdForPath("/dev/hidraw4", root.path()), 0u);
    // A node path that leaves /dev through .. is refused, even though its last component is
    // hidraw3.
    QCOMPARE(HidPaths::deviceIdForPath("/dev/../etc/hidraw3", root.path()), 0u);
    // A Windows-style path takes the fifth '&' field instead, 1f.
    QCOMPARE(HidPaths::deviceIdForPath("\\\\?\\hid#vid_1&pid_2&mi_00&col01#8&1f&0&0000#{x}", root.path()), 0x1fu);
    // A backend built with the same root gives the same id as the free function.
    HidBackendLinux backend(root.path());
    QCOMPARE(backend.deviceIdForPath("/dev/hidraw3"), 7u);
}

void TstHidPaths::backendAccessors()
{
    // hidBackend() returns the process-wide backend; before any override it is the Linux one.
    HidBackend *linux = hidBackend();
    QVERIFY(dynamic_cast<HidBackendLinux *>(linux)); // the default
    SimHidBackend sim;
    setHidBackend(&sim);
    QCOMPARE(hidBackend(), static_cast<HidBackend *>(&sim));
    // Passing nullptr restores the default rather than leaving no backend, and doing so before sim
    // leaves scope keeps the global from pointing at a destroyed object.
    setHidBackend(nullptr);
    QCOMPARE(hidBackend(), linux);
}

VORTAN_TEST_MAIN(TstHidPaths)
#include "tst_hidpaths.moc"
