/*
 * Simulated HID backend. plug creates a SimDevice under the backend's mutex, gives it a path and
 * an id, and posts an arrival through the notifier. enumerate, open and openCollection list or
 * open only devices that are still plugged. Each open returns a SimHandle that shares the device
 * and keeps the report lengths chosen at open time. The report calls go through the handle to the
 * device's host methods. An unplugged device stays in the map, so tests can still inspect it by
 * id, but it is no longer listed or opened.
 */
#include "SimHidBackend.h"

#include "platform/HidPaths.h"

#include <algorithm>

namespace {

// What the simulator hands out as an open interface: a share of its device and the report
// lengths it was opened with.
class SimHandle : public HidHandle
{
public:
    explicit SimHandle(std::shared_ptr<SimDevice> d) : device(std::move(d)) { }
    std::shared_ptr<SimDevice> device;
    // These lengths are fixed at open time. When opened by path, each is the longest of its kind
    // over all collections; when opened on one collection, they are that collection's lengths.
    int inputLength = 0;
    int outputLength = 0;
    int featureLength = 0;
    // The longest input report over every collection of the interface, however the handle was
    // opened.
    int longestInput = 0;
};

SimHandle *simHandle(HidHandle *handle)
{
    // Any handle that is not a SimHandle, or a null handle, gives null, so each backend call below
    // falls back to -1, 0 or an empty string.
    return dynamic_cast<SimHandle *>(handle);
}

SimDevice *dev(HidHandle *handle)
{
    SimHandle *h = simHandle(handle);
    return h ? h->device.get() : nullptr;
}

// Every top-level collection of a device's interface, its own (the vendor collection) first.
QList<HidInterfaceInfo> collectionsOf(const SimDevice &d)
{
    const SimDeviceSetup &s = d.setup();
    HidInterfaceInfo info;
    info.path = d.path();
    info.vendorId = s.vendorId;
    info.productId = s.productId;
    info.releaseNumber = s.releaseNumber;
    info.productString = s.productString;
    // A Windows-shaped path supplies its id through HidPaths, so that enumeration and
    // notifications agree; a hidraw path uses the simulator's own id.
    info.deviceId = HidPaths::isWindowsPath(info.path) ? HidPaths::deviceIdFromWindowsPath(info.path) : d.id();
    info.interfaceNumber = 2;
    info.usagePage = 0xFF00;
    info.usage = 0x01;
    info.inputReportLength = s.inputLength;
    info.outputReportLength = s.outputLength;
    info.featureReportLength = s.featureLength;
    QList<HidInterfaceInfo> out { info };
    if (s.extraCollection) {
        // The keyboard- or mouse-class collection of the same interface: same path and id.
        const bool mouse = d.isMouse();
        HidInterfaceInfo extra = info;
        extra.usagePage = 0x01;
        extra.usage = mouse ? 0x02 : 0x06;
        extra.inputReportLength = mouse ? 8 : 9;
        extra.outputReportLength = mouse ? 0 : 2;
        extra.featureReportLength = 0;
        out.append(extra);
    }
    for (int i = 0; i < s.foreignInput.size(); ++i) {
        // The collections whose reports come through the same node.
        HidInterfaceInfo other = info;
        other.usagePage = 0xFF01;
        other.usage = quint16(i + 1);
        other.inputReportLength = int(s.foreignInput.at(i).size());
        other.outputReportLength = 0;
        other.featureReportLength = 0;
        out.append(other);
    }
    return out;
}

SimHandle *makeHandle(const std::shared_ptr<SimDevice> &d, const HidInterfaceInfo *collection)
{
    auto *h = new SimHandle(d);
    for (const HidInterfaceInfo &c : collectionsOf(*d)) {
        // Example: a receiver with input length 20 and foreign reports of 7 and 32 bytes. Opened
        // by path, inputLength and longestInput are both 32. Opened on the 7-byte collection,
        // inputLength is 7 and longestInput is still 32.
        h->longestInput = std::max(h->longestInput, c.inputReportLength);
        if (collection)
            continue;
        // Opened by path: the longest of each kind.
        h->inputLength = std::max(h->inputLength, c.inputReportLength);
        h->outputLength = std::max(h->outputLength, c.outputReportLength);
        h->featureLength = std::max(h->featureLength, c.featureReportLength);
    }
    // The chosen collection's lengths replace the maxima, including any of them that are 0.
    if (collection) {
        h->inputLength = collection->inputReportLength;
        h->outputLength = collection->outputReportLength;
        h->featureLength = collection->featureReportLength;
    }
    return h;
}

} // namespace

SimHidBackend::SimHidBackend() : m_notifier(new SimDeviceNotifier) { }

SimHidBackend::~SimHidBackend()
{
    QMutexLocker lock(&m_mutex);
    // Handles share their device, so a device can outlive the backend. Clearing the callback stops
    // a later self-unplug from calling unplug on a destroyed backend.
    for (const auto &d : qAsConst(m_devices))
        d->setUnplugRequest(nullptr);
}

QString SimHidBackend::makePath(const SimDeviceSetup &setup, quint32 id)
{
    if (!setup.path.isEmpty())
        return setup.path;
    // Hidraw nodes are numbered by their own counter, separate from device ids.
    if (setup.pathStyle == SimDeviceSetup::HidrawPath)
        return QStringLiteral("/dev/hidraw%1").arg(m_nextNode++);
    const bool mouse = setup.kind == SimDeviceSetup::MouseCable || setup.kind == SimDeviceSetup::MouseReceiver;
    const QString guid = mouse ? QStringLiteral("{378de44c-56ef-11d1-bc8c-00a0c91405dd}")
                               : QStringLiteral("{884b96c3-56ef-11d1-bc8c-00a0c91405dd}");
    // Example: vendor 0x1234, product 0x5678 and id 3 give vid_1234&pid_5678 and the id field
    // 00000003, each padded with zeros in lowercase hex.
    return QStringLiteral("\\\\?\\hid#vid_%1&pid_%2&mi_02&col01#8&%3&0&0000#%4")
        .arg(setup.vendorId, 4, 16, QLatin1Char('0'))
        .arg(setup.productId, 4, 16, QLatin1Char('0'))
        .arg(id, 8, 16, QLatin1Char('0'))
        .arg(guid);
}

quint32 SimHidBackend::plug(const SimDeviceSetup &setup)
{
    std::shared_ptr<SimDevice> device;
    {
        QMutexLocker lock(&m_mutex);
        // A fixed deviceId from the setup is used as given; otherwise the next number from the
        // counter.
        const quint32 id = setup.deviceId ? setup.deviceId : m_nextId++;
        device = SimDevice::create(setup, id, makePath(setup, id));
        device->setUnplugRequest([this](quint32 gone) { unplug(gone); });
        m_devices.insert(id, device);
    }
    // The notification is posted after the backend's lock is released.
    postNotification(*device, true);
    return device->id();
}

void SimHidBackend::unplug(quint32 id)
{
    std::shared_ptr<SimDevice> device;
    {
        QMutexLocker lock(&m_mutex);
        device = m_devices.value(id);
    }
    // An unknown id, or a second unplug of the same device, returns here, so each device is
    // announced as removed at most once. The device stays in m_devices.
    if (!device || !device->isPlugged())
        return;
    device->markUnplugged();
    postNotification(*device, false);
}

void SimHidBackend::postNotification(const SimDevice &device, bool arrived)
{
    // A Windows-shaped path is notified under what its name parses to (an odd name gives id 0,
    // which the hub must ignore); a hidraw path under the id the simulator gave it.
    HidPaths::NotificationName n;
    if (HidPaths::isWindowsPath(device.path())) {
        n = HidPaths::parseNotificationName(device.path());
    } else {
        n.deviceId = device.id();
        n.vendorId = device.setup().vendorId;
        n.productId = device.setup().productId;
    }
    if (arrived)
        m_notifier->postArrived(n.deviceId, n.vendorId, n.productId);
    else
        m_notifier->postRemoved(n.deviceId, n.vendorId, n.productId);
}

SimDevice *SimHidBackend::device(quint32 id) const
{
    QMutexLocker lock(&m_mutex);
    // The pointer is not tracked after the lock is released. Unplugged devices are still returned.
    return m_devices.value(id).get();
}

SimDevice *SimHidBackend::deviceOf(HidHandle *handle) const
{
    return dev(handle);
}

QList<quint32> SimHidBackend::pluggedIds() const
{
    QMutexLocker lock(&m_mutex);
    QList<quint32> out;
    for (const auto &d : m_devices) {
        if (d->isPlugged())
            out.append(d->id());
    }
    return out;
}

int SimHidBackend::totalErrors() const
{
    QMutexLocker lock(&m_mutex);
    int total = 0;
    for (const auto &d : m_devices)
        total += d->errors().total();
    return total;
}

QList<HidInterfaceInfo> SimHidBackend::enumerate(quint16 vendorId, quint16 productId)
{
    QMutexLocker lock(&m_mutex);
    QList<HidInterfaceInfo> out;
    for (const auto &d : qAsConst(m_devices)) {
        const SimDeviceSetup &s = d->setup();
        if (!d->isPlugged())
            continue;
        // Vendor 0 and product 0 together list every plugged device. Otherwise both ids must
        // match, so enumerate(0x1234, 0) matches only product 0.
        if ((vendorId || productId) && (s.vendorId != vendorId || s.productId != productId))
            continue;
        out += collectionsOf(*d);
    }
    return out;
}

HidHandle *SimHidBackend::open(const QString &path)
{
    QMutexLocker lock(&m_mutex);
    for (const auto &d : qAsConst(m_devices)) {
        // A device set to fail opening makes the open return null, as a missing path does.
        if (d->path() == path && d->isPlugged() && !d->failOpen())
            return makeHandle(d, nullptr);
    }
    return nullptr;
}

HidHandle *SimHidBackend::openCollection(const HidInterfaceInfo &entry)
{
    QMutexLocker lock(&m_mutex);
    for (const auto &d : qAsConst(m_devices)) {
        if (d->path() != entry.path || !d->isPlugged() || d->failOpen())
            continue;
        for (const HidInterfaceInfo &c : collectionsOf(*d)) {
            if (c.usagePage == entry.usagePage && c.usage == entry.usage)
                return makeHandle(d, &c);
        }
        // When no collection has the entry's usage page and usage, the device is opened as if by
        // path.
        return makeHandle(d, nullptr);
    }
    return nullptr;
}

void SimHidBackend::close(HidHandle *handle)
{
    delete handle;
}

int SimHidBackend::getFeatureReport(HidHandle *handle, uchar *data, int length)
{
    SimDevice *d = dev(handle);
    // Each report call goes to the device's host method, which does its own locking.
    return d ? d->hostGetFeature(data, length) : -1;
}

int SimHidBackend::sendFeatureReport(HidHandle *handle, const uchar *data, int length)
{
    SimDevice *d = dev(handle);
    return d ? d->hostSendFeature(data, length) : -1;
}

int SimHidBackend::write(HidHandle *handle, const uchar *data, int length)
{
    SimDevice *d = dev(handle);
    return d ? d->hostWrite(data, length) : -1;
}

int SimHidBackend::readTimeout(HidHandle *handle, uchar *data, int length, int ms)
{
    SimDevice *d = dev(handle);
    return d ? d->hostRead(data, length, ms) : -1;
}

QString SimHidBackend::productString(HidHandle *handle)
{
    SimDevice *d = dev(handle);
    return d ? d->setup().productString : QString();
}

quint16 SimHidBackend::releaseNumber(HidHandle *handle)
{
    SimDevice *d = dev(handle);
    return d ? d->setup().releaseNumber : 0;
}

int SimHidBackend::inputReportLength(HidHandle *handle)
{
    SimHandle *h = simHandle(handle);
    // Reads the length stored in the handle at open, not the device's setup.
    return h ? h->inputLength : 0;
}

int SimHidBackend::outputReportLength(HidHandle *handle)
{
    SimHandle *h = simHandle(handle);
    return h ? h->outputLength : 0;
}

int SimHidBackend::featureReportLength(HidHandle *handle)
{
    SimHandle *h = simHandle(handle);
    return h ? h->featureLength : 0;
}

int SimHidBackend::longestInputReportLength(HidHandle *handle)
{
    SimHandle *h = simHandle(handle);
    return h ? h->longestInput : 0;
}

quint32 SimHidBackend::deviceIdForPath(const QString &path)
{
    if (HidPaths::isWindowsPath(path))
        return HidPaths::deviceIdFromWindowsPath(path);
    // As sysfs tells it: the device that holds the node now; a node whose device has gone names
    // none (a device plugged in again at once may get the node of the one that left).
    QMutexLocker lock(&m_mutex);
    // Only a plugged device counts, so a path whose device has gone gives 0 until another plugged
    // device holds it.
    for (const auto &d : qAsConst(m_devices)) {
        if (d->path() == path && d->isPlugged())
            return d->id();
    }
    return 0;
}
