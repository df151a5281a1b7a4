/*
 * Gives HID access on Linux through hidapi. Enumeration lists each hidraw node once and splits it
 * into one entry per collection parsed from the node's sysfs report descriptor. Opening first
 * tries the node with open(2), so that a failure carries an errno. It then wraps hidapi's device
 * in a LinuxHandle holding report lengths picked for the collection asked for, or the longest of
 * each kind when only a path is given. Every hidapi call on a handle runs under that handle's
 * mutex, and readTimeout holds it only in short slices. Open failures of watched vendor and
 * product pairs are written once per node, device id and errno, to the watch's log and to stderr.
 */
#include "HidBackendLinux.h"

#include "HidReportDescriptor.h"
#include "platform/Clock.h"
#include "platform/HidPaths.h"

#include <QElapsedTimer>
#include <QFile>
#include <QMutex>
#include <QSet>

#include <hidapi/hidapi.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>

namespace {

// The HidHandle this backend gives out. Apart from device and mutex, its fields are filled once in
// openNode and read afterwards without the lock.
class LinuxHandle : public HidHandle
{
public:
    hid_device *device = nullptr;
    QMutex mutex; // no two hidapi calls on one handle overlap
    QString productString;
    quint16 releaseNumber = 0;
    int inputLength = 0;
    int outputLength = 0;
    int featureLength = 0;
    int longestInput = 0; // of any collection of the node
};

// Null both for a handle of another backend (the cast fails) and for one whose device pointer is
// null, so every call below answers -1 or 0 instead of passing null to hidapi.
LinuxHandle *linuxHandle(HidHandle *handle)
{
    auto *h = dynamic_cast<LinuxHandle *>(handle);
    return h && h->device ? h : nullptr;
}

QString wideText(const wchar_t *text)
{
    return text ? QString::fromWCharArray(text) : QString();
}

// The errno of opening the node as hidapi does; 0 when it opens.
int openErrno(const QString &path)
{
    // The descriptor is closed at once: only the errno counts, because hidapi opens the node
    // itself.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDWR | O_CLOEXEC);
    if (fd < 0)
        return errno;
    ::close(fd);
    return 0;
}

// A path as one word of a shell command, so the command can be pasted as it is.
QString shellQuoted(const QString &text)
{
    QString quoted = text;
    // Each ' becomes '\'' (close, escaped quote, reopen), so a/b'c gives 'a/b'\''c'.
    quoted.replace(QLatin1Char('\''), QLatin1String("'\\''"));
    return QLatin1Char('\'') + quoted + QLatin1Char('\'');
}

} // namespace

// The descriptor and id lookups come in as functions, so the expansion works on any
// hid_device_info list; enumerate passes the sysfs reads.
QList<HidInterfaceInfo> HidBackendLinux::entriesFromList(const hid_device_info *list,
                                                         const std::function<QByteArray(const QString &)> &descriptorFor,
                                                         const std::function<quint32(const QString &)> &idFor)
{
    QList<HidInterfaceInfo> out;
    QSet<QString> seen;
    for (const hid_device_info *e = list; e; e = e->next) {
        const QString path = QString::fromLocal8Bit(e->path ? e->path : "");
        // A path listed again is skipped: the first pass over its descriptor already made entries
        // for all of its collections.
        if (path.isEmpty() || seen.contains(path))
            continue;
        seen.insert(path);

        HidInterfaceInfo base;
        base.path = path;
        base.vendorId = e->vendor_id;
        base.productId = e->product_id;
        base.releaseNumber = e->release_number;
        base.productString = wideText(e->product_string);
        base.interfaceNumber = e->interface_number;
        base.usagePage = e->usage_page;
        base.usage = e->usage;
        base.deviceId = idFor(path);

        bool ok = false;
        const QList<HidCollectionInfo> collections = HidReportDescriptor::parse(descriptorFor(path), &ok);
        // An unreadable or unparsable descriptor, or one without collections, still lists the node
        // once, with hidapi's usage page and usage and the lengths as base has them.
        if (!ok || collections.isEmpty()) {
            out.append(base);
            continue;
        }
        // One entry per collection, all sharing path and device id. For example, a node with a
        // keyboard collection and a vendor collection gives two entries, and openCollection picks
        // different lengths for each.
        for (const HidCollectionInfo &c : collections) {
            HidInterfaceInfo info = base;
            info.usagePage = c.usagePage;
            info.usage = c.usage;
            info.inputReportLength = c.inputReportLength;
            info.outputReportLength = c.outputReportLength;
            info.featureReportLength = c.featureReportLength;
            out.append(info);
        }
    }
    return out;
}

HidBackendLinux::HandleLengths HidBackendLinux::handleLengths(const QList<HidCollectionInfo> &collections,
                                                              const HidInterfaceInfo *collection)
{
    HandleLengths out;
    const HidCollectionInfo *own = nullptr;
    for (const HidCollectionInfo &c : collections) {
        // longestInput spans every collection in both outcomes, whatever collection the handle was
        // opened for.
        out.longestInput = std::max(out.longestInput, c.inputReportLength);
        // When the descriptor repeats a usage page and usage, the first such collection is the one
        // used.
        if (collection && !own && c.usagePage == collection->usagePage && c.usage == collection->usage)
            own = &c;
    }
    if (own) {
        // The collection the device was recognised by: its lengths, not the node's longest.
        out.input = own->inputReportLength;
        out.output = own->outputReportLength;
        out.feature = own->featureReportLength;
        return out;
    }
    // Opened by path (or for a collection the descriptor does not list): the longest of each kind.
    for (const HidCollectionInfo &c : collections) {
        out.input = std::max(out.input, c.inputReportLength);
        out.output = std::max(out.output, c.outputReportLength);
        out.feature = std::max(out.feature, c.featureReportLength);
    }
    return out;
}

HidBackendLinux::HidBackendLinux(const QString &sysfsRoot) : m_sysfsRoot(sysfsRoot)
{
    // Every later call checks this flag: without a successful hid_init, enumerate gives an empty
    // list and opening gives null.
    m_initialised = hid_init() == 0;
}

HidBackendLinux::~HidBackendLinux()
{
    // hid_exit is paired only with a hid_init that succeeded.
    if (m_initialised)
        hid_exit();
}

QByteArray HidBackendLinux::reportDescriptor(const QString &path) const
{
    // A path with no hidraw node name gives an empty descriptor without reading sysfs.
    const QString node = HidPaths::hidrawNodeName(path);
    if (node.isEmpty())
        return QByteArray();
    QFile file(m_sysfsRoot + QStringLiteral("/class/hidraw/") + node + QStringLiteral("/device/report_descriptor"));
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray();
    return file.read(4096); // HID_MAX_DESCRIPTOR_SIZE
}

QList<HidInterfaceInfo> HidBackendLinux::enumerate(quint16 vendorId, quint16 productId)
{
    if (!m_initialised)
        return {};
    // Zero ids match every device in hidapi's enumeration. The list is freed only after
    // entriesFromList has copied everything it needs out of it.
    hid_device_info *list = hid_enumerate(vendorId, productId);
    const QList<HidInterfaceInfo> out = entriesFromList(
        list, [this](const QString &path) { return reportDescriptor(path); },
        [this](const QString &path) { return deviceIdForPath(path); });
    hid_free_enumeration(list);
    return out;
}

HidHandle *HidBackendLinux::open(const QString &path)
{
    return openNode(path, nullptr);
}

HidHandle *HidBackendLinux::openCollection(const HidInterfaceInfo &entry)
{
    return openNode(entry.path, &entry);
}

HidHandle *HidBackendLinux::openNode(const QString &path, const HidInterfaceInfo *collection)
{
    if (!m_initialised)
        return nullptr;
    // The node is tried with open(2) first: hidapi only says that it failed, and the errno is what
    // tells the user why (the node is root's, another program holds it, it has gone).
    const NodeProbe probe = nodeProbe();
    // nodeProbe copies the probe function under m_watchMutex, so the probe itself runs without
    // that lock.
    if (const int error = probe(path)) {
        reportOpenFailure(path, collection, error);
        return nullptr;
    }
    hid_device *device = hid_open_path(path.toLocal8Bit().constData());
    if (!device) {
        // The second probe follows hidapi's failure. A 0 here means the node opens but hidapi
        // could not use it, and openFailureLine words that case separately.
        reportOpenFailure(path, collection, probe(path));
        return nullptr;
    }
    auto *h = new LinuxHandle;
    h->device = device;
    // The release number and product string are copied now, so their getters need no hidapi call
    // and no lock.
    if (hid_device_info *info = hid_get_device_info(device)) { // owned by the handle
        h->releaseNumber = info->release_number;
        h->productString = wideText(info->product_string);
    }
    // The descriptor is read again at open, and parse's ok flag is not asked for. A descriptor
    // that yields no collections leaves the lengths as HandleLengths starts them.
    const HandleLengths lengths = handleLengths(HidReportDescriptor::parse(reportDescriptor(path)), collection);
    h->inputLength = lengths.input;
    h->outputLength = lengths.output;
    h->featureLength = lengths.feature;
    h->longestInput = lengths.longestInput;
    return h;
}

void HidBackendLinux::close(HidHandle *handle)
{
    // A plain cast, not linuxHandle, so a handle whose device is already null is still deleted.
    if (auto *h = dynamic_cast<LinuxHandle *>(handle)) {
        {
            // Taking the mutex makes close wait for a hidapi call in progress on another thread
            // before hid_close runs.
            QMutexLocker lock(&h->mutex);
            if (h->device)
                hid_close(h->device);
            h->device = nullptr;
        }
        delete h;
    }
}

int HidBackendLinux::getFeatureReport(HidHandle *handle, uchar *data, int length)
{
    LinuxHandle *h = linuxHandle(handle);
    // -1 for a foreign or closed handle, a null buffer or a length below 1, the same value hidapi
    // returns on failure.
    if (!h || !data || length < 1)
        return -1;
    QMutexLocker lock(&h->mutex);
    return hid_get_feature_report(h->device, data, size_t(length));
}

int HidBackendLinux::sendFeatureReport(HidHandle *handle, const uchar *data, int length)
{
    LinuxHandle *h = linuxHandle(handle);
    if (!h || !data || length < 1)
        return -1;
    QMutexLocker lock(&h->mutex);
    return hid_send_feature_report(h->device, data, size_t(length));
}

int HidBackendLinux::write(HidHandle *handle, const uchar *data, int length)
{
    LinuxHandle *h = linuxHandle(handle);
    if (!h || !data || length < 1)
        return -1;
    QMutexLocker lock(&h->mutex);
    return hid_write(h->device, data, size_t(length));
}

int HidBackendLinux::readTimeout(HidHandle *handle, uchar *data, int length, int ms)
{
    LinuxHandle *h = linuxHandle(handle);
    if (!h || !data || length < 1)
        return -1;
    // Never hold the handle for the whole wait: read in slices of at most ReadSliceMs and let a
    // feature call of another thread in between.
    const qint64 budgetUs = ms < 0 ? -1 : Clock::scaledUs(ms);
    QElapsedTimer elapsed;
    elapsed.start();
    for (;;) {
        int sliceMs = ReadSliceMs;
        if (budgetUs >= 0) {
            const qint64 leftUs = budgetUs - elapsed.nsecsElapsed() / 1000;
            // The remaining microseconds are rounded up to whole ms and capped at ReadSliceMs. For
            // example, 2500 µs left gives a 3 ms slice, and nothing left gives 0, a read that does
            // not wait.
            sliceMs = int(std::min<qint64>(ReadSliceMs, std::max<qint64>(0, (leftUs + 999) / 1000)));
        }
        int result;
        {
            QMutexLocker lock(&h->mutex);
            result = hid_read_timeout(h->device, data, size_t(length), sliceMs);
        }
        // Data (a positive count) or an error (-1) ends the wait at once; 0 means the slice passed
        // empty.
        if (result != 0)
            return result;
        // The budget is checked after the read, so even ms 0 makes one attempt that does not wait.
        if (budgetUs >= 0 && elapsed.nsecsElapsed() / 1000 >= budgetUs)
            return 0;
    }
}

// This getter and the ones below return what openNode cached, without the handle's mutex. They
// give empty or 0 for a foreign or closed handle.
QString HidBackendLinux::productString(HidHandle *handle)
{
    LinuxHandle *h = linuxHandle(handle);
    return h ? h->productString : QString();
}

quint16 HidBackendLinux::releaseNumber(HidHandle *handle)
{
    LinuxHandle *h = linuxHandle(handle);
    return h ? h->releaseNumber : 0;
}

int HidBackendLinux::inputReportLength(HidHandle *handle)
{
    LinuxHandle *h = linuxHandle(handle);
    return h ? h->inputLength : 0;
}

int HidBackendLinux::outputReportLength(HidHandle *handle)
{
    LinuxHandle *h = linuxHandle(handle);
    return h ? h->outputLength : 0;
}

int HidBackendLinux::featureReportLength(HidHandle *handle)
{
    LinuxHandle *h = linuxHandle(handle);
    return h ? h->featureLength : 0;
}

int HidBackendLinux::longestInputReportLength(HidHandle *handle)
{
    LinuxHandle *h = linuxHandle(handle);
    return h ? h->longestInput : 0;
}

quint32 HidBackendLinux::deviceIdForPath(const QString &path)
{
    // The same sysfs root and rule as enumeration, so entries and failure keys carry the same id.
    return HidPaths::deviceIdForPath(path, m_sysfsRoot);
}

void HidBackendLinux::watchOpenFailures(const HidOpenFailureWatch &watch)
{
    QMutexLocker lock(&m_watchMutex);
    // Stored as a copy; reportOpenFailure takes a copy back out, so the log callback runs without
    // m_watchMutex.
    m_watch = watch;
}

void HidBackendLinux::setNodeProbe(NodeProbe probe)
{
    QMutexLocker lock(&m_watchMutex);
    // Replaces openErrno for every later open; an empty function brings openErrno back.
    m_probe = std::move(probe);
}

QString HidBackendLinux::openFailureLine(const QString &path, quint16 vendorId, quint16 productId, int error,
                                         const QString &udevRule)
{
    QString reason;
    switch (error) {
    case EACCES:
        reason = QStringLiteral("permission denied (EACCES)");
        break;
    case EPERM:
        reason = QStringLiteral("operation not permitted (EPERM)");
        break;
    case EBUSY:
        reason = QStringLiteral("the device is busy (EBUSY): another program holds it");
        break;
    case ENOENT:
        reason = QStringLiteral("no such node (ENOENT): the device was pulled out or its node was not made");
        break;
    // 0 comes from the second probe in openNode: the node opened, so the failure lies with hidapi.
    case 0:
        reason = QStringLiteral("the node opens, but hidapi could not use it as a HID device");
        break;
    default:
        // Any other errno is worded by Qt's qt_error_string, with the number appended.
        reason = QStringLiteral("%1 (errno %2)").arg(qt_error_string(error), QString::number(error));
        break;
    }
    // The value is padded to four hex digits, so 0x46d prints as 0x046d.
    const auto hex4 = [](quint16 value) { return QStringLiteral("0x%1").arg(value, 4, 16, QLatin1Char('0')); };
    QString line = QStringLiteral("cannot open ") + path + QStringLiteral(" of the device with vendor id ")
                   + hex4(vendorId) + QStringLiteral(", product id ") + hex4(productId) + QStringLiteral(": ")
                   + reason;
    // The install hint is added only for permission errors, and only when the watch names a rule
    // file.
    if ((error == EACCES || error == EPERM) && !udevRule.isEmpty()) {
        // Without the rule the node stays root's: say which file gives the user access and how
        // to install it.
        line += QStringLiteral(". The udev rule ") + udevRule
                + QStringLiteral(" gives the user at the seat access; install it with \"sudo cp ")
                + shellQuoted(udevRule)
                + QStringLiteral(" /etc/udev/rules.d/\" and \"sudo udevadm control --reload && sudo udevadm trigger\""
                                 " (or plug the device in again)");
    }
    return line;
}

HidBackendLinux::NodeProbe HidBackendLinux::nodeProbe()
{
    QMutexLocker lock(&m_watchMutex);
    if (m_probe)
        return m_probe;
    // With no probe set, the plain open(2) test above is used.
    return openErrno;
}

void HidBackendLinux::reportOpenFailure(const QString &path, const HidInterfaceInfo *collection, int error)
{
    quint16 vendorId = 0;
    quint16 productId = 0;
    // For a collection entry, vendor and product come from that entry. For a bare path they come
    // from the sysfs HID name, and a name that does not parse reports nothing.
    if (collection) {
        vendorId = collection->vendorId;
        productId = collection->productId;
    } else {
        HidPaths::HidSysfsName name;
        if (!HidPaths::parseHidSysfsName(HidPaths::sysfsHidNameForNode(path, m_sysfsRoot), &name))
            return;
        vendorId = name.vendorId;
        productId = name.productId;
    }
    // One line per node, device (a node's name comes back with the next device) and reason: the
    // scan opens every collection of a node, and arrivals try again.
    const QString key = path + QLatin1Char('|') + QString::number(deviceIdForPath(path)) + QLatin1Char('|')
                        + QString::number(error);
    HidOpenFailureWatch watch;
    {
        QMutexLocker lock(&m_watchMutex);
        // Only devices in the watch are reported, and each key only once for the rest of the run.
        // A key looks like "/dev/hidraw3|7|13": the same node failing again with another device id
        // or another errno is written again.
        if (!m_watch.devices.contains(hidDeviceKey(vendorId, productId)) || m_reported.contains(key))
            return;
        m_reported.insert(key);
        watch = m_watch;
    }
    const QString line = openFailureLine(path, vendorId, productId, error, watch.udevRule);
    // The log callback is optional, while the stderr line below is always written.
    if (watch.log)
        watch.log(line);
    // Also for the user who started the hub from a terminal.
    std::fprintf(stderr, "%s\n", line.toLocal8Bit().constData());
    std::fflush(stderr);
}
