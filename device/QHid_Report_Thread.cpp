#include "QHid_Report_Thread.h"

#include "MainWindowLink.h"
#include "QKeyBoradMApMange.h"
#include "device/files/ProductFileNames.h"
#include "device/files/QJsonConfing.h"
#include "base/CommonHelpers.h"
#include "platform/Clock.h"
#include "platform/HidBackend.h"
#include "protocol/KeyboardProtocol.h"

#include <QColor>
#include <QElapsedTimer>
#include <QMetaObject>

#include <cstdlib>
#include <cstring>

using namespace KeyboardProtocol;

namespace {

constexpr int ListenTimeoutMs = 100;
constexpr int FailedReadPauseMs = 100;
constexpr int CodeRequestPauseMs = 1000;
constexpr int LightWritePauseMs = 200;
constexpr int ReceiverColourPauseMs = 400;
constexpr int LayerPauseMs = 200;
constexpr int LayerChunkPauseMs = 30;
constexpr int ReceiverLayers = 16; // a layer's number has four bits in a receiver chunk
constexpr int MacroChunkPauseMs = 100;
constexpr int LastMacroReportPauseMs = 50;
constexpr int ConfigChunkLength = 136;
constexpr int DiyChunkLength = 392;
constexpr int BaseChunkLength = 520;

} // namespace

QHid_Report_Thread::QHid_Report_Thread()
    : QThread(nullptr)
{
    connectToMainWindow(this, SIGNAL(MessgBox(QString)), SLOT(on_CloroMessgBox(QString)));
    connectToMainWindow(this, SIGNAL(ErrorPop(bool, int)), SLOT(on_ErrorMessgeBox(bool, int)));
    connectToMainWindow(this, SIGNAL(ShowBusy()), SLOT(on_Show_busy_Status()));
    connectToMainWindow(this, SIGNAL(HideBusy()), SLOT(on_Hide_busy_Status()));
}

QHid_Report_Thread::~QHid_Report_Thread()
{
    cancel();
    wait();
    releaseData();
}

void QHid_Report_Thread::setDevice(std::shared_ptr<DeviceRecord> device)
{
    mDevice = std::move(device);
    mLink.reset();
    if (!mDevice)
        return;
    mLink = std::make_unique<KeyboardLink>(mDevice);
    mLink->setLinkChangeCallback([this](quint32, bool online) { announceLink(online); });
    mLink->setEventCallback([this](const uchar *report, int length) { onEvent(report, length); });
    mLink->setCancelCheck([this] { return mCancel.load(); });
    mAnnouncedLink = mDevice->link.load();
    mCodeKnown = !mDevice->modelCode().isEmpty();
}

void QHid_Report_Thread::setDeviceId(quint32 id)
{
    mDeviceId.store(id);
}

// ---- entries ---------------------------------------------------------------------------------

void QHid_Report_Thread::runEntry(uchar task, const std::function<void()> &store, bool resume,
                                  const std::function<void()> &collect)
{
    QMutexLocker lock(&mEntryMutex);
    stopListenerLocked();
    mTask = task;
    mArgs.clear();
    store();
    if (mCancel.load() || !mDevice) {
        // Nothing runs for a device that is gone; an image handed over is still released.
        releaseData();
        mTaskOk = false;
        mTask = TaskNone;
        mSync = KeyMapSyncContext();
        if (collect)
            collect();
        return;
    }
    start();
    wait();
    mSync = KeyMapSyncContext();
    if (collect)
        collect();
    if (resume)
        resumeListenerLocked();
}

void QHid_Report_Thread::stopListener()
{
    QMutexLocker lock(&mEntryMutex);
    stopListenerLocked();
}

void QHid_Report_Thread::resumeListener()
{
    QMutexLocker lock(&mEntryMutex);
    resumeListenerLocked();
}

void QHid_Report_Thread::stopListenerLocked()
{
    mListening = false;
    wait();
}

void QHid_Report_Thread::resumeListenerLocked()
{
    const uchar link = mDevice ? mDevice->link.load() : uchar(LinkUnknown);
    if ((link == LinkWirelessOnline || link == LinkWirelessOffline) && !mCancel.load()) {
        wait();
        mTask = TaskNone;
        mListening = true;
        start();
    } else {
        mListening = false;
    }
}

void QHid_Report_Thread::cancel()
{
    mCancel = true;
    mListening = false;
}

void QHid_Report_Thread::on_GrabKeyBoradConfigMaps()
{
    runEntry(TaskReadConfig, [] {}, true);
    // A request that never ran (the device is going) has ended as well.
    if (mDevice) {
        uchar pending = ConfigReadPending;
        mDevice->configReadState.compare_exchange_strong(pending, ConfigReadEnded);
    }
}

void QHid_Report_Thread::setLightModel(int model)
{
    runEntry(TaskLightModel, [&] { mArgs << model; }, true);
}

void QHid_Report_Thread::setSpeedLuminance(int model, int speed, int brightness)
{
    runEntry(TaskSpeedLuminance, [&] { mArgs << model << speed << brightness; }, true);
}

void QHid_Report_Thread::on_ResetKeyBoradLightMColor(int Model, bool pen)
{
    runEntry(TaskMultiColour, [&] { mArgs << Model << (pen ? 1 : 0); }, true);
}

void QHid_Report_Thread::setLightModelColor(int model, int R, int G, int B, uchar *image)
{
    runEntry(TaskLightModelColor, [&] {
        mArgs << model << R << G << B;
        releaseData();
        mData = image;
    }, true);
}

void QHid_Report_Thread::uploadDiyColorMap()
{
    runEntry(TaskUploadDiy, [] {}, true);
}

void QHid_Report_Thread::sendConfigParams(uchar *image)
{
    runEntry(TaskSendConfig, [&] {
        releaseData();
        mData = image;
    }, true);
}

bool QHid_Report_Thread::requestKeyMapSync(const QString &file, uchar layer, bool showBusy, bool fnKey, bool reset,
                                           const KeyMapSyncContext &context)
{
    bool ok = false;
    // The listener resumes afterwards on the receiver: a keyboard that a failed sync took offline
    // must still be heard when it comes back.
    runEntry(TaskKeyMapSync, [&] {
        mTaskOk = false;
        mKeyFile = file;
        mLayer = layer;
        mShowBusy = showBusy;
        mArgs << (fnKey ? 1 : 0) << (reset ? 1 : 0);
        mSync = context;
    }, true, [&] { ok = mTaskOk.load(); });
    return ok;
}

QString QHid_Report_Thread::readDeviceSerial()
{
    QString serial;
    runEntry(TaskReadSerial, [this] { mResult.clear(); }, false, [&] { serial = mResult; });
    return serial;
}

QString QHid_Report_Thread::readModelCode()
{
    if (mDevice && !mDevice->modelCode().isEmpty())
        return mDevice->modelCode();
    QString code;
    runEntry(TaskReadModelCode, [this] { mResult.clear(); }, false, [&] { code = mResult; });
    return code;
}

bool QHid_Report_Thread::queryLinkState()
{
    int answer = 0;
    runEntry(TaskQueryLink, [this] { mLinkAnswer = 0; }, false, [&] { answer = mLinkAnswer; });
    return answer != 0;
}

uchar *QHid_Report_Thread::deviceDiyColorMap()
{
    if (!mDevice)
        return nullptr;
    return mDevice->ensureKeyMap()->copyDiyColorMap(QKeyBoradMApMange::MapLength);
}

// ---- the thread --------------------------------------------------------------------------------

void QHid_Report_Thread::run()
{
    if (!mDevice || !mLink)
        return;
    mAnnouncedLink = mDevice->link.load();
    mCodeKnown = !mDevice->modelCode().isEmpty();
    if (mListening)
        listen();
    if (mCancel.load())
        return;

    switch (mTask) {
    case TaskQueryLink:
        mLinkAnswer = mLink->taskQueryLink();
        mTask = TaskNone;
        return;
    case TaskReadModelCode:
        mResult = mLink->taskReadModelCode();
        mTask = TaskNone;
        return;
    case TaskReadSerial:
        mResult = mLink->taskReadSerial();
        return;
    default:
        break;
    }

    switch (mTask) {
    case TaskKeyMapSync:
        if (mShowBusy)
            emit ShowBusy();
        mTaskOk = syncKeyMap();
        if (mShowBusy)
            emit HideBusy();
        break;
    case TaskReadConfig:
        taskReadConfig();
        return;
    case TaskLightModel:
        taskLightModel(mArgs.value(0));
        break;
    case TaskSpeedLuminance:
        taskSpeedLuminance(mArgs.value(0), mArgs.value(1), mArgs.value(2));
        break;
    case TaskMultiColour:
        taskMultiColour(mArgs.value(0), mArgs.value(1) != 0);
        break;
    case TaskLightModelColor: {
        uchar *image = mData;
        mData = nullptr;
        taskLightModelColor(mArgs.value(0), mArgs.value(1), mArgs.value(2), mArgs.value(3), image);
        break;
    }
    case TaskUploadDiy:
        taskUploadDiy();
        break;
    case TaskSendConfig:
        emit ShowBusy();
        taskSendConfigParams();
        emit HideBusy();
        break;
    default:
        return;
    }
    releaseData();
    mTask = TaskNone;
}

void QHid_Report_Thread::listen()
{
    uchar buffer[64];
    while (mListening.load() && !mCancel.load() && mDevice) {
        memset(buffer, 0, sizeof buffer);
        const int read = mLink->readTimed(buffer, PacketLength, ListenTimeoutMs);
        if (read < 0) {
            // A gone device or an interrupted wait: try again later instead of spinning a core
            // or giving up on a receiver that is still there.
            pause(FailedReadPauseMs);
            continue;
        }
        if (read == 0 || !(isEvent(buffer, read) || isCodeReport(buffer, read)))
            continue;
        mCodeKnown = !mDevice->modelCode().isEmpty();
        mLink->applyEvent(buffer, read);
        const bool keyboard = mDevice->kind != 1;
        if (keyboard && isEvent(buffer, read) && read > 6 && buffer[5] == EventLink && buffer[6] == 1
            && mDevice->modelCode().isEmpty()) {
            // The keyboard behind the receiver woke up and we don't know it yet: ask for its code;
            // the reply comes back to this loop.
            if (!pause(CodeRequestPauseMs))
                break;
            const auto request = buildWirelessRequest(mDevice->reportId, CMD_RX_READ_CODE);
            QMutexLocker exchange(mDevice->exchangeLock());
            if (mDevice->backend && mDevice->handle)
                mDevice->backend->write(mDevice->handle, request.data(), PacketLength);
        }
    }
}

void QHid_Report_Thread::onEvent(const uchar *report, int length)
{
    const quint32 id = mDeviceId.load();
    if (isCodeReport(report, length)) {
        if (!mCodeKnown && !mDevice->modelCode().isEmpty()) {
            mCodeKnown = true;
            emit Device_Product_Chenge(id);
        }
        return;
    }
    if (!isEvent(report, length))
        return;
    const bool mouse = mDevice->kind == 1;
    const int type = mouse ? report[2] : (length > 5 ? report[5] : 0);
    const uchar value = mouse ? report[3] : (length > 6 ? report[6] : 0);
    switch (type) {
    case EventDpi:
        emit Mouse_Dpi_Chenge(id, value);
        break;
    case EventBattery:
        emit mouse_Pow_Chenge(id, value);
        break;
    case EventCodeCheck:
        emit Code_Check_Retult(id, value != 0);
        break;
    default:
        break; // the link event was applied by the read itself
    }
}

void QHid_Report_Thread::announceLink(bool online)
{
    // The read applies a link event's result and the event itself: announce each change once.
    const int link = mDevice ? mDevice->link.load() : -1;
    if (link == mAnnouncedLink)
        return;
    mAnnouncedLink = link;
    emit Device_Put_Chenge(mDeviceId.load(), online);
}

bool QHid_Report_Thread::pause(int ms)
{
    const qint64 totalUs = Clock::scaledUs(ms);
    QElapsedTimer elapsed;
    elapsed.start();
    while (!mCancel.load()) {
        const qint64 left = totalUs - elapsed.nsecsElapsed() / 1000;
        if (left <= 0)
            return true;
        QThread::usleep(quint64(qMin<qint64>(left, 20000)));
    }
    return false;
}

// ---- lighting and configuration tasks ------------------------------------------------------------

bool QHid_Report_Thread::sendImage(uchar *image, int chunkLength, uchar receiverCommand)
{
    bool ok = false;
    const uchar link = mDevice->link.load();
    const Image kind = receiverCommand == CMD_RX_WRITE_CONFIG  ? Image::Config
                       : receiverCommand == CMD_RX_WRITE_DIY_MAP ? Image::Diy
                                                                 : Image::Base;
    if (mCancel.load() || (link != LinkWired && link != LinkWirelessOnline)) {
        // The cache was patched; nothing goes to a keyboard that can't hear it, and a task that
        // reached nothing is no success.
        ok = false;
    } else if (!imageHeaderHolds(image, kind)) {
        // An image never read from the keyboard (or a factory image with a broken header): the
        // keyboard would refuse it, and its zeros would wipe the keyboard's settings if it didn't.
        writeLog(QStringLiteral("device %1: image with header %2 not sent: no image the keyboard takes (never read from it?)")
                     .arg(mDevice->deviceId)
                     .arg(QString::fromLatin1(QByteArray(reinterpret_cast<const char *>(image), HeaderLength).toHex(' '))));
        ok = false;
    } else if (link == LinkWired) {
        ok = mLink->writeFeature(image, ReportLength);
    } else {
        ok = mLink->writeChunked(image, chunkLength, receiverCommand);
        if (!ok)
            receiverWriteFailed();
    }
    free(image);
    if (!ok) {
        mTaskOk = false;
        // The cache was patched before the send and now holds what the keyboard may not: the next
        // open of the keyboard reads its images again rather than showing what never arrived.
        mDevice->configRead = 0;
    }
    return ok;
}

void QHid_Report_Thread::releaseData()
{
    free(mData);
    mData = nullptr;
}

void QHid_Report_Thread::receiverWriteFailed()
{
    mTask = TaskNone;
    mListening = true;
}

void QHid_Report_Thread::taskReadConfig()
{
    emit ShowBusy();
    mTaskOk = true;
    mDevice->configReadState = ConfigReadRunning;
    mDevice->configRead = 1;
    int status = mLink->readConfigBlock();
    if (status == TransferDone && !mCancel.load())
        status = mLink->readDiyColorMap();
    if (status == TransferDone && !mCancel.load())
        status = mLink->readBaseColorMap();
    if (mCancel.load() && status == TransferDone)
        status = TransferNoAnswer;
    if (status != TransferDone) {
        mTaskOk = false;
        mDevice->configRead = 0;
        // On the cable the link stays wired: only a receiver keyboard is taken for asleep, and not
        // when the read ended because the device is being removed.
        if (mDevice->link.load() == LinkWirelessOnline && !mCancel.load()) {
            mDevice->link = LinkWirelessOffline;
            announceLink(false);
        }
        mListening = true;
    }
    if (!mCancel.load()) {
        const QString dir = mDevice->productDir();
        mDevice->ensureKeyMap()->loadKeyEffects(dir.isEmpty() ? mDevice->productName() : dir);
    }
    mDevice->configReadState = ConfigReadEnded;
    mTask = TaskNone;
    emit HideBusy();
}

void QHid_Report_Thread::taskLightModel(int model)
{
    mTaskOk = true;
    QKeyBoradMApMange *keys = mDevice->keyMap();
    uchar *image = keys ? keys->buildLightModelReport(short(model), -1, -1) : nullptr;
    if (!image)
        return;
    sendImage(image, ConfigChunkLength, CMD_RX_WRITE_CONFIG);
    pause(LightWritePauseMs);
}

void QHid_Report_Thread::taskSpeedLuminance(int model, int speed, int brightness)
{
    mTaskOk = true;
    QKeyBoradMApMange *keys = mDevice->keyMap();
    uchar *image = keys ? keys->buildLightModelReport(short(model), speed, brightness) : nullptr;
    if (!image)
        return;
    sendImage(image, ConfigChunkLength, CMD_RX_WRITE_CONFIG);
    pause(LightWritePauseMs);
}

void QHid_Report_Thread::taskMultiColour(int model, bool on)
{
    mTaskOk = true;
    QKeyBoradMApMange *keys = mDevice->keyMap();
    if (!keys)
        return;
    if (uchar *image = keys->buildMultiColourReport(short(model), on)) {
        sendImage(image, ConfigChunkLength, CMD_RX_WRITE_CONFIG);
        pause(LightWritePauseMs);
    }
    if (mCancel.load())
        return;
    if (uchar *image = keys->buildBaseColorReport(short(model), -1, -1, -1)) {
        sendImage(image, BaseChunkLength, CMD_RX_WRITE_BASE_MAP);
        pause(LightWritePauseMs);
    }
}

void QHid_Report_Thread::taskLightModelColor(int model, int R, int G, int B, uchar *image)
{
    mTaskOk = true;
    QKeyBoradMApMange *keys = mDevice->keyMap();
    if (!keys) {
        free(image);
        return;
    }
    if (image) {
        // A whole base colour map handed over (the reset): sent once as it is.
        image[1] = CMD_KB_WRITE_BASE_MAP;
        sendImage(image, BaseChunkLength, CMD_RX_WRITE_BASE_MAP);
        pause(ReceiverColourPauseMs);
        return;
    }
    if (uchar *config = keys->buildMultiColourReport(short(model), false)) {
        const bool wired = mDevice->link.load() == LinkWired;
        sendImage(config, ConfigChunkLength, CMD_RX_WRITE_CONFIG);
        pause(wired ? LightWritePauseMs : ReceiverColourPauseMs);
    }
    if (mCancel.load())
        return;
    if (uchar *base = keys->buildBaseColorReport(short(model), R, G, B)) {
        sendImage(base, BaseChunkLength, CMD_RX_WRITE_BASE_MAP);
        pause(LightWritePauseMs);
    }
}

void QHid_Report_Thread::taskUploadDiy()
{
    mTaskOk = true;
    QKeyBoradMApMange *keys = mDevice->keyMap();
    uchar *image = keys ? keys->copyDiyColorMap(QKeyBoradMApMange::MapLength) : nullptr;
    if (!image)
        return;
    image[1] = CMD_KB_WRITE_DIY_MAP;
    const bool wired = mDevice->link.load() == LinkWired;
    sendImage(image, DiyChunkLength, CMD_RX_WRITE_DIY_MAP);
    if (wired)
        pause(LightWritePauseMs);
}

void QHid_Report_Thread::taskSendConfigParams()
{
    mTaskOk = true;
    if (!mData)
        return;
    uchar *image = mData;
    mData = nullptr;
    image[1] = CMD_KB_WRITE_CONFIG;
    if (mDevice->link.load() == LinkWired)
        image[0] = mDevice->reportId;
    sendImage(image, ConfigChunkLength, CMD_RX_WRITE_CONFIG);
    pause(LightWritePauseMs);
}

// ---- key map and macros ------------------------------------------------------------------------

bool QHid_Report_Thread::syncKeyMap()
{
    const QVector<KeyMapUpload::Layer> layers = mSync.readLayers ? mSync.readLayers(mKeyFile)
                                                                 : QVector<KeyMapUpload::Layer>();
    const bool fnKey = mArgs.value(0) != 0;
    const bool reset = mArgs.value(1) != 0;
    const uchar link = mDevice->link.load();
    // After a failed or refused sync the keyboard may lack any layer the file holds (a change on
    // another layer, a removal): sending only the layer edited now would leave those behind for
    // good. The file was saved before this sync, so until the keyboard has taken it, it is behind:
    // the mark stays if anything below fails (asleep, refused for the macros, cut off).
    const bool everyLayer = fnKey || reset || mDevice->keyMapBehind.load() != 0;
    if (!layers.isEmpty())
        mDevice->keyMapBehind = 1;
    if (mDevice->keyMapSyncsWaiting.load() > 0)
        --mDevice->keyMapSyncsWaiting;
    // An offline keyboard, or a configuration without layers, is told as a failure rather than
    // passed over in silence.
    if ((link != LinkWired && link != LinkWirelessOnline) || layers.isEmpty()) {
        emit ErrorPop(false, 1);
        return false;
    }

    // A configuration can hold more layers than the keyboard has (one made for another keyboard):
    // they stay in the file but are not sent, as the keyboard has no place for them. Through the
    // receiver a layer's number travels in the high four bits of a chunk's length byte, so a
    // layer past 15 would wrap onto another one and overwrite it.
    int sendable = layers.size();
    if (mSync.layerCount > 0)
        sendable = qMin(sendable, mSync.layerCount);
    if (link == LinkWirelessOnline)
        sendable = qMin(sendable, ReceiverLayers);
    if (sendable < layers.size())
        writeLog(QStringLiteral("key map: the configuration holds %1 layers, %2 of them can reach the keyboard; the others are not sent")
                     .arg(layers.size())
                     .arg(sendable));

    // Every layer and the macro stream are built before anything is sent: when the macros pass a
    // limit (256 macros, the stream's length) the keyboard keeps its key map as it was, instead
    // of layers whose macro keys name macros that never arrive.
    QStringList macros;
    QVector<QByteArray> images;
    const auto keyPos = [this](const QString &name) { return mSync.keyPos.value(name, -1); };
    // The name comes from the configuration file: one that leads out of the macro folder ("../x")
    // names no macro, as for the macro's own read below.
    const auto runMode = [this](const QString &name, int *way, int *count) {
        const QString path = ProductFileNames::filePathInFolder(mSync.macroDir, name, QStringLiteral(".bin"));
        if (!path.isEmpty())
            QJsonConfing::readMacroRunMode(path, way, count);
    };
    for (int layer = 0; layer < sendable; ++layer) {
        QByteArray image;
        if (layer == 1)
            image = KeyMapUpload::parseHexImage(mSync.fnDefaultKeyCode.split(QLatin1Char(',')));
        else
            image = mSync.layerDefaults.value(layer);
        if (image.size() != KeyMapUpload::ImageLength)
            image = QByteArray(KeyMapUpload::ImageLength, '\0');
        QStringList skipped;
        if (!KeyMapUpload::applyAssignments(image, layers.at(layer), keyPos, runMode, macros, &skipped)) {
            showMacroLimitMessage();
            emit ErrorPop(false, 1);
            return false;
        }
        for (const QString &key : skipped)
            writeLog(QStringLiteral("key map layer %1: key %2 has no entry in the image, skipped").arg(layer).arg(key));
        images << image;
    }
    MacroUpload upload;
    if (!buildMacroUpload(macros, link, &upload)) {
        if (!upload.missingMacro.isEmpty()) {
            writeLog(QStringLiteral("key map not sent, macro file not found: ") + logValue(upload.missingMacro));
            showMessageOnMainWindow(QColor(255, 0, 62), mSync.macroMissingText, true);
        } else {
            showMacroLimitMessage();
        }
        emit ErrorPop(false, 1);
        return false;
    }

    bool ok = true;
    for (int layer = 0; layer < images.size() && ok; ++layer) {
        if (mCancel.load()) {
            ok = false;
            break;
        }
        if (layer == mLayer || everyLayer) {
            auto *copy = static_cast<uchar *>(malloc(KeyMapUpload::ImageLength));
            memcpy(copy, images.at(layer).constData(), KeyMapUpload::ImageLength);
            ok = writeKeyMapLayer(copy, layer, KeyMapUpload::ImageLength);
        }
    }
    if (ok)
        ok = sendMacroUpload(upload, link);
    if (ok)
        mDevice->keyMapBehind = 0;
    emit ErrorPop(false, ok ? 0 : 1);
    return ok;
}

bool QHid_Report_Thread::writeKeyMapLayer(uchar *image, int layer, int length)
{
    bool ok = false;
    const uchar link = mDevice->link.load();
    if (mCancel.load()) {
        ok = false;
    } else if (link == LinkWired) {
        KeyMapUpload::setCableLayerHeader(image, mDevice->reportId, layer);
        ok = mLink->writeFeature(image, KeyMapUpload::ImageLength);
        pause(LayerPauseMs);
    } else if (link == LinkWirelessOnline) {
        KeyMapUpload::setLayerTrailer(image);
        ok = mLink->writeChunkedWith(image, length, CMD_RX_WRITE_KEY_MAP, LayerChunkPauseMs, uchar(layer));
        if (!ok)
            receiverWriteFailed();
    }
    free(image);
    return ok;
}

bool QHid_Report_Thread::buildMacroUpload(const QStringList &names, uchar link, MacroUpload *upload)
{
    *upload = MacroUpload();
    if (names.isEmpty())
        return true;
    QVector<QVector<uchar>> buffers;
    for (const QString &name : names) {
        int way = 0, count = 0;
        const QVector<uchar> buffer = KeyMapUpload::limitMacroSteps(
            QJsonConfing::readMacroFile(mSync.macroDir, name, &way, &count));
        // Every macro holds at least its name; nothing read means its file is gone (or too
        // damaged to hold its name). Sent as an empty macro, its keys would do nothing after a
        // sync shown as a success.
        if (buffer.isEmpty()) {
            upload->missingMacro = name;
            return false;
        }
        buffers << buffer;
    }
    bool tooLong = false;
    upload->stream = KeyMapUpload::buildMacroStream(buffers, &tooLong);
    if (tooLong)
        return false;
    if (link == LinkWired) {
        bool refused = false;
        upload->cableReports = KeyMapUpload::cableMacroReports(upload->stream, mDevice->reportId, &refused);
        return !refused;
    }
    return link != LinkWirelessOnline || KeyMapUpload::fitsReceiver(upload->stream);
}

bool QHid_Report_Thread::sendMacroUpload(const MacroUpload &upload, uchar link)
{
    if (upload.stream.isEmpty())
        return true;
    if (mCancel.load())
        return false;
    if (link == LinkWired) {
        const QVector<QByteArray> &reports = upload.cableReports;
        const bool partialLast =
            reports.size() > 1 && (upload.stream.size() - 8) % KeyMapUpload::CableChunkData != 0;
        for (int i = 0; i < reports.size(); ++i) {
            if (i == reports.size() - 1 && partialLast && !pause(LastMacroReportPauseMs))
                return false;
            QByteArray report = reports.at(i);
            if (!mLink->writeFeature(reinterpret_cast<uchar *>(report.data()), KeyMapUpload::ImageLength))
                return false;
        }
        return true;
    }
    if (link == LinkWirelessOnline) {
        const bool ok = mLink->writeChunkedWith(reinterpret_cast<const uchar *>(upload.stream.constData()),
                                                upload.stream.size(), CMD_RX_WRITE_MACROS, MacroChunkPauseMs, 0);
        if (!ok)
            receiverWriteFailed();
        return ok;
    }
    return false;
}

void QHid_Report_Thread::showMacroLimitMessage()
{
    showMessageOnMainWindow(QColor(255, 0, 62), mSync.macroLimitText, true);
}
