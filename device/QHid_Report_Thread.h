#pragma once

#include "DeviceRecord.h"
#include "KeyMapUpload.h"
#include "KeyboardLink.h"

#include <QHash>
#include <QMutex>
#include <QString>
#include <QThread>
#include <QVector>

#include <atomic>
#include <functional>
#include <memory>

// What a key-map synchronisation needs of the GUI side, copied there when the task is requested:
// no device thread ever waits on the GUI thread.
struct KeyMapSyncContext
{
    QString productName;      // also the product check of the key configuration reader
    QString dataIniPath;      // the product's data file (factory images of the reset)
    QString fnDefaultKeyCode; // "Fn_default/KeyCode" of the product's data file
    QString layoutPath;       // "<product dir>/<product name>_KeyBoed.xml"
    QString macroDir;         // the product's macro folder
    QHash<QString, int> keyPos; // key name -> `keypos`, from the layout's records
    // Default images of the layers other than 1, from the layout (layer -> 520 bytes).
    QHash<int, QByteArray> layerDefaults;
    // The layers the keyboard has, one per layer caption of its layout; 0: not known, every layer
    // of the configuration is sent.
    int layerCount = 0;
    QString macroLimitText;   // text 131, shown when the macros don't fit
    QString macroMissingText; // text 178, shown when a key's macro has no file
    // Reads a key configuration file into its layers (runs on the report thread).
    std::function<QVector<KeyMapUpload::Layer>(const QString &file)> readLayers;
};

// The worker that talks to one device. On the receiver it listens for input reports and turns
// them into device events; on request it stops listening, runs one device task and, after most
// tasks, listens again. On the cable it only runs tasks.
//
// Entries are serialised: one mutex is held from stopping the listener to the end of the task,
// so two callers never overwrite each other's task or arguments. Removing the device sets the
// cancel flag, which every wait and every report of a task checks.
class QHid_Report_Thread : public QThread
{
    Q_OBJECT

public:
    enum ReportTask : uchar {
        TaskNone = 0,
        TaskReadModelCode = 5,
        TaskQueryLink = 7,
        TaskReadSerial = 130,
        TaskKeyMapSync = 0xF1,
        TaskReadConfig = 0xF2,
        TaskLightModel = 0xF3,
        TaskSpeedLuminance = 0xF4,
        TaskMultiColour = 0xF5,
        TaskLightModelColor = 0xF6,
        TaskUploadDiy = 0xF7,
        TaskSendConfig = 0xF8,
    };

    QHid_Report_Thread();
    ~QHid_Report_Thread() override;

    // The device; set by the creator before the first entry.
    void setDevice(std::shared_ptr<DeviceRecord> device);
    std::shared_ptr<DeviceRecord> deviceRecord() const { return mDevice; }
    DeviceRecord *device() const { return mDevice.get(); }
    quint32 deviceId() const { return mDeviceId.load(); }
    void setDeviceId(quint32 id);

    // Entries: each waits until its task has run.
    void setLightModel(int model);
    void setSpeedLuminance(int model, int speed, int brightness);
    // `image` (a malloc'ed 520-byte base colour map, may be null) is taken over.
    void setLightModelColor(int model, int R, int G, int B, uchar *image = nullptr);
    void uploadDiyColorMap();
    // `image` (a malloc'ed configuration image) is taken over.
    void sendConfigParams(uchar *image);
    // True when every layer sent and the macros went out (a keyboard that is offline fails).
    bool requestKeyMapSync(const QString &file, uchar layer, bool showBusy, bool fnKey, bool reset,
                           const KeyMapSyncContext &context);
    QString readDeviceSerial();
    QString readModelCode();
    bool queryLinkState();

    // A new 520-byte copy of the cached DIY map (the caller frees it); runs on the caller's thread.
    uchar *deviceDiyColorMap();

    void resumeListener();
    void stopListener();
    // The device is gone: every wait and report of a running task ends, the listener ends.
    void cancel();
    bool cancelled() const { return mCancel.load(); }

    // The result of the last image write, configuration read or key-map sync (false on a failure).
    bool lastTaskOk() const { return mTaskOk.load(); }

    std::atomic<bool> mListening{false};

signals:
    void Mouse_Dpi_Chenge(uint DeviceId, uchar leve);
    void Device_Put_Chenge(uint DeviceId, bool put);
    void Code_Check_Retult(uint DeviceId, bool result);
    void mouse_Pow_Chenge(uint DeviceId, uchar pow);
    void mouse_Systime_Chenge(uint DeviceId, uchar Systime);
    void Device_Product_Chenge(uint DeviceId);
    void ErrorPop(bool biock, int errcode);
    void MessgBox(QString text);
    void HideBusy();
    void ShowBusy();

public slots:
    void on_GrabKeyBoradConfigMaps();
    void on_ResetKeyBoradLightMColor(int Model, bool pen);

protected:
    void run() override;

private:
    // Runs one task: stop the listener, store, run, wait; then resume when asked. Holds the entry
    // mutex throughout.
    // `collect` reads the task's results while the mutex is still held.
    void runEntry(uchar task, const std::function<void()> &store, bool resume,
                  const std::function<void()> &collect = {});
    void stopListenerLocked();
    void resumeListenerLocked();

    void listen();
    void onEvent(const uchar *report, int length);
    void announceLink(bool online);
    // Sleeps `ms` of the hub's clock in short slices; false when cancelled meanwhile.
    bool pause(int ms);

    bool sendImage(uchar *image, int chunkLength, uchar receiverCommand);
    void taskReadConfig();
    void taskLightModel(int model);
    void taskSpeedLuminance(int model, int speed, int brightness);
    void taskMultiColour(int model, bool on);
    void taskLightModelColor(int model, int R, int G, int B, uchar *image);
    void taskUploadDiy();
    void taskSendConfigParams();
    void releaseData();

    // Key-map synchronisation.
    struct MacroUpload
    {
        QByteArray stream;
        QVector<QByteArray> cableReports; // on the cable: the reports that carry the stream
        QString missingMacro;             // a named macro without a readable file
    };
    bool syncKeyMap();
    bool writeKeyMapLayer(uchar *image, int layer, int length);
    // The macro stream of `names` as `link` carries it; false when a macro has no file (named in
    // `missingMacro`) or the stream passes a limit (too long a stream, more cable chunks or
    // receiver packets than the keyboard takes).
    bool buildMacroUpload(const QStringList &names, uchar link, MacroUpload *upload);
    bool sendMacroUpload(const MacroUpload &upload, uchar link);
    void showMacroLimitMessage();
    void receiverWriteFailed();

    std::shared_ptr<DeviceRecord> mDevice;
    std::unique_ptr<KeyboardLink> mLink;
    std::atomic<quint32> mDeviceId{0};
    uchar mTask = TaskNone;
    bool mShowBusy = false;
    int mLinkAnswer = 0;
    QString mResult;
    QVector<int> mArgs;
    QString mKeyFile;
    uchar mLayer = 0;
    uchar *mData = nullptr;
    KeyMapSyncContext mSync;

    QMutex mEntryMutex;
    std::atomic<bool> mCancel{false};
    std::atomic<bool> mTaskOk{true};
    bool mCodeKnown = false;
    int mAnnouncedLink = -1;
};

