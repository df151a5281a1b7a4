#pragma once

// The device simulator: an in-process HidBackend whose devices answer the hub's reports as the
// keyboards, the receiver and the mice do, plus the hot-plug notifier that goes with it.
//
// Use:
//     SimHidBackend sim;                                   // on the GUI thread
//     setHidBackend(&sim); setDeviceNotifier(sim.notifier());
//     quint32 id = sim.plug(SimDeviceSetup::kbdCable(product));   // arrival queued to the GUI thread
//     SimDevice *dev = sim.device(id);                      // state, recordings, faults, events
//     ... run the hub's code ...
//     QCOMPARE(dev->errors().total(), 0);                   // every protocol error is counted
//     sim.unplug(id);                                       // I/O fails, reads wake, removal queued
//
// Devices (SimDevice, made by kind): a keyboard on the cable (SimKeyboardCable: 520-byte feature
// reports), a keyboard behind the receiver (SimKeyboardReceiver: 20-byte output and input reports
// with checksums, chunked reads, echoed writes and unsolicited link, battery, DPI and code events)
// and a mouse on the cable or the receiver (SimMouse: 520-byte feature reports with a checksum
// byte). Each keeps its images (configuration block, colour maps, key-map layers, macro stream,
// mouse configuration image, button map), records every report in both directions (SimReport)
// and counts protocol errors (SimErrors).
//
// They are as strict as a device: an image write with wrong header bytes is refused, a refused
// chunk is not echoed, a fetch is answered only while a request's reply is pending
// (setStrictReplies(false) is the lenient mode, for the tests that need it), and a cable reply
// fetched, or a receiver chunk sent, before the pause the host must keep (on the hub's clock) is
// counted. A receiver can also deliver the input reports of its interface's other collections
// (SimDeviceSetup::foreignInput), as one hidraw node does; a read into a buffer too short for a
// report is counted.
//
// Faults are set on the device: failed open, get, send or write, short replies, dropped,
// corrupted or overlong chunks, events in the middle of a read, surplus chunks, missing or wrong
// echoes, reply delays, zero codes, bad checksums and pulling itself out after a number of reports.
//
// Paths: by default Windows-shaped ("\\?\hid#vid_VVVV&pid_PPPP&mi_02&col01#8&HHHHHHHH&0&0000#{...}")
// with the device id in the fifth "&" field, so the hub's one path rule is exercised; or hidraw
// style ("/dev/hidrawN"), whose id the simulator knows. Ids come from a counter (never 0, growing)
// unless the SimDeviceSetup fixes one. Time-outs follow the hub's clock (Clock::setScale): with scale 0 a
// timed read returns what is queued at once, else 0.
// VORTAN_SIM_TRACE=<file> appends every report to that file: time in ms, device id, direction,
// kind, bytes in hex, one report a line.

#include "SimDevice.h"
#include "SimDeviceNotifier.h"
#include "SimDeviceSetup.h"
#include "platform/HidBackend.h"

#include <QMap>
#include <QMutex>

#include <memory>

class SimHidBackend : public HidBackend
{
public:
    // Builds its notifier on the calling thread, which must be the GUI thread.
    SimHidBackend();
    ~SimHidBackend() override;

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

    // Test control.
    SimDeviceNotifier *notifier() const { return m_notifier.get(); }
    // Adds a device and posts its arrival; returns its id.
    quint32 plug(const SimDeviceSetup &setup);
    // Pulls a device out: its I/O fails, waiting reads wake with -1, its removal is posted. The
    // device stays inspectable through device().
    void unplug(quint32 id);
    // The device of an id (plugged or pulled out), or null.
    SimDevice *device(quint32 id) const;
    // The device an open handle talks to, or null.
    SimDevice *deviceOf(HidHandle *handle) const;
    QList<quint32> pluggedIds() const;
    // The errors of every device added up.
    int totalErrors() const;

private:
    QString makePath(const SimDeviceSetup &setup, quint32 id);
    void postNotification(const SimDevice &device, bool arrived);

    std::unique_ptr<SimDeviceNotifier> m_notifier;
    mutable QMutex m_mutex;
    QMap<quint32, std::shared_ptr<SimDevice>> m_devices;
    quint32 m_nextId = 0x1001;
    int m_nextNode = 0;
};
