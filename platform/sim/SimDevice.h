#pragma once

#include "SimDeviceSetup.h"

#include <QByteArray>
#include <QMutex>
#include <QQueue>
#include <QStringList>
#include <QVector>
#include <QWaitCondition>

#include <functional>
#include <memory>

// One report as it crossed between the hub and a simulated device.
struct SimReport
{
    enum Direction { ToDevice, ToHost };
    enum Kind { SetFeature, GetFeature, Output, Input };
    Direction direction = ToDevice;
    Kind kind = SetFeature;
    QByteArray bytes;
    qint64 timeMs = 0; // since the simulator started, real time
};

// Protocol errors a simulated device counted. A correct host leaves every one at 0.
struct SimErrors
{
    int badChecksum = 0;      // a mouse report or receiver packet whose checksum is wrong
    int wrongReportId = 0;    // byte 0 is not the device's report id
    int wrongLength = 0;      // a report of a length the device does not take
    int wrongLengthField = 0; // a length field (bytes 6-7, chunk byte 4, chunk count) that does not fit
    int chunkGap = 0;         // a chunk out of order, or of a transfer that never started
    int chunkWrap = 0;        // a stream longer than one-byte chunk counts can express
    int unknownCommand = 0;   // a command or sub-command the device does not know
    int badHeader = 0;        // fixed header or trailer bytes that do not hold
    int unexpectedReport = 0; // a report kind the interface does not have
    int tooSoon = 0;          // a cable reply fetched, or a receiver chunk sent, before its pause
    int cutInput = 0;         // an input report read into a buffer too short for it
    int strayByte = 0;        // a receiver request with a byte set that must be 0 (bytes 3-18)
    int requestOverlap = 0;   // a receiver request sent while the reply to the one before is unread

    int total() const
    {
        return badChecksum + wrongReportId + wrongLength + wrongLengthField + chunkGap + chunkWrap
            + unknownCommand + badHeader + unexpectedReport + tooSoon + cutInput + strayByte
            + requestOverlap;
    }
};

// One simulated interface: what every kind of device shares. It holds the device's state, records
// all traffic, counts protocol errors, queues input reports and injects faults on demand; the
// protocol of each kind (SimKeyboardCable, SimKeyboardReceiver, SimMouse) answers exactly what that
// device answers. Thread-safe: report threads read while the GUI thread sends; one mutex guards
// everything and a condition wakes waiting reads.
// Fault counts ("times") apply to that many next occasions; -1 = always, 0 = off.
class SimDevice
{
public:
    // The device of the setup's kind.
    static std::shared_ptr<SimDevice> create(const SimDeviceSetup &setup, quint32 id, const QString &path);
    virtual ~SimDevice();

    SimDevice(const SimDevice &) = delete;
    SimDevice &operator=(const SimDevice &) = delete;

    quint32 id() const { return m_id; }
    QString path() const { return m_path; }
    SimDeviceSetup::Kind kind() const { return m_setup.kind; }
    const SimDeviceSetup &setup() const { return m_setup; } // as plugged; state lives below
    bool isPlugged() const;
    bool isReceiver() const;
    bool isMouse() const;

    // Host side, called through SimHidBackend (same results as the backend's calls).
    int hostSendFeature(const uchar *data, int length);
    int hostGetFeature(uchar *data, int length);
    int hostWrite(const uchar *data, int length);
    int hostRead(uchar *data, int length, int ms);
    void markUnplugged();
    // Called with the device id when the device pulls itself out (unplugAfterReports).
    void setUnplugRequest(std::function<void(quint32)> request);

    // Recordings.
    QVector<SimReport> traffic() const;  // both directions, in order
    QVector<SimReport> received() const; // what the host sent (feature sends and output writes)
    void clearRecords();
    SimErrors errors() const;
    QStringList errorLog() const; // one line per counted error, for test diagnostics
    void clearErrors();
    // Noted but not errors: a configuration write with bytes 150-519 set (the system page's DIY
    // tail), mouse writes whose checksum covers only the data length.
    int configTailWrites() const;
    int shortChecksumWrites() const;

    // Keyboard state (data bytes of each image).
    QByteArray config() const;      // 128 bytes: image 8-135
    QByteArray configExtra() const; // 14 bytes: image 136-149
    QByteArray diy() const;         // 384 bytes: image 8-391
    QByteArray base() const;        // 512 bytes: image 8-519
    QByteArray keyMap(int layer) const; // 512 bytes: image 8-519 of the layer (16 layers)
    int keyMapWrites(int layer) const;
    void setConfig(const QByteArray &data);
    void setConfigExtra(const QByteArray &data);
    void setDiy(const QByteArray &data);
    void setBase(const QByteArray &data);
    // The last complete macro stream (its payload: offset table and macros), the chunk count of
    // its transfer (1 for a single report) and the number of complete streams.
    QByteArray macroPayload() const;
    int macroChunkCount() const;
    int macroWrites() const;
    QByteArray lastMusicFrame() const; // bytes 8-385 of the last music frame
    int musicFrameCount() const;
    QByteArray modelCode() const;
    void setModelCode(const QByteArray &code);

    // Mouse state.
    QByteArray mouseConfig() const; // the whole 520-byte configuration image
    void setMouseConfig(const QByteArray &image);
    QByteArray buttonMap() const;   // 512 bytes: image 8-519 of the last button map
    int buttonMapWrites() const;
    void setQueryByte(uchar value);

    // Receiver side: the keyboard or mouse behind it, and its unsolicited input.
    bool isOnline() const;
    void setOnline(bool online, bool sendEvent = true); // link event type 2
    uchar battery() const;
    void sendBattery(uchar level);     // event type 5
    void sendDpi(uchar level);         // event type 3
    void sendCodeCheck(uchar value);   // event type 6
    void sendUnsolicitedCode();        // a model-code report (byte 1 = 0x05)
    void injectInput(const QByteArray &report); // any input report, as it stands
    int pendingInput() const;
    // An event report of this device (type and value at bytes 5 and 6 for a keyboard, 2 and 3
    // for a mouse), checksum included.
    QByteArray eventReport(uchar type, uchar value) const;

    // Faults.
    void setFailOpen(bool fail);
    bool failOpen() const;
    void failSetFeature(int times = 1);
    void failGetFeature(int times = 1);
    void failWrite(int times = 1);
    void setShortReply(int bytes, int times = 1); // a GET moves only `bytes` bytes
    void setWrongModelCode(bool wrong);
    // A device answers a fetch only while a request's reply is pending (the reply stays until the
    // next send); a fetch after a send that asked for nothing fails. The lenient mode, for tests
    // that need it: such a fetch returns the last report sent, as a simple device would.
    void setStrictReplies(bool strict);
    void dropChunk(int index, int times = 1);     // that chunk of the next read replies is not sent
    void corruptChunk(int index, int times = 1);  // ...is sent with a wrong checksum
    void setChunkLenOverflow(int index, int times = 1); // ...carries length byte 0xFF
    // Once, an event (default: a battery event) goes ahead of the reply it is set for: chunk
    // `atChunk` of a read reply, the echo of chunk `atChunk` of a write, or (0) a link or code answer.
    void interleaveEvent(int atChunk, const QByteArray &event = QByteArray());
    void setExtraChunk(int times = 1);            // read replies carry one chunk more
    void setNoEcho(int times = -1);               // chunk writes are not echoed
    void setEchoMismatch(int times = 1);          // echoes differ in one data byte
    void setReplyDelayMs(int ms);                 // replies become readable this much later
    void setZeroCodeReplies(int count);           // code replies carry zeros
    void setBadConfigChecksum(bool bad);          // mouse configuration replies fail their sum
    void unplugAfterReports(int count);           // pulls itself out after that many host reports
    // Behind the receiver: falls asleep (with its link event) as that many-th host report comes,
    // which is lost with everything after it.
    void sleepAfterReports(int count);
    // Behind the receiver: naps through that many-th host report, which is lost; it wakes again
    // at once, both link events sent, and takes the reports after it. The report's sender gets
    // its answer once the host's reader has taken both events.
    void napAtReport(int count);

protected:
    SimDevice(const SimDeviceSetup &setup, quint32 id, const QString &path);

    // A feature report of the interface's length and report id, under the lock.
    virtual void featureLocked(const QByteArray &r) = 0;
    // An output report of the interface's length and report id, under the lock. A kind without
    // output reports never gets here: their interface lists no output length.
    virtual void outputLocked(const QByteArray &r);

    struct Pending
    {
        QByteArray bytes;
        qint64 availableUs = 0;
        bool answer = false; // part of the reply to a receiver request (not an event, not an echo)
    };
    struct FeatureMacro
    {
        int count = 0;
        QVector<QByteArray> chunks;
        QVector<bool> have;
    };

    void record(SimReport::Direction dir, SimReport::Kind kind, const uchar *data, int length);
    void error(int SimErrors::*counter, const QString &what);
    bool takeFault(int &counter);
    // `answer`: the report is (part of) the reply to a receiver request.
    void enqueueLocked(const QByteArray &report, bool reply, bool answer = false);
    // Whether a reply to a receiver request still waits in the input queue, read or not yet due.
    bool answerPendingLocked() const;
    void interleaveLocked(int at);
    bool noteHostReportLocked();
    // Wakes a device that napped through the report just taken (napAtReport); true if it did.
    bool endNapLocked();
    void waitForNapHeard();
    qint64 replyAtUs() const;
    // A reply that the host may fetch only `pauseMs` of the hub's clock after its request.
    void holdReplyLocked(int pauseMs);
    // The simulator's time base, in microseconds, shared by every device.
    static qint64 nowUs();

    // Macro streams in 520-byte feature reports, keyboard and mouse alike.
    void featureMacroLocked(const QByteArray &r, int countByte, int indexByte);
    // False when the stream is refused.
    bool storeMacroLocked(const QByteArray &payload, int chunks, bool fromReceiver, int expressible);
    QByteArray modelCodeLocked() const;
    QByteArray wirelessPacket(uchar cmd, uchar b2, uchar b3, uchar b4, const QByteArray &data) const;

    const SimDeviceSetup m_setup;
    const quint32 m_id;
    const QString m_path;

    mutable QMutex m_mutex;
    QWaitCondition m_inputReady;
    bool m_plugged = true;
    std::function<void(quint32)> m_unplugRequest;

    QVector<SimReport> m_traffic;
    SimErrors m_errors;
    QStringList m_errorLog;
    int m_configTailWrites = 0;
    int m_shortChecksumWrites = 0;

    QQueue<Pending> m_input;
    int m_foreignNext = 0; // the next report of another collection (SimDeviceSetup::foreignInput)
    QByteArray m_pendingFeature; // the reply a GET returns; stays until the next SET
    QByteArray m_lastSet;
    // When the pending reply was asked for, and the pause the host must keep before it fetches it
    // (real microseconds at the clock's scale then; 0 = none).
    qint64 m_requestAtUs = 0;
    int m_replyPauseMs = 0;
    qint64 m_replyPauseUs = 0;

    QByteArray m_config, m_configExtra, m_diy, m_base;
    QVector<QByteArray> m_keyMap;
    QVector<int> m_keyMapWrites;
    QByteArray m_macroPayload;
    int m_macroChunkCount = 0;
    int m_macroWrites = 0;
    FeatureMacro m_featureMacro;
    QByteArray m_musicFrame;
    int m_musicFrames = 0;
    QByteArray m_modelCode;
    QByteArray m_mouseConfig;
    QByteArray m_buttonMap;
    int m_buttonMapWrites = 0;
    uchar m_queryByte = 0x01;
    bool m_online = true;
    uchar m_battery = 100;

    bool m_failOpen = false;
    int m_failSet = 0, m_failGet = 0, m_failWrite = 0;
    int m_shortReplyBytes = 0, m_shortReplyTimes = 0;
    bool m_wrongModelCode = false;
    bool m_strictReplies = true;
    int m_dropIndex = -1, m_dropTimes = 0;
    int m_corruptIndex = -1, m_corruptTimes = 0;
    int m_overflowIndex = -1, m_overflowTimes = 0;
    int m_interleaveAt = -1;
    QByteArray m_interleaveEvent;
    int m_extraChunk = 0;
    int m_noEcho = 0, m_echoMismatch = 0;
    int m_replyDelayMs = 0;
    int m_zeroCodeReplies = 0;
    bool m_badConfigChecksum = false;
    int m_unplugAfter = -1;
    int m_sleepAfter = -1;
    bool m_napping = false; // the sleep that m_sleepAfter counts to ends with the report
    bool m_napWake = false; // woken as the report that put it to sleep has been lost
};
