#include "QHid_Threads_Manage.h"

#include "MainWindowLink.h"
#include "ProductDataIni.h"
#include "QKeyBoradMApMange.h"
#include "device/files/QConfigBuildManage_Pro.h"
#include "base/KeepBusyGuard.h"
#include "platform/Clock.h"

#include <QDeadlineTimer>
#include <QSettings>

#include <cstdlib>

namespace {

// The pieces of a factory image in the product's data file, in either of its two forms.
QStringList imagePieces(QSettings &ini, const QString &key)
{
    return ProductDataIni::imagePieces(ini.value(key));
}

uchar *mallocCopy(const QByteArray &bytes)
{
    auto *copy = static_cast<uchar *>(malloc(size_t(bytes.size())));
    memcpy(copy, bytes.constData(), size_t(bytes.size()));
    return copy;
}

} // namespace

QHid_Threads_Manage::QHid_Threads_Manage(QObject *parent)
    : QThread(parent)
{
    connectToMainWindow(this, SIGNAL(ShowBusy()), SLOT(on_Show_busy_Status()));
    connectToMainWindow(this, SIGNAL(HideBusy()), SLOT(on_Hide_busy_Status()));
    connectToMainWindow(this, SIGNAL(ErrorPop(bool, int)), SLOT(on_ErrorMessgeBox(bool, int)));
}

QHid_Threads_Manage::~QHid_Threads_Manage()
{
    stopAllThreads();
    mQueue.clear();
    wait();
}

// ---- report threads ------------------------------------------------------------------------------

bool QHid_Threads_Manage::registerDeviceThread(uint id, QHid_Report_Thread *thread)
{
    if (!thread)
        return false;
    bool refused = false;
    {
        QMutexLocker lock(&mLock);
        QHid_Report_Thread *existing = mDeviceThreads.value(id);
        if (existing == thread)
            return true;
        if (existing)
            refused = true;
        else
            mDeviceThreads.insert(id, thread);
    }
    if (refused) {
        // The first thread of an id stays; the second one is never started.
        thread->stopListener();
        delete thread;
        return false;
    }
    thread->setDeviceId(id);
    connect(thread, &QHid_Report_Thread::Mouse_Dpi_Chenge, this, &QHid_Threads_Manage::on_Mouse_Dpi_Chenge,
            Qt::QueuedConnection);
    connect(thread, &QHid_Report_Thread::Device_Put_Chenge, this, &QHid_Threads_Manage::on_Device_Put_Chenge,
            Qt::QueuedConnection);
    connect(thread, &QHid_Report_Thread::Code_Check_Retult, this, &QHid_Threads_Manage::on_Code_Check_Retult,
            Qt::QueuedConnection);
    connect(thread, &QHid_Report_Thread::mouse_Pow_Chenge, this, &QHid_Threads_Manage::on_mouse_Pow_Chenge,
            Qt::QueuedConnection);
    connect(thread, &QHid_Report_Thread::mouse_Systime_Chenge, this, &QHid_Threads_Manage::on_mouse_Systime_Chenge,
            Qt::QueuedConnection);
    connect(thread, &QHid_Report_Thread::Device_Product_Chenge, this,
            &QHid_Threads_Manage::on_Device_Product_Chenge, Qt::QueuedConnection);
    thread->resumeListener();
    return true;
}

void QHid_Threads_Manage::createDeviceThread(uint id, std::shared_ptr<DeviceRecord> device)
{
    if (threadForDevice(id))
        return;
    auto *thread = new QHid_Report_Thread;
    thread->setDevice(std::move(device));
    registerDeviceThread(id, thread);
}

QHid_Report_Thread *QHid_Threads_Manage::threadForDevice(uint id) const
{
    QMutexLocker lock(&mLock);
    return mDeviceThreads.value(id);
}

void QHid_Threads_Manage::removeDeviceThread(uint id)
{
    QHid_Report_Thread *thread = nullptr;
    {
        QMutexLocker lock(&mLock);
        thread = mDeviceThreads.take(id);
    }
    if (!thread)
        return;
    if (mQueue.discardDevice(id))
        emit HideBusy(); // a reset that will not run now
    // End what runs on it (every wait of its task checks the flag), then wait until the
    // dispatcher has left its entry: nothing frees a thread that a task still uses.
    thread->cancel();
    {
        QMutexLocker lock(&mLock);
        while (mActiveThread == thread)
            mIdle.wait(&mLock);
    }
    thread->disconnect();
    thread->stopListener();
    thread->deleteLater();
}

void QHid_Threads_Manage::stopAllThreads()
{
    QList<QHid_Report_Thread *> threads;
    {
        QMutexLocker lock(&mLock);
        threads = mDeviceThreads.values();
        mDeviceThreads.clear();
    }
    mQueue.clear();
    for (QHid_Report_Thread *thread : threads)
        thread->cancel();
    wait();
    for (QHid_Report_Thread *thread : threads) {
        thread->disconnect();
        delete thread;
    }
}

void QHid_Threads_Manage::waitForIdle()
{
    while (mQueue.busy())
        wait(5);
    wait();
}

bool QHid_Threads_Manage::finishQueued(int ms)
{
    QDeadlineTimer deadline(ms);
    while (mQueue.busy()) {
        if (deadline.hasExpired())
            return false;
        wait(5);
    }
    wait();
    return true;
}

// ---- event relays ------------------------------------------------------------------------------

void QHid_Threads_Manage::on_Mouse_Dpi_Chenge(uint, uchar) {}

void QHid_Threads_Manage::on_Device_Put_Chenge(uint DeviceId, bool)
{
    if (threadForDevice(DeviceId))
        emit UpdataHidDevice(DeviceId, EventLink);
}

void QHid_Threads_Manage::on_Code_Check_Retult(uint, bool) {}

void QHid_Threads_Manage::on_mouse_Pow_Chenge(uint DeviceId, uchar)
{
    if (threadForDevice(DeviceId))
        emit UpdataHidDevice(DeviceId, EventBattery);
}

void QHid_Threads_Manage::on_mouse_Systime_Chenge(uint, uchar) {}

void QHid_Threads_Manage::on_Device_Product_Chenge(uint DeviceId)
{
    emit UpdataHidDevice(DeviceId, EventProduct);
}

void QHid_Threads_Manage::on_Usb_DispAudio(uchar *) {}

// ---- requests ------------------------------------------------------------------------------------

void QHid_Threads_Manage::request(int task, QVector<QString> args, uchar *image, bool withContext)
{
    ManagerRequest r;
    r.task = task;
    r.deviceId = mCurrentDeviceId.load();
    if (ManagerTaskQueue::isLightingTask(task))
        patchCacheNow(task, args);
    r.args = std::move(args);
    r.image = image;
    if (task == TaskReset)
        holdBusyUntilRun(r);
    if (task == TaskKeyMapSync || task == TaskReset) {
        QHid_Report_Thread *thread = threadForDevice(r.deviceId);
        if (DeviceRecord *device = thread ? thread->device() : nullptr)
            ++device->keyMapSyncsWaiting;
    }
    if (withContext) {
        KeyMapSyncContext context = mSyncContextProvider ? mSyncContextProvider(r.deviceId) : KeyMapSyncContext();
        if (!context.readLayers) {
            const QString product = context.productName;
            context.readLayers = [product](const QString &file) { return readLayers(file, product); };
        }
        r.sync = std::make_shared<const KeyMapSyncContext>(std::move(context));
    }
    push(std::move(r));
}

void QHid_Threads_Manage::patchCacheNow(int task, const QVector<QString> &args)
{
    // The task patches the cache the same way again when it runs and sends what it holds then;
    // patched now as well, the cache holds what the pages asked for while slow writes queue up, so a
    // page that reads it meanwhile (an effect picked again, the page opened again) does not show,
    // and later send, the settings from before a request that has yet to run.
    QHid_Report_Thread *thread = threadForDevice(mCurrentDeviceId.load());
    DeviceRecord *device = thread ? thread->device() : nullptr;
    QKeyBoradMApMange *keys = device ? device->keyMap() : nullptr;
    if (!keys)
        return;
    const auto num = [&args](int i) { return args.value(i).toInt(); };
    const short model = short(num(0));
    switch (task) {
    case TaskLightModel:
        free(keys->buildLightModelReport(model, -1, -1));
        break;
    case TaskSpeedLuminance:
        free(keys->buildLightModelReport(model, num(1), num(2)));
        break;
    case TaskMultiColour:
        free(keys->buildMultiColourReport(model, num(1) != 0));
        break;
    case TaskLightModelColor:
        free(keys->buildMultiColourReport(model, false));
        free(keys->buildBaseColorReport(model, num(1), num(2), num(3)));
        break;
    default:
        break;
    }
}

void QHid_Threads_Manage::push(ManagerRequest r)
{
    if (mQueue.push(std::move(r))) {
        wait(); // a run that found the queue empty may still be returning
        start();
    }
}

void QHid_Threads_Manage::on_KeyResetLightModel(int model)
{
    request(TaskLightModel, {QString::number(model)});
}

void QHid_Threads_Manage::on_KeyResetLightModelColor(int lightModel, int R, int G, int B)
{
    request(TaskLightModelColor, {QString::number(lightModel), QString::number(R), QString::number(G), QString::number(B)});
}

void QHid_Threads_Manage::on_KeyBoradLightSleep_Lumina(int lightModel, int Sleep, int Lumina)
{
    request(TaskSpeedLuminance, {QString::number(lightModel), QString::number(Sleep), QString::number(Lumina)});
}

void QHid_Threads_Manage::on_KeyBoradLightMColor(int Model, bool pen)
{
    request(TaskMultiColour, {QString::number(Model), QString::number(pen ? 1 : 0)});
}

void QHid_Threads_Manage::on_GrabKeyBoradConfigMaps()
{
    request(TaskReadConfig, {});
}

void QHid_Threads_Manage::on_KeyBoard_Keys_Chenge(QString file, uchar Keyleve, bool disp, bool Fnkey, bool Reset)
{
    request(TaskKeyMapSync,
            {file, QString::number(Keyleve), QString::number(disp ? 1 : 0), QString::number(Fnkey ? 1 : 0),
             QString::number(Reset ? 1 : 0)},
            nullptr, true);
}

void QHid_Threads_Manage::on_KeyBoradConfigPramChange(uchar *data)
{
    if (!data)
        return;
    request(TaskConfigParams, {}, data);
}

void QHid_Threads_Manage::on_ResetKeyboradConfig(QString file)
{
    request(TaskReset, {file}, nullptr, true);
}

void QHid_Threads_Manage::holdBusyUntilRun(ManagerRequest &r)
{
    // The overlay the reset shows while it runs comes up as it is asked for: behind slow writes it
    // may wait seconds, and an option picked on the system page meanwhile carries the settings from
    // before the reset. Sent after it, that option would bring them all back to the keyboard while
    // the hub holds the factory ones.
    r.busyHold = std::make_shared<KeepBusyGuard>(mKeepBusy);
    emit ShowBusy();
}

void QHid_Threads_Manage::on_UploadDiyColorMap(uint deviceId)
{
    ManagerRequest r;
    r.task = TaskUploadDiy;
    r.deviceId = deviceId;
    push(std::move(r));
}

// ---- the worker ------------------------------------------------------------------------------------

void QHid_Threads_Manage::run()
{
    while (std::optional<ManagerRequest> r = mQueue.take()) {
        QHid_Report_Thread *thread = nullptr;
        {
            QMutexLocker lock(&mLock);
            thread = mDeviceThreads.value(r->deviceId);
            mActiveThread = thread;
        }
        if (thread)
            perform(*r, thread);
        else if (r->task == TaskUploadDiy)
            emit DiyColorMapUploaded(r->deviceId, false);
        free(r->image); // a request whose device is gone, or whose task didn't take its image
        r->image = nullptr;
        if (r->busyHold) {
            r->busyHold.reset();
            emit HideBusy();
        }
        QMutexLocker lock(&mLock);
        mActiveThread = nullptr;
        mIdle.wakeAll();
    }
    emit Idle();
}

void QHid_Threads_Manage::perform(ManagerRequest &r, QHid_Report_Thread *thread)
{
    const auto num = [&r](int i) { return r.args.value(i).toInt(); };
    switch (r.task) {
    case TaskLightModel:
        thread->setLightModel(num(0));
        break;
    case TaskLightModelColor:
        thread->setLightModelColor(num(0), num(1), num(2), num(3), nullptr);
        break;
    case TaskSpeedLuminance:
        thread->setSpeedLuminance(num(0), num(1), num(2));
        break;
    case TaskMultiColour:
        thread->on_ResetKeyBoradLightMColor(num(0), num(1) != 0);
        break;
    case TaskReadConfig:
        thread->on_GrabKeyBoradConfigMaps();
        break;
    case TaskKeyMapSync:
        holdSleepSetting(thread);
        thread->requestKeyMapSync(r.args.value(0), uchar(num(1)), num(2) != 0, num(3) != 0, num(4) != 0,
                                  r.sync ? *r.sync : KeyMapSyncContext());
        restoreSleepSetting(thread);
        break;
    case TaskConfigParams:
        if (r.image) {
            uchar *image = r.image;
            r.image = nullptr;
            thread->sendConfigParams(image);
        }
        break;
    case TaskReset:
        mLastResetOk = resetKeyboard(thread, r);
        break;
    case TaskUploadDiy:
        thread->uploadDiyColorMap();
        emit DiyColorMapUploaded(r.deviceId, thread->lastTaskOk());
        break;
    default:
        break;
    }
}

void QHid_Threads_Manage::holdSleepSetting(QHid_Report_Thread *thread)
{
    mSavedSleepTime = 2;
    DeviceRecord *device = thread->device();
    QKeyBoradMApMange *keys = device ? device->keyMap() : nullptr;
    if (!keys || device->link.load() != LinkWirelessOnline)
        return;
    uchar *copy = keys->copyConfigParams(QKeyBoradMApMange::MapLength);
    if (!copy)
        return;
    mSavedSleepTime = copy[32];
    thread->sendConfigParams(copy);
}

void QHid_Threads_Manage::restoreSleepSetting(QHid_Report_Thread *thread)
{
    DeviceRecord *device = thread->device();
    QKeyBoradMApMange *keys = device ? device->keyMap() : nullptr;
    if (!keys || device->link.load() != LinkWirelessOnline)
        return;
    uchar *copy = keys->copyConfigParams(QKeyBoradMApMange::MapLength);
    if (!copy)
        return;
    copy[32] = mSavedSleepTime;
    thread->sendConfigParams(copy);
}

bool QHid_Threads_Manage::resetKeyboard(QHid_Report_Thread *thread, const ManagerRequest &r)
{
    // The busy overlay has stood since the reset was asked for (holdBusyUntilRun) and comes down
    // once this returns, whichever way.

    DeviceRecord *device = thread->device();
    QKeyBoradMApMange *keys = device ? device->keyMap() : nullptr;
    if (!keys || !r.sync)
        return false;
    QSettings ini(r.sync->dataIniPath, QSettings::IniFormat);
    holdSleepSetting(thread);
    Clock::sleep(30);

    // A factory image the data file lacks is not replaced by zeros: nothing is sent for it.
    bool ok = true;
    const QStringList basePieces = imagePieces(ini, QStringLiteral("BaseColorMap/coloMap"));
    const QByteArray base = KeyMapUpload::parseHexImage(basePieces);
    if (base.isEmpty()) {
        ok = false;
    } else {
        uchar *image = mallocCopy(base);
        keys->setBaseColorMap(image, qMin(int(basePieces.size()), KeyMapUpload::ImageLength), false);
        thread->setLightModelColor(0, 0, 0, 0, image);
        ok = thread->lastTaskOk() && ok;
    }
    Clock::sleep(30);

    const QStringList diyPieces = imagePieces(ini, QStringLiteral("DiyColorMap/coloMap"));
    const QByteArray diy = KeyMapUpload::parseHexImage(diyPieces);
    if (diy.isEmpty()) {
        ok = false;
    } else {
        keys->setDiyColorMap(mallocCopy(diy), qMin(int(diyPieces.size()), KeyMapUpload::ImageLength), true);
        thread->uploadDiyColorMap();
        ok = thread->lastTaskOk() && ok;
    }
    Clock::sleep(50);

    // The sync tells its own result as the success or failure notice: a sync that worked says
    // "success" for the whole reset, so a step that failed around it is told afterwards.
    const bool synced = thread->requestKeyMapSync(r.args.value(0), 0, false, false, true, *r.sync);
    ok = synced && ok;
    Clock::sleep(50);

    const QByteArray config = KeyMapUpload::parseHexImage(imagePieces(ini, QStringLiteral("KeyboradConfig/Config")));
    if (config.isEmpty()) {
        ok = false;
    } else {
        uchar *image = mallocCopy(config);
        keys->setConfigBlock(image, QKeyBoradMApMange::ConfigLength, false);
        thread->sendConfigParams(image);
        ok = thread->lastTaskOk() && ok;
    }
    if (synced && !ok)
        emit ErrorPop(false, 1);
    return ok;
}

QVector<KeyMapUpload::Layer> QHid_Threads_Manage::readLayers(const QString &file, const QString &productName)
{
    QConfigBuildManage_Pro reader;
    const KeyAssignmentLayers layers = reader.readKeyAssignments(file, productName);
    QVector<KeyMapUpload::Layer> out;
    for (const KeyAssignmentLayer &layer : layers) {
        KeyMapUpload::Layer converted;
        for (auto it = layer.cbegin(); it != layer.cend(); ++it) {
            KeyMapUpload::KeyAssignment a;
            a.type = it->type;
            a.keyName = it->KeyButtonName;
            a.text = it->text;
            memcpy(a.value, it->value, 4);
            converted.insert(it.key(), a);
        }
        out << converted;
    }
    return out;
}
