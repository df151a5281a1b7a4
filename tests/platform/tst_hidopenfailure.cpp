// A node of a catalogue device that the Linux backend may not open: the backend says why, once per
// node, device and reason, in the hub's log and on standard error. The nodes here are files of a
// test folder (a mode-000 file, a path with nothing behind it); as root, who may open any file,
// the open(2) that tries a node is replaced by one that fails with the errno of the case.

#include "TestSupport.h"

#include "platform/HidBackend.h"
#include "platform/linux/HidBackendLinux.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest/QtTest>

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr quint16 Vendor = 0x1209;
constexpr quint16 Product = 0x0001;

bool runningAsRoot()
{
    return ::geteuid() == 0;
}

// Everything written to standard error while it lives.
class StderrCapture
{
public:
    StderrCapture()
    {
        std::fflush(stderr);
        m_saved = ::dup(STDERR_FILENO);
        m_file.open();
        ::dup2(m_file.handle(), STDERR_FILENO);
    }
    ~StderrCapture() { restore(); }

    QString text()
    {
        restore();
        QFile read(m_file.fileName());
        read.open(QIODevice::ReadOnly);
        return QString::fromLocal8Bit(read.readAll());
    }

private:
    void restore()
    {
        if (m_saved < 0)
            return;
        std::fflush(stderr);
        ::dup2(m_saved, STDERR_FILENO);
        ::close(m_saved);
        m_saved = -1;
    }

    QTemporaryFile m_file;
    int m_saved = -1;
};

HidInterfaceInfo entryFor(const QString &path, quint16 vendorId = Vendor, quint16 productId = Product)
{
    HidInterfaceInfo entry;
    entry.path = path;
    entry.vendorId = vendorId;
    entry.productId = productId;
    return entry;
}

} // namespace

class TstHidOpenFailure : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void lineOnceWithItsReason_data();
    void lineOnceWithItsReason();
    void devicesOutsideTheCatalogueSayNothing();
    void newLineForAnotherReasonOrDevice();

private:
    // The backend watches Vendor:Product with the rule below; its lines land in `lines`.
    void watch(HidBackendLinux &backend);

    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_rule;
    QStringList m_lines;
};

void TstHidOpenFailure::init()
{
    m_dir.reset(new QTemporaryDir);
    QVERIFY(m_dir->isValid());
    // A folder name with a space and a quote: the command in the line must still paste as it is.
    QVERIFY(QDir(m_dir->path()).mkpath(QStringLiteral("it's VORTAN")));
    m_rule = m_dir->filePath(QStringLiteral("it's VORTAN/70-vortan-hub.rules"));
    m_lines.clear();
}

void TstHidOpenFailure::cleanup()
{
    m_dir.reset();
}

void TstHidOpenFailure::watch(HidBackendLinux &backend)
{
    HidOpenFailureWatch watch;
    watch.devices.insert(hidDeviceKey(Vendor, Product));
    watch.udevRule = m_rule;
    watch.log = [this](const QString &line) { m_lines.append(line); };
    backend.watchOpenFailures(watch);
}

void TstHidOpenFailure::lineOnceWithItsReason_data()
{
    QTest::addColumn<QString>("node");     // "mode 000" or "missing"
    QTest::addColumn<int>("injected");     // the errno of the replaced open(2); 0 = the real one
    QTest::addColumn<QString>("reason");
    QTest::addColumn<bool>("namesRule");

    // Only root may open a mode-000 file: for root the refusal is injected.
    QTest::newRow("permission denied") << "mode 000" << (runningAsRoot() ? EACCES : 0)
                                       << "permission denied (EACCES)" << true;
    QTest::newRow("not permitted") << "mode 000" << EPERM << "operation not permitted (EPERM)" << true;
    QTest::newRow("busy") << "mode 000" << EBUSY << "the device is busy (EBUSY)" << false;
    // Nothing behind the path: the real open(2) says ENOENT, for root too.
    QTest::newRow("node gone") << "missing" << 0 << "no such node (ENOENT)" << false;
    QTest::newRow("another errno") << "mode 000" << ENXIO << QString("%1 (errno %2)").arg(qt_error_string(ENXIO)).arg(ENXIO) << false;
}

void TstHidOpenFailure::lineOnceWithItsReason()
{
    QFETCH(QString, node);
    QFETCH(int, injected);
    QFETCH(QString, reason);
    QFETCH(bool, namesRule);

    QString path = m_dir->filePath(QStringLiteral("hidraw-missing"));
    if (node == QLatin1String("mode 000")) {
        path = m_dir->filePath(QStringLiteral("hidraw-locked"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();
        QVERIFY(::chmod(QFile::encodeName(path).constData(), 0) == 0);
    }

    HidBackendLinux backend(m_dir->path());
    watch(backend);
    QStringList probed;
    // Never hand a plain file to hidapi: every case here must fail in the probe.
    backend.setNodeProbe([&](const QString &tried) {
        probed.append(tried);
        if (injected)
            return injected;
        const int fd = ::open(QFile::encodeName(tried).constData(), O_RDWR | O_CLOEXEC);
        if (fd >= 0) {
            ::close(fd);
            return 0;
        }
        return errno;
    });

    StderrCapture err;
    // The scan opens every collection of a node, and an arrival tries the node again.
    for (int attempt = 0; attempt < 3; ++attempt)
        QVERIFY(!backend.openCollection(entryFor(path)));
    const QString printed = err.text();

    QVERIFY(!probed.isEmpty());
    QCOMPARE(m_lines.size(), 1);
    const QString line = m_lines.first();
    QVERIFY2(line.startsWith(QStringLiteral("cannot open ") + path
                             + QStringLiteral(" of the device with vendor id 0x1209, product id 0x0001: ") + reason),
             qPrintable(line));
    if (namesRule) {
        QVERIFY2(line.contains(QStringLiteral("udev rule ") + m_rule), qPrintable(line));
        // The two commands, the rule's path quoted for the shell.
        const QString quoted = QStringLiteral("'") + m_dir->path() + QStringLiteral("/it'\\''s VORTAN/70-vortan-hub.rules'");
        QVERIFY2(line.contains(QStringLiteral("\"sudo cp ") + quoted + QStringLiteral(" /etc/udev/rules.d/\"")),
                 qPrintable(line));
        QVERIFY2(line.contains(QStringLiteral("\"sudo udevadm control --reload && sudo udevadm trigger\"")),
                 qPrintable(line));
    } else {
        QVERIFY2(!line.contains(QStringLiteral("udev")), qPrintable(line));
    }
    // The same line, once, for whoever started the hub from a terminal.
    QCOMPARE(printed, line + QLatin1Char('\n'));
}

void TstHidOpenFailure::devicesOutsideTheCatalogueSayNothing()
{
    const QString path = m_dir->filePath(QStringLiteral("hidraw-missing"));
    StderrCapture err;
    {
        // Nothing watched yet.
        HidBackendLinux backend(m_dir->path());
        QVERIFY(!backend.openCollection(entryFor(path)));
        // Watched, but another device: another vendor, another product.
        watch(backend);
        QVERIFY(!backend.openCollection(entryFor(path, 0x1234, Product)));
        QVERIFY(!backend.openCollection(entryFor(path, Vendor, 0x0002)));
        // A node opened by its path alone whose device sysfs does not know: no ids, no line.
        QVERIFY(!backend.open(path));
    }
    QCOMPARE(err.text(), QString());
    QCOMPARE(m_lines, QStringList());
}

// A node opened by its path finds its device through sysfs. A second reason on the same node gets
// its line, a reason already told does not; a node name that comes back with another device (its
// HID device number grows with each connection) is told again.
void TstHidOpenFailure::newLineForAnotherReasonOrDevice()
{
    const QString node = QStringLiteral("/dev/hidraw4242");
    if (QFile::exists(node))
        QSKIP("this machine has a node of that name");
    const QString sysfs = m_dir->filePath(QStringLiteral("sys"));
    const QString classDir = sysfs + QStringLiteral("/class/hidraw/hidraw4242");
    QVERIFY(QDir().mkpath(classDir));
    auto connect = [&](const QString &hidName) {
        const QString target = sysfs + QStringLiteral("/devices/usb1/") + hidName;
        QDir().mkpath(target);
        QFile::remove(classDir + QStringLiteral("/device"));
        return QFile::link(target, classDir + QStringLiteral("/device"));
    };
    QVERIFY(connect(QStringLiteral("0003:1209:0001.00A1")));

    HidBackendLinux backend(sysfs);
    watch(backend);
    int error = EACCES;
    backend.setNodeProbe([&](const QString &) { return error; });

    StderrCapture err;
    QVERIFY(!backend.open(node));
    QVERIFY(!backend.open(node));
    QCOMPARE(m_lines.size(), 1);
    QVERIFY(m_lines.last().contains(QStringLiteral("(EACCES)")));

    error = EBUSY;
    QVERIFY(!backend.open(node));
    QCOMPARE(m_lines.size(), 2);
    QVERIFY(m_lines.last().contains(QStringLiteral("(EBUSY)")));

    error = EACCES;
    QVERIFY(!backend.open(node));
    QCOMPARE(m_lines.size(), 2);

    // Plugged in again: the same node name, the next HID device number.
    QVERIFY(connect(QStringLiteral("0003:1209:0001.00A2")));
    QVERIFY(!backend.open(node));
    QVERIFY(!backend.open(node));
    QCOMPARE(m_lines.size(), 3);
    QVERIFY(m_lines.last().startsWith(QStringLiteral("cannot open /dev/hidraw4242 of the device with vendor id 0x1209, "
                                                     "product id 0x0001: permission denied (EACCES)")));
    QCOMPARE(err.text(), m_lines.join(QLatin1Char('\n')) + QLatin1Char('\n'));
}

VORTAN_TEST_MAIN(TstHidOpenFailure)
#include "tst_hidopenfailure.moc"
