#include "TestSupport.h"

#include "platform/linux/HidBackendLinux.h"
#include "platform/linux/HidReportDescriptor.h"

#include <QtTest/QtTest>

#include <hidapi/hidapi.h>

// Report descriptors to collections and Windows-style report lengths, and hidapi's entry list to
// one entry per collection.
namespace {

QByteArray hex(const char *text)
{
    return QByteArray::fromHex(QByteArray(text));
}

// A vendor collection with report id 6 and one 519-byte feature report: the cable keyboard.
const char *const cableVendor = "0600ff 0901 a101 8506 1500 26ff00 7508 960702 0901 b102 c0";
// A boot keyboard without report ids: 8 input bytes, 1 output byte.
const char *const bootKeyboard =
    "0501 0906 a101 0507 19e0 29e7 1500 2501 7501 9508 8102 9501 7508 8101"
    " 9505 7501 0508 1901 2905 9102 9501 7503 9101 9506 7508 1500 2565 0507 1900 2965 8100 c0";
// A receiver vendor collection with report id 0x13: 19 bytes in and out.
const char *const receiverVendor = "0600ff 0902 a101 8513 7508 9513 0902 8102 0902 9102 c0";

// The 2.4 GHz receiver's interface: a keyboard collection (id 0x10, 7 bytes), the vendor
// collection the hub talks to (id 0x13, 20 bytes) and another vendor collection (id 0x20, 32).
const char *const receiverKeyboard = "0501 0906 a101 8510 7508 9506 8102 c0";
const char *const receiverOther = "0601ff 0901 a101 8520 7508 951f 8102 c0";

} // namespace

class TstHidReportDescriptor : public QObject
{
    Q_OBJECT

private slots:
    void lengths_data();
    void lengths();
    void malformed_data();
    void malformed();
    void entriesPerCollection();
    void handleLengthsOfOneCollection_data();
    void handleLengthsOfOneCollection();
};

void TstHidReportDescriptor::lengths_data()
{
    QTest::addColumn<QByteArray>("descriptor");
    QTest::addColumn<QString>("expected"); // per collection: "page:usage in/out/feature", joined by ","
    QTest::newRow("cable keyboard") << hex(cableVendor) << "ff00:1 0/0/520";
    QTest::newRow("boot keyboard, no ids") << hex(bootKeyboard) << "1:6 9/2/0";
    QTest::newRow("receiver") << hex(receiverVendor) << "ff00:2 20/20/0";
    QTest::newRow("two collections in order") << hex(QByteArray(bootKeyboard) + cableVendor) << "1:6 9/2/0,ff00:1 0/0/520";
    QTest::newRow("longest of several ids")
        << hex("0600ff 0901 a101 7508 8501 9503 8102 8502 9507 8102 8503 9502 8102 c0") << "ff00:1 8/0/0";
    QTest::newRow("same id adds up") << hex("0600ff 0901 a101 8505 7508 9502 8102 7501 9504 8102 c0") << "ff00:1 4/0/0";
    QTest::newRow("bits round up") << hex("0600ff 0901 a101 8507 7501 950c b102 c0") << "ff00:1 0/0/3";
    QTest::newRow("nested collection counts in its parent")
        << hex("0501 0902 a101 0901 a100 8502 7508 9504 8102 c0 c0") << "1:2 5/0/0";
    QTest::newRow("push and pop keep the globals")
        << hex("0600ff 0901 a101 8506 7508 9510 a4 8507 9520 b102 b4 b102 c0") << "ff00:1 0/0/33";
    QTest::newRow("four-byte usage names its page") << hex("0600ff 0b06000100 a101 7508 9501 8102 c0") << "1:6 2/0/0";
    QTest::newRow("long item skipped") << hex("fe020101aa 0600ff 0901 a101 7508 9501 8102 c0") << "ff00:1 2/0/0";
    QTest::newRow("report outside a collection") << hex("7508 9540 8102") << "";
    QTest::newRow("empty") << QByteArray() << "";
}

void TstHidReportDescriptor::lengths()
{
    QFETCH(QByteArray, descriptor);
    QFETCH(QString, expected);
    bool ok = false;
    const QList<HidCollectionInfo> collections = HidReportDescriptor::parse(descriptor, &ok);
    QVERIFY(ok);
    QStringList got;
    for (const HidCollectionInfo &c : collections) {
        got << QStringLiteral("%1:%2 %3/%4/%5").arg(c.usagePage, 0, 16).arg(c.usage, 0, 16)
                   .arg(c.inputReportLength).arg(c.outputReportLength).arg(c.featureReportLength);
    }
    QCOMPARE(got.join(','), expected);
}

void TstHidReportDescriptor::malformed_data()
{
    QTest::addColumn<QByteArray>("descriptor");
    QTest::newRow("item cut short") << hex("0600ff 0901 a101 960702").left(9);
    QTest::newRow("end without collection") << hex("0600ff c0");
    QTest::newRow("pop without push") << hex("0600ff b4");
    QTest::newRow("long item cut short") << hex("fe0501aa");
}

void TstHidReportDescriptor::malformed()
{
    QFETCH(QByteArray, descriptor);
    bool ok = true;
    QVERIFY(HidReportDescriptor::parse(descriptor, &ok).isEmpty());
    QVERIFY(!ok);
}

// hidapi lists a path once per usage pair; the backend lists it once per top-level collection.
void TstHidReportDescriptor::entriesPerCollection()
{
    wchar_t product[] = L"Keyboard \u00e9";
    char path3[] = "/dev/hidraw3";
    char path4[] = "/dev/hidraw4";
    hid_device_info e[4] = {};
    for (int i = 0; i < 3; ++i) {
        e[i].path = path3;
        e[i].vendor_id = 0x1209;
        e[i].product_id = 0xF002;
        e[i].release_number = 0x0105;
        e[i].product_string = product;
        e[i].interface_number = 2;
        e[i].next = &e[i + 1];
    }
    e[1].usage_page = 0x01; // repeats of the same node, nested usages included
    e[2].usage = 0x80;
    e[3].path = path4;
    e[3].vendor_id = 0x1209;
    e[3].product_id = 0xF001;
    e[3].usage_page = 0xFF00;
    e[3].usage = 0x02;

    const QList<HidInterfaceInfo> entries = HidBackendLinux::entriesFromList(
        e,
        [](const QString &path) { return path == "/dev/hidraw3" ? hex(QByteArray(bootKeyboard) + cableVendor) : QByteArray(); },
        [](const QString &path) { return path == "/dev/hidraw3" ? 7u : 9u; });
    QCOMPARE(entries.size(), 3);
    QCOMPARE(entries.at(0).path, QStringLiteral("/dev/hidraw3"));
    QCOMPARE(entries.at(1).path, QStringLiteral("/dev/hidraw3"));
    QCOMPARE(entries.at(0).deviceId, 7u);
    QCOMPARE(entries.at(1).deviceId, 7u);
    QCOMPARE(entries.at(0).usage, quint16(6));
    QCOMPARE(entries.at(0).inputReportLength, 9);
    QCOMPARE(entries.at(1).featureReportLength, 520);
    QCOMPARE(entries.at(1).productString, QStringLiteral("Keyboard \u00e9"));
    QCOMPARE(entries.at(1).releaseNumber, quint16(0x0105));
    // A node whose descriptor is unreadable keeps one entry with no lengths: it matches nothing.
    QCOMPARE(entries.at(2).path, QStringLiteral("/dev/hidraw4"));
    QCOMPARE(entries.at(2).deviceId, 9u);
    QCOMPARE(entries.at(2).usagePage, quint16(0xFF00));
    QCOMPARE(entries.at(2).inputReportLength + entries.at(2).outputReportLength + entries.at(2).featureReportLength, 0);
}

// An interface opened for the collection it was recognised by reports that collection's lengths
// (the receiver's 20, not the node's 32); every read still takes the node's longest input report.
void TstHidReportDescriptor::handleLengthsOfOneCollection_data()
{
    QTest::addColumn<int>("usagePage");
    QTest::addColumn<int>("usage");
    QTest::addColumn<QString>("expected"); // in/out/feature longest-in
    QTest::newRow("receiver collection") << 0xff00 << 2 << "20/20/0 32";
    QTest::newRow("keyboard collection") << 0x01 << 6 << "7/0/0 32";
    QTest::newRow("by path") << -1 << -1 << "32/20/0 32";
    QTest::newRow("unlisted collection") << 0xff00 << 9 << "32/20/0 32";
}

void TstHidReportDescriptor::handleLengthsOfOneCollection()
{
    QFETCH(int, usagePage);
    QFETCH(int, usage);
    QFETCH(QString, expected);
    bool ok = false;
    const QList<HidCollectionInfo> collections =
        HidReportDescriptor::parse(hex(QByteArray(receiverKeyboard) + receiverVendor + receiverOther), &ok);
    QVERIFY(ok);
    QCOMPARE(collections.size(), 3);
    HidInterfaceInfo entry;
    entry.usagePage = quint16(usagePage);
    entry.usage = quint16(usage);
    const HidBackendLinux::HandleLengths l = HidBackendLinux::handleLengths(collections, usagePage < 0 ? nullptr : &entry);
    QCOMPARE(QStringLiteral("%1/%2/%3 %4").arg(l.input).arg(l.output).arg(l.feature).arg(l.longestInput), expected);
}

VORTAN_TEST_MAIN(TstHidReportDescriptor)
#include "tst_hidreportdescriptor.moc"
