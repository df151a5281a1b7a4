#pragma once

#include "platform/HidBackend.h"

#include <QByteArray>
#include <QMutex>
#include <QSet>
#include <QString>

#include <functional>

struct hid_device_info;
struct HidCollectionInfo;

// The HID service on Linux: Debian's hidapi on hidraw, unmodified. What the hub needs beyond
// hidapi lives here: one enumeration entry per top-level collection with Windows-style report
// lengths from the node's report descriptor in sysfs (an interface opened for one collection
// reports that collection's), device ids from the kernel's HID device name, one mutex per open
// handle (hidapi rewrites a handle's error text in every call), and a timed read taken in slices
// so that a feature call from the GUI thread waits at most one slice. A node of a watched device
// that does not open is reported with its reason (see watchOpenFailures).
class HidBackendLinux : public HidBackend
{
public:
    explicit HidBackendLinux(const QString &sysfsRoot = QStringLiteral("/sys"));
    ~HidBackendLinux() override;

    QList<HidInterfaceInfo> enumerate(quint16 vendorId = 0, quint16 productId = 0) override;
    HidHandle *open(const QString &path) override;
    HidHandle *openCollection(const HidInterfaceInfo &entry) override;
    void close(HidHandle *handle) override;
    int getFeatureReport(HidHandle *handle, uchar *data, int length) override;
    int sendFeatureReport(HidHandle *handle, const uchar *data, int length) override;
    int write(HidHandle *handle, const uchar *data, int length) override;
    int readTimeout(HidHandle *handle, uchar *data, int length, int ms) override;
    QString productString(HidHandle *handle) override;
    quint16 releaseNumber(HidHandle *handle) override;
    int inputReportLength(HidHandle *handle) override;
    int outputReportLength(HidHandle *handle) override;
    int featureReportLength(HidHandle *handle) override;
    int longestInputReportLength(HidHandle *handle) override;
    quint32 deviceIdForPath(const QString &path) override;
    void watchOpenFailures(const HidOpenFailureWatch &watch) override;

    // The open(2) by which a node is tried before hidapi opens it: the errno of opening the node
    // for reading and writing, as hidapi does, or 0 when it opens. A node that does not open is
    // not handed to hidapi. Tests replace it (they run as root, who may open any node); null
    // restores open(2).
    using NodeProbe = std::function<int(const QString &path)>;
    void setNodeProbe(NodeProbe probe);

    // The line for a node that did not open: the node, the device's ids, the reason (the errno of
    // the probe) and, when access was refused, the udev rule and the two commands that install it.
    static QString openFailureLine(const QString &path, quint16 vendorId, quint16 productId, int error,
                                   const QString &udevRule);

    // The longest slice, in real milliseconds, for which a timed read holds the handle's mutex.
    static constexpr int ReadSliceMs = 10;

    // The entries of hidapi's list, grouped by path (hidapi repeats a path once per usage pair)
    // and expanded to one entry per top-level collection of `descriptorFor(path)`. A node whose
    // descriptor cannot be read or parsed keeps one entry with no report lengths.
    static QList<HidInterfaceInfo> entriesFromList(const hid_device_info *list,
                                                   const std::function<QByteArray(const QString &)> &descriptorFor,
                                                   const std::function<quint32(const QString &)> &idFor);

    // The report lengths a handle reports: those of `collection` (matched by usage page and
    // usage) when the node's collections list it, else the longest of each kind; and the longest
    // input report of any collection, which every read must take whole.
    struct HandleLengths
    {
        int input = 0;
        int output = 0;
        int feature = 0;
        int longestInput = 0;
    };
    static HandleLengths handleLengths(const QList<HidCollectionInfo> &collections, const HidInterfaceInfo *collection);

private:
    QByteArray reportDescriptor(const QString &path) const;
    // Opens the node; the handle's lengths are those of `collection` when the descriptor lists it.
    HidHandle *openNode(const QString &path, const HidInterfaceInfo *collection);
    NodeProbe nodeProbe();
    // Writes the line for a node that did not open (`error`: the probe's errno), when its device is
    // watched and the line for this node, device and reason was not written yet.
    void reportOpenFailure(const QString &path, const HidInterfaceInfo *collection, int error);

    QString m_sysfsRoot;
    bool m_initialised = false;
    QMutex m_watchMutex; // guards the three below: any thread may open
    HidOpenFailureWatch m_watch;
    NodeProbe m_probe;
    QSet<QString> m_reported;
};
