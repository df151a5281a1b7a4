#pragma once

#include "DeviceRecord.h"
#include "ManagerTaskQueue.h"
#include "QHid_Report_Thread.h"

#include <QHash>
#include <QMutex>
#include <QPointer>
#include <QThread>
#include <QWaitCondition>

#include <atomic>
#include <functional>
#include <memory>

// The one dispatcher between the pages and the devices' report threads: it keeps the report
// thread of every device, relays their device events as `UpdataHidDevice`, and runs the keyboard
// tasks that the pages request, one after the other, on its own thread.
//
// Each request keeps the device that was current when it was made and runs on that device's
// report thread; a request whose device is gone by then is dropped. Requests made while a task
// runs wait in the queue (see ManagerTaskQueue).
class QHid_Threads_Manage : public QThread
{
    Q_OBJECT

public:
    enum ManagerTask {
        TaskLightModel = 1,
        TaskLightModelColor = 2,
        TaskSpeedLuminance = 3,
        TaskMultiColour = 4,
        TaskReadConfig = 5,
        TaskKeyMapSync = 6,
        TaskConfigParams = 7,
        TaskReset = 8,
        // The DIY colour map upload a page asks for instead of running the report thread's entry
        // itself, which would block the GUI thread while the thread is busy.
        TaskUploadDiy = 9,
    };
    enum DeviceEvent : uchar { EventLink = 2, EventBattery = 5, EventProduct = 11 };

    explicit QHid_Threads_Manage(QObject *parent = nullptr);
    ~QHid_Threads_Manage() override;

    std::atomic<uint> mCurrentDeviceId{0};

    bool registerDeviceThread(uint id, QHid_Report_Thread *thread);
    void createDeviceThread(uint id, std::shared_ptr<DeviceRecord> device);
    QHid_Report_Thread *threadForDevice(uint id) const;
    // Drops the device's queued requests, ends a task running on its thread and joins it, then
    // deletes the thread (later, on the event loop).
    void removeDeviceThread(uint id);
    void stopAllThreads();

    // What tasks 6 and 8 copy on the GUI thread when requested (the device list page installs it).
    using SyncContextProvider = std::function<KeyMapSyncContext(uint deviceId)>;
    void setSyncContextProvider(SyncContextProvider provider) { mSyncContextProvider = std::move(provider); }
    // The main window's keep-busy flag, held by the reset task.
    void setKeepBusyFlag(std::atomic<bool> *flag) { mKeepBusy = flag; }

    // Waits until no request is queued or running (tests, shut-down).
    void waitForIdle();
    // Lets what is queued or running go on to its end, for at most `ms` milliseconds; true when
    // the dispatcher became idle in that time.
    bool finishQueued(int ms);
    // Whether no request is queued or running; Idle() tells when that becomes true.
    bool isIdle() const { return !mQueue.busy(); }
    // Whether the last reset restored every image.
    bool lastResetOk() const { return mLastResetOk.load(); }

signals:
    void UpdataHidDevice(uint comID, uchar updadaEven);
    // The worker has run every request queued and is returning (emitted on its thread), so a page
    // can wait for its task with events instead of blocking.
    void Idle();
    // The DIY colour map upload of `deviceId` has ended (emitted on the worker's thread); `ok` is
    // false when the device was gone or the keyboard did not take it.
    void DiyColorMapUploaded(uint deviceId, bool ok);
    void HideBusy();
    void ShowBusy();
    // A reset that failed after its key-map sync had already announced success (the main window
    // shows the failure notice of that code).
    void ErrorPop(bool clog, int errcode);

public slots:
    void on_Mouse_Dpi_Chenge(uint DeviceId, uchar leve);
    void on_Device_Put_Chenge(uint DeviceId, bool put);
    void on_Code_Check_Retult(uint DeviceId, bool result);
    void on_mouse_Pow_Chenge(uint DeviceId, uchar pow);
    void on_mouse_Systime_Chenge(uint DeviceId, uchar Systime);
    void on_Device_Product_Chenge(uint DeviceId);

    void on_KeyResetLightModel(int model);
    void on_KeyResetLightModelColor(int lightModel, int R, int G, int B);
    void on_KeyBoradLightSleep_Lumina(int lightModel, int Sleep, int Lumina);
    void on_KeyBoradLightMColor(int Model, bool pen);
    void on_GrabKeyBoradConfigMaps();
    void on_KeyBoard_Keys_Chenge(QString file, uchar Keyleve, bool disp, bool Fnkey, bool Reset);
    void on_KeyBoradConfigPramChange(uchar *data);
    void on_ResetKeyboradConfig(QString file);
    // Queues the upload of `deviceId`'s cached DIY colour map; DiyColorMapUploaded tells its end.
    void on_UploadDiyColorMap(uint deviceId);

    void on_Usb_DispAudio(uchar *audiondata);

protected:
    void run() override;

private:
    void request(int task, QVector<QString> args, uchar *image = nullptr, bool withContext = false);
    void holdBusyUntilRun(ManagerRequest &r);
    void push(ManagerRequest r);
    // Applies a lighting request's change to the current keyboard's cache as it is made.
    void patchCacheNow(int task, const QVector<QString> &args);
    void perform(ManagerRequest &r, QHid_Report_Thread *thread);
    void holdSleepSetting(QHid_Report_Thread *thread);
    void restoreSleepSetting(QHid_Report_Thread *thread);
    bool resetKeyboard(QHid_Report_Thread *thread, const ManagerRequest &r);
    static QVector<KeyMapUpload::Layer> readLayers(const QString &file, const QString &productName);

    mutable QMutex mLock; // guards mDeviceThreads and mActiveThread
    QWaitCondition mIdle;
    QHash<uint, QHid_Report_Thread *> mDeviceThreads;
    QHid_Report_Thread *mActiveThread = nullptr;
    ManagerTaskQueue mQueue;
    uchar mSavedSleepTime = 2;
    SyncContextProvider mSyncContextProvider;
    std::atomic<bool> *mKeepBusy = nullptr;
    std::atomic<bool> mLastResetOk{true};
};
