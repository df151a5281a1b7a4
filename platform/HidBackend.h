#pragma once

#include <QList>
#include <QSet>
#include <QString>
#include <QtGlobal>

#include <functional>

// One top-level collection of a HID interface, as enumeration reports it. All collections of one
// interface (one hidraw node) share its path and device id; each carries its own report lengths
// with Windows semantics: per report kind, the longest report of the collection in bytes + 1 for
// the report id byte, 0 when the collection has no report of that kind.
struct HidInterfaceInfo
{
    QString path;
    quint16 vendorId = 0;
    quint16 productId = 0;
    quint16 releaseNumber = 0;
    QString productString;
    quint32 deviceId = 0; // never 0 for a usable interface; 0 means "ignore"
    int interfaceNumber = -1;
    quint16 usagePage = 0;
    quint16 usage = 0;
    int inputReportLength = 0;
    int outputReportLength = 0;
    int featureReportLength = 0;
};

// The devices whose nodes the hub means to open, and where a backend says why one of their nodes
// could not be opened. A device that is attached but cannot be opened would otherwise look as if
// it were not there at all.
struct HidOpenFailureWatch
{
    // Vendor and product ids (hidDeviceKey) of the devices the hub means to use; the nodes of other
    // devices fail to open without a word.
    QSet<quint32> devices;
    // The udev rule that gives the user access to those devices, named when access is refused.
    QString udevRule;
    // Takes each line (the hub's log).
    std::function<void(const QString &)> log;
};

inline quint32 hidDeviceKey(quint16 vendorId, quint16 productId)
{
    return (quint32(vendorId) << 16) | productId;
}

// An open interface; what it holds belongs to the backend that opened it.
class HidHandle
{
public:
    virtual ~HidHandle() = default;
};

// The HID service the hub talks to: hidapi on hidraw on Linux, or the device simulator.
// Every call may come from any thread; calls on one handle are serialised by the backend.
// Buffers hold the report id in byte 0, as hidapi's do.
class HidBackend
{
public:
    virtual ~HidBackend() = default;

    // Every interface, or those of one vendor and product id (0, 0 = all).
    virtual QList<HidInterfaceInfo> enumerate(quint16 vendorId = 0, quint16 productId = 0) = 0;
    // The interface at `path`, or null when it can't be opened.
    virtual HidHandle *open(const QString &path) = 0;
    // The interface of `entry`, opened for the one collection the entry names (its usage page and
    // usage): the handle's report lengths are that collection's. On Linux one node carries every
    // collection of its interface, and the lengths a device was recognised by are its own
    // collection's, not the node's longest. The default opens the path.
    virtual HidHandle *openCollection(const HidInterfaceInfo &entry) { return open(entry.path); }
    virtual void close(HidHandle *handle) = 0;

    // Fetches a feature report: data[0] names the report id on entry. Returns the bytes read
    // (report id included) or -1.
    virtual int getFeatureReport(HidHandle *handle, uchar *data, int length) = 0;
    // Sends a feature report; returns the bytes sent or -1.
    virtual int sendFeatureReport(HidHandle *handle, const uchar *data, int length) = 0;
    // Writes an output report; returns the bytes written or -1.
    virtual int write(HidHandle *handle, const uchar *data, int length) = 0;
    // Reads one input report, waiting at most `ms` of the hub's clock (the backend scales it;
    // 0 = don't wait). Returns the bytes read, 0 on time-out, -1 on error or when the device is gone.
    virtual int readTimeout(HidHandle *handle, uchar *data, int length, int ms) = 0;

    virtual QString productString(HidHandle *handle) = 0;
    virtual quint16 releaseNumber(HidHandle *handle) = 0;
    // Report lengths of the opened interface (Windows semantics, see HidInterfaceInfo): of its
    // collection when it was opened for one, else the longest of each kind.
    virtual int inputReportLength(HidHandle *handle) = 0;
    virtual int outputReportLength(HidHandle *handle) = 0;
    virtual int featureReportLength(HidHandle *handle) = 0;
    // The longest input report of any collection of the interface (report id included): what a
    // read must take so that a report of another collection is never cut.
    virtual int longestInputReportLength(HidHandle *handle) { return inputReportLength(handle); }

    // The device id of the interface at `path` (0 when it has none): the one rule that
    // registration and arrival both use.
    virtual quint32 deviceIdForPath(const QString &path) = 0;

    // From now on, a node of a watched device that cannot be opened is reported: one line per node,
    // device and reason, however often it is tried again. A backend whose opens cannot fail that way
    // (the simulator) says nothing.
    virtual void watchOpenFailures(const HidOpenFailureWatch &watch) { Q_UNUSED(watch) }
};

// The backend picked at start-up (the Linux one unless the simulator was chosen).
HidBackend *hidBackend();
// Installs a backend (not owned); null restores the Linux backend.
void setHidBackend(HidBackend *backend);
