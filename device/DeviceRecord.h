#pragma once

#include "LinkState.h"

#include <QMutex>
#include <QRecursiveMutex>
#include <QString>

#include <atomic>
#include <memory>

// Where the keyboard's configuration read stands: pending from the request until the report thread
// starts it, running while it reads, ended when it has finished (well or not).
enum ConfigReadState : uchar {
    ConfigReadIdle = 0,
    ConfigReadPending = 1,
    ConfigReadRunning = 2,
    ConfigReadEnded = 3,
};

class HidBackend;
class HidHandle;
class QKeyBoradMApMange;
struct HidInterfaceInfo;

// `count` bytes as upper-case hexadecimal pairs separated by spaces, as the exchange log lines show
// them.
QString spacedHex(const uchar *bytes, int count);

// One open HID interface and what the hub knows of it: its report lengths and id, the product it
// was recognised as, its link and battery, and the keyboard's cached images. The device map owns
// the record (shared); threads and cards hold weak or shared references, so a record outlives
// every exchange that uses it.
//
// Link, battery level and the configuration-read flag are single atomic bytes that the GUI thread
// and the report thread both read and write. The three texts and the key-map buffers are reached
// only through the record's lock, because one thread writes them while another reads.
//
// One exchange at a time: a request and the reply fetched for it, or a chunked write with its
// echoes, hold the record's exchange lock from the first report to the last, and so does every
// single send of any thread. A report of another exchange (a music frame of the GUI thread, say)
// can then never land between a request and its fetch and be taken for the reply.
class DeviceRecord
{
public:
    DeviceRecord();
    ~DeviceRecord();

    DeviceRecord(const DeviceRecord &) = delete;
    DeviceRecord &operator=(const DeviceRecord &) = delete;

    // Opens the interface at `path` and fills the handle, the report lengths and the firmware
    // version from the backend; null when it can't be opened.
    static std::shared_ptr<DeviceRecord> open(HidBackend *backend, const QString &path);
    // The same for the collection an enumeration entry names: the record carries the report
    // lengths of that collection, the one the device is recognised by.
    static std::shared_ptr<DeviceRecord> open(HidBackend *backend, const HidInterfaceInfo &entry);

    // Closes the handle (once); the record keeps its other fields.
    void close();

    // One input report of this record's report id within `ms` of the hub's clock. `linkResult`
    // (when given) is set to 0 on entry and, after a completed read of a receiver link event, to
    // 1 (online) or -1 (offline); the caller turns it into the link. Returns the bytes delivered
    // (at most `length`), 0 on time-out, -1 on error.
    //
    // One node delivers the input reports of every collection of its interface: the read takes
    // each whole (a buffer of the node's longest input report, so none is cut to look like one of
    // ours), and a report whose byte 0 is not the record's report id is dropped and counted.
    int readTimed(uchar *buffer, int length, int ms, int *linkResult);

    // The exchange lock (see above). Recursive: an exchange is made of single sends and fetches
    // that each take it too.
    QRecursiveMutex *exchangeLock() const { return &m_exchange; }

    HidBackend *backend = nullptr;
    HidHandle *handle = nullptr;
    int blocking = 1;
    quint16 outputReportLength = 0;
    quint32 inputReportLength = 0;
    quint16 featureReportLength = 0;
    // The longest input report of the node, any collection (report id included).
    quint32 longestInputLength = 0;
    uchar reportId = 0;
    uchar kind = 0; // 1 mouse, 2 keyboard; 0 until registration
    quint16 firmwareVersion = 0;
    quint32 deviceId = 0;

    std::atomic<uchar> link{LinkUnknown};
    std::atomic<uchar> batteryLevel{255};
    std::atomic<uchar> configRead{0};
    std::atomic<uchar> configReadState{ConfigReadIdle};
    // The keyboard may hold layers the configuration file no longer matches: set as a key-map
    // sync starts, cleared once it went through (asleep, gone, refused for its macros: the mark
    // stays), so the next sync sends every layer.
    std::atomic<uchar> keyMapBehind{0};
    // Key-map syncs (and resets) asked for that have not started yet. One still waiting behind
    // another write when the keyboard leaves is dropped unsent, after its file was saved: the
    // keyboard left behind, as for a sync that started and failed.
    std::atomic<int> keyMapSyncsWaiting{0};
    // How often a receiver link event said the device fell asleep. A write that sees it change
    // knows packets may have been lost, also when the device is awake again before the window
    // hears of either event.
    std::atomic<quint32> sleepsHeard{0};
    // Input reports of other collections that the reads dropped.
    std::atomic<quint32> foreignReports{0};

    QString productString() const;
    void setProductString(const QString &text);
    QString productName() const;
    void setProductName(const QString &text);
    // The catalogue's folder of the product (`ProductDir`): every product path is built from it,
    // never from the display name.
    QString productDir() const;
    void setProductDir(const QString &text);
    QString modelCode() const;
    void setModelCode(const QString &text);
    // Stores `code` only when no model code is held yet; true when it was stored.
    bool setModelCodeIfEmpty(const QString &code);

    // The key-map buffers, or null while none were made.
    QKeyBoradMApMange *keyMap() const;
    // The key-map buffers, made now when missing: one step under the lock, so two threads asking
    // at once never make two.
    QKeyBoradMApMange *ensureKeyMap();

private:
    static std::shared_ptr<DeviceRecord> fromHandle(HidBackend *backend, HidHandle *handle);

    mutable QRecursiveMutex m_exchange;
    mutable QMutex m_lock;
    QString m_productString;
    QString m_productName;
    QString m_productDir;
    QString m_modelCode;
    std::unique_ptr<QKeyBoradMApMange> m_keyMap;
};
