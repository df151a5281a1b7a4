/*
 * Tests of matchProduct, the rule that decides whether a HID interface belongs to a catalogue
 * product and how it is registered. Each row of decides_data is run by decides, which builds an
 * interface of vendor 0x1209 from the row's product id and its feature and input lengths. It then
 * checks the returned Decision against the row: registration, kind, link and report id, whether
 * the pid line is logged, and the wait. neverMatches adds products that cannot match.
 */
#include "device/DeviceMatching.h"

#include "TestSupport.h"

#include <QtTest/QtTest>

using namespace DeviceMatching;

// QTest::addColumn and QFETCH can carry Phase only once it is a declared metatype.
Q_DECLARE_METATYPE(DeviceMatching::Phase)

namespace {

// Fills an id record with vendor, product and report id; the optional lets a product lack a
// record, as in neverMatches.
std::optional<UsbIdRecord> ids(quint16 vid, quint16 pid, quint16 rid)
{
    UsbIdRecord r;
    r.vendorId = vid;
    r.productId = pid;
    r.reportId = rid;
    return r;
}

// Every product gets dataLength 520 and dataLength24g 20, the feature and input lengths that the
// table's rows count as fitting.
ProductRecord product(uchar type, std::optional<UsbIdRecord> blue, std::optional<UsbIdRecord> usb)
{
    ProductRecord p;
    p.ProductTyp = type;
    p.ProductBlue = blue;
    p.Productusb = usb;
    p.dataLength = 520;
    p.dataLength24g = 20;
    return p;
}

// The products of the tables: a keyboard whose receiver and cable share their ids, one with
// separate ids, and a mouse with separate ids.
ProductRecord sharedKeyboard() { return product(YKEYBORD, ids(0x1209, 0x0001, 0x13), ids(0x1209, 0x0001, 0x06)); }
// The receiver and the cable differ only in product id (2 and 3), so a row's pid chooses which
// record should match.
ProductRecord splitKeyboard() { return product(YKEYBORD, ids(0x1209, 0x0002, 0x13), ids(0x1209, 0x0003, 0x06)); }
ProductRecord splitMouse() { return product(YMOUSE, ids(0x1209, 0x0010, 0x09), ids(0x1209, 0x0011, 0x08)); }

} // namespace

class TestDeviceMatching : public QObject
{
    Q_OBJECT

private slots:
    void decides_data()
    {
        QTest::addColumn<Phase>("phase");
        QTest::addColumn<int>("productNo"); // 0 shared keyboard, 1 split keyboard, 2 mouse
        QTest::addColumn<uint>("pid");
        QTest::addColumn<int>("feature");
        QTest::addColumn<int>("input");
        QTest::addColumn<int>("registration");
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("link");
        QTest::addColumn<int>("reportId");
        QTest::addColumn<bool>("logPid");
        QTest::addColumn<int>("waitMs");

        // QTEST compares the row's int column, so the enum values are stored as ints; a row's
        // registration must be cast the same way in decides.
        const int none = int(Registration::None), dev = int(Registration::Device), wl = int(Registration::Wireless);
        // In the shared rows, a start-up row with feature 0 and input 20 gives wireless, report
        // 0x13 (the receiver record's), a 100 ms wait and link 0. With both lengths it gives
        // wired, report 0x06 and link 1. On arrival, both lengths give wireless instead.
        const Phase s = Phase::StartUp, a = Phase::Arrival;
        // Shared ids: at start-up the feature length wins, on arrival the input length wins.
        QTest::newRow("start shared both lengths -> wired") << s << 0 << 1u << 520 << 20 << dev << 2 << 1 << 0x06 << true << 0;
        QTest::newRow("start shared input only -> wireless after 100 ms") << s << 0 << 1u << 0 << 20 << wl << 2 << 0 << 0x13 << true << 100;
        QTest::newRow("start shared no length -> none, logged") << s << 0 << 1u << 64 << 64 << none << 0 << 0 << 0 << true << 0;
        QTest::newRow("arrival shared both lengths -> wireless") << a << 0 << 1u << 520 << 20 << wl << 2 << 0 << 0x13 << false << 0;
        QTest::newRow("arrival shared feature only -> wired") << a << 0 << 1u << 520 << 9 << dev << 2 << 1 << 0x06 << false << 0;
        QTest::newRow("arrival shared no length") << a << 0 << 1u << 0 << 0 << none << 0 << 0 << 0 << false << 0;
        // Separate ids.
        QTest::newRow("start receiver") << s << 1 << 2u << 0 << 20 << wl << 2 << 0 << 0x13 << true << 0;
        QTest::newRow("start receiver wrong input, feature fits -> none") << s << 1 << 2u << 520 << 9 << none << 0 << 0 << 0 << true << 0;
        QTest::newRow("start cable") << s << 1 << 3u << 520 << 9 << dev << 2 << 1 << 0x06 << true << 0;
        QTest::newRow("start cable wrong feature") << s << 1 << 3u << 64 << 20 << none << 0 << 0 << 0 << true << 0;
        QTest::newRow("start other ids: no log line") << s << 1 << 4u << 520 << 20 << none << 0 << 0 << 0 << false << 0;
        QTest::newRow("arrival receiver") << a << 1 << 2u << 0 << 20 << wl << 2 << 0 << 0x13 << false << 0;
        QTest::newRow("arrival receiver wrong input") << a << 1 << 2u << 520 << 9 << none << 0 << 0 << 0 << false << 0;
        QTest::newRow("arrival cable") << a << 1 << 3u << 520 << 20 << dev << 2 << 1 << 0x06 << false << 0;
        // Mouse: a receiver mouse is taken at start-up whatever its lengths, on arrival only at 520.
        QTest::newRow("start mouse receiver any length") << s << 2 << 0x10u << 0 << 0 << dev << 1 << 3 << 0x09 << false << 0;
        QTest::newRow("arrival mouse receiver no feature") << a << 2 << 0x10u << 0 << 20 << none << 0 << 0 << 0 << false << 0;
        QTest::newRow("arrival mouse receiver feature") << a << 2 << 0x10u << 520 << 20 << dev << 1 << 3 << 0x09 << false << 0;
        QTest::newRow("start mouse cable") << s << 2 << 0x11u << 520 << 0 << dev << 1 << 1 << 0x08 << false << 0;
        QTest::newRow("start mouse cable wrong feature") << s << 2 << 0x11u << 64 << 0 << none << 0 << 0 << 0 << false << 0;
        QTest::newRow("arrival mouse cable") << a << 2 << 0x11u << 520 << 0 << dev << 1 << 1 << 0x08 << false << 0;
    }

    void decides()
    {
        QFETCH(Phase, phase);
        QFETCH(int, productNo);
        QFETCH(uint, pid);
        QFETCH(int, feature);
        QFETCH(int, input);
        // Ordered to match the productNo column: 0 shared keyboard, 1 split keyboard, 2 mouse.
        const ProductRecord products[] = {sharedKeyboard(), splitKeyboard(), splitMouse()};
        Interface iface;
        iface.vendorId = 0x1209;
        iface.productId = quint16(pid);
        iface.featureLength = feature;
        iface.inputLength = input;
        const Decision d = matchProduct(phase, products[productNo], iface);
        QTEST(int(d.registration), "registration");
        // Rows that expect None give zeros for kind, link and report id, and those fields are not
        // compared.
        if (d.registration != Registration::None) {
            QTEST(int(d.kind), "kind");
            QTEST(int(d.link), "link");
            QTEST(int(d.reportId), "reportId");
        }
        // The pid line is expected only for the keyboard rows at start-up whose pid is one of the
        // product's ids. The other-ids row, pid 4, expects none.
        QTEST(d.logPidLine, "logPid");
        QTEST(d.waitMs, "waitMs");
    }

    // A product lacking an id record, of another type, or of another vendor never matches.
    void neverMatches()
    {
        Interface iface{0x1209, 0x0003, 520, 20};
        QCOMPARE(int(matchProduct(Phase::StartUp, product(YKEYBORD, std::nullopt, std::nullopt), iface).registration),
                 int(Registration::None));
        // A type other than the two the tables use gets None, even though both id records equal
        // the interface's vendor and product id.
        QCOMPARE(int(matchProduct(Phase::Arrival, product(7, ids(0x1209, 3, 1), ids(0x1209, 3, 1)), iface).registration),
                 int(Registration::None));
        // Only the vendor differs from splitKeyboard's ids. That alone gives None, and no pid line
        // is logged.
        iface.vendorId = 0x1208;
        QCOMPARE(int(matchProduct(Phase::StartUp, splitKeyboard(), iface).registration), int(Registration::None));
        QVERIFY(!matchProduct(Phase::StartUp, splitKeyboard(), iface).logPidLine);
    }
};

VORTAN_TEST_MAIN(TestDeviceMatching)
#include "tst_devicematching.moc"
