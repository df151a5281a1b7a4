#include "QMultifunKeyBoard.h"

#include "QLStyleKeybordTabWidget.h"
#include "QMultifunKeyButton.h"
#include "base/CommonHelpers.h"
#include "base/PictureWork.h"
#include "device/HID_API.h"
#include "device/KeyMapUpload.h"
#include "device/files/By_KeyBord_Key_Info_toXml.h"
#include "device/files/QConfigBuildManage_Pro.h"
#include "frame/MainWidget.h"
#include "lighting/AudioMonitor.h"
#include "lighting/LightEffectCode.h"
#include "lighting/QBaseEffctThread.h"
#include "lighting/QLightConfigWIdget.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDebug>
#include <QFileInfo>
#include <QPointer>
#include <QTimer>
#include <QSet>

namespace {

QPointer<QMultifunKeyBoard> g_board;

// Light offsets a key may have: its red, green and blue lie inside a 520-byte colour frame, after
// its 8-byte header.
constexpr int FirstLightOffset = 8;
constexpr int LastLightOffset = 517;
constexpr int PageChangeWaitMs = 200;

// A key's own code as eight hexadecimal digits; a dropped value the same way (none for a record
// without value bytes).
QString keyCode(const QString &keyValue)
{
    QString code = keyValue;
    code.remove(QStringLiteral("0x")).remove(QStringLiteral("0X"));
    if (code.size() < 8)
        code.prepend(QStringLiteral("000000"));
    return code.toLower();
}

QString droppedCode(const _KeyValueInfo &info)
{
    if (info.valueLength > 1)
        return QString::asprintf("%02x%02x%02x%02x", info.value[0], info.value[1], info.value[2], info.value[3]);
    if (info.valueLength == 1)
        return QString::asprintf("000000%02x", info.value[0]);
    return QString();
}

} // namespace

QMultifunKeyBoard *multifunKeyBoardInstance()
{
    // The board lives in the keyboard page, which is built when something first asks for it.
    if (!g_board)
        keyboardPageInstance();
    return g_board.data();
}

QMultifunKeyBoard::QMultifunKeyBoard(QWidget *parent)
    : QWidget(parent)
{
    g_board = this;
    m_repaintTimer.setSingleShot(true);
    connect(&m_repaintTimer, &QTimer::timeout, this, &QMultifunKeyBoard::flushKeyRepaints);
    m_sinceRepaint.start();

    audioMonitor = new AudioMonitor(this);
    audioInitResult = audioMonitor->Initialization();
    connectLighting();
    connectAudio();
}

QMultifunKeyBoard::~QMultifunKeyBoard()
{
    // Frames and spectra already on their way to the board are its to free: Qt would drop them
    // with the board. The capture stops first, the preview's frames go elsewhere from now on, and
    // what was posted is taken here, with nothing passed on to the keyboard.
    delete audioMonitor;
    audioMonitor = nullptr;
    disconnect(effectThreadInstance(), nullptr, this, nullptr);
    disconnect(this, &QMultifunKeyBoard::Usb_DispAudio, nullptr, nullptr);
    QCoreApplication::sendPostedEvents(this, QEvent::MetaCall);
    deleteLayers(false);
    if (g_board == this)
        g_board = nullptr;
}

void QMultifunKeyBoard::connectLighting()
{
    QBaseEffctThread *preview = effectThreadInstance();
    connect(preview, &QBaseEffctThread::ClearDisp, this, &QMultifunKeyBoard::previewCleared);
    // The ticks of a hand-over come together: one wake-up and one repaint per screen frame.
    connect(preview, &QBaseEffctThread::DispTicks, this, &QMultifunKeyBoard::on_DispTicks);
    connect(preview, &QBaseEffctThread::DispButtonColor, this, &QMultifunKeyBoard::on_DispButtonColor);
    connect(preview, &QBaseEffctThread::SupportedLightEffect, this, &QMultifunKeyBoard::on_OPenNotDispInfo);
    if (QLightConfigWIdget *light = lightConfigPageInstance()) {
        connect(light, SIGNAL(KeyBoradLightSleep_Lumina(int,int)), preview, SLOT(on_Reset_Speed_Luminance(int,int)));
        connect(light, SIGNAL(ChangLightModel(int,int,int,int,uchar,uchar,uchar)), preview,
                SLOT(on_ChangLightModel(int,int,int,int,uchar,uchar,uchar)));
        connect(light, &QLightConfigWIdget::endLightPage, this, &QMultifunKeyBoard::on_ClearDisp);
    }
}

void QMultifunKeyBoard::connectAudio()
{
    if (audioInitResult < 0) {
        audioMonitor->stopGrab();
        delete audioMonitor;
        audioMonitor = nullptr;
    }
    if (audioMonitor) {
        connect(audioMonitor, &AudioMonitor::AudionBuff_double, this, &QMultifunKeyBoard::on_AudionBuff_double);
        connect(audioMonitor, &AudioMonitor::AudionClearBuff, this, &QMultifunKeyBoard::on_AudionClearBuff);
        connect(audioMonitor, &AudioMonitor::ClearKeyBarodKeys, this, &QMultifunKeyBoard::on_NoAudionBuff);
        // The capture computes only the spectrum bins the music effects read.
        audioMonitor->setSpectrumBins(music.spectrumBins());
    }
    if (HID_API *api = GETUSBINSTANCE()) {
        connect(this, &QMultifunKeyBoard::Usb_DispAudio, api, &HID_API::on_Usb_DispAudio);
        connect(api, &HID_API::CLosingUsb, this, &QMultifunKeyBoard::on_CLosingUsb);
    }
    QLightConfigWIdget *light = lightConfigPageInstance();
    if (!light)
        return;
    connect(light, &QLightConfigWIdget::SettabStatic, this, &QMultifunKeyBoard::on_SettabStatic);
    connect(light, &QLightConfigWIdget::StandardDiy, this, &QMultifunKeyBoard::on_StandardDiy);
    connect(light, &QLightConfigWIdget::ReSetStandardDiy, this, &QMultifunKeyBoard::on_ReSetStandardDiy);
    connect(light, &QLightConfigWIdget::LightColorChange, this, &QMultifunKeyBoard::on_LightColorChange);
    connect(light, &QLightConfigWIdget::PageChange, this, &QMultifunKeyBoard::on_PageChange);
    connect(light, &QLightConfigWIdget::AudionLightColorChange, this, &QMultifunKeyBoard::on_AudionLightColorChange);
    connect(light, &QLightConfigWIdget::setAudionGian, this, &QMultifunKeyBoard::on_setAudionGian);
    connect(light, &QLightConfigWIdget::setAudionSmooth, this, &QMultifunKeyBoard::on_setAudionSmooth);
    connect(light, &QLightConfigWIdget::setMoreColor, this, &QMultifunKeyBoard::on_setMoreAudionColor);
    connect(light, &QLightConfigWIdget::ResetAudionGrabTime, this, &QMultifunKeyBoard::on_ResetAudionGrabTime);
    connect(light, &QLightConfigWIdget::ReSetAudioEffectModel, this, &QMultifunKeyBoard::on_SetAudioEffectModel);
    connect(light, &QLightConfigWIdget::ReSetRhythRectAndConfig, this,
            &QMultifunKeyBoard::on_ReSetRhythRectAndConfig);
    // Groups of more rows than the bands of Audio_dance_Soft make the effects read more bins.
    connect(light, &QLightConfigWIdget::ReSetRhythRectAndConfig, this, [this] {
        if (audioMonitor)
            audioMonitor->setSpectrumBins(music.spectrumBins());
    });
    connect(light, &QLightConfigWIdget::tabKeyBoardColor, this, &QMultifunKeyBoard::on_tabKeyBoardColor);
    connect(light, &QLightConfigWIdget::ClearEfeect, this, &QMultifunKeyBoard::on_ClearEfeect);
    // The keyboard's stored DIY colours, shown while the painting effect is picked (the page keeps
    // the buffer; it is read during the call only).
    connect(light, &QLightConfigWIdget::DispDiyEffect, this, &QMultifunKeyBoard::on_DispDiyEffect);
}

// ---- keys ------------------------------------------------------------------------------------------

void QMultifunKeyBoard::buildKeyButtons(const QList<KeyLayoutRecord *> &layout, bool border)
{
    const uchar diyNum = diyNumber();
    // A name and a key-map entry belong to the first key of the layout that has them, shown or
    // not: the key map gives that key the functions and the default found there.
    QSet<QString> names;
    QVector<int> entries;
    for (const KeyLayoutRecord *record : layout) {
        if (!record)
            continue;
        const bool nameTaken = names.contains(record->KeyName) || keyByName(record->KeyName);
        names.insert(record->KeyName);
        const bool entryTaken = keyPosTaken(record->keypos, entries);
        if (!entryTaken && KeyMapUpload::hasEntry(record->keypos))
            entries << record->keypos;
        if (record->Effectpos < FirstLightOffset || record->Effectpos > LastLightOffset) {
            writeLog(QStringLiteral("key %1: light offset %2 lies outside a colour frame, key left out")
                         .arg(record->KeyName, QString::number(record->Effectpos)));
            continue;
        }
        // The configuration files and the key map find a key by its name and send it to its
        // entry, and the colours reach a key by its light offset: a second key with a name,
        // entry or light offset already taken would show a function or colour that the keyboard
        // gives another key.
        if (nameTaken || entryTaken || keyButtons.contains(ushort(record->Effectpos))) {
            writeLog(QStringLiteral("key %1: its name, key-map entry %2 or light offset %3 belongs to another key, "
                                    "key left out")
                         .arg(record->KeyName, QString::number(record->keypos),
                              QString::number(record->Effectpos)));
            continue;
        }
        bool paintable = diyFits(record->Diypos, diyNum);
        if (!paintable) {
            writeLog(QStringLiteral("key %1: DIY position %2 with %3 entries per colour lies outside the DIY map, "
                                    "the key is not painted")
                         .arg(record->KeyName, QString::number(record->Diypos), QString::number(diyNum)));
        } else if (diyPosTaken(record->Diypos)) {
            // Two keys on one DIY entry: painting either would show a colour the other one gets.
            paintable = false;
            writeLog(QStringLiteral("key %1: DIY position %2 belongs to another key, the key is not painted")
                         .arg(record->KeyName, QString::number(record->Diypos)));
        }
        auto *key = new QMultifunKeyButton(this);
        key->layoutRect = QRect(record->x, record->y, record->width, record->height);
        placeKey(key);
        key->setObjectName(record->KeyName);
        const QString legend = By_KeyBord_Key_Info_toXml::keyCapLegend(record->KeyText);
        key->legend = legend != QLatin1String("NULL") ? legend : record->KeyText;
        key->setText(key->legend);
        key->on_BuildButtonInfo(record->keypos, record->Effectpos, record->KeyValue, record->Diypos, border);
        key->diyPaintable = paintable;
        keyButtons.insert(ushort(record->Effectpos), key);
        m_keyList.append(key);
        key->setUpdatesEnabled(!showsKeyColours(pageMode));
        key->show();
    }
    placeColourSurface();
    QVector<ushort> offsets;
    for (ushort offset : keyButtons.keys())
        offsets.append(offset);
    effectThreadInstance()->setKeyLightOffsets(offsets);
}

void QMultifunKeyBoard::setKeyboardImage(QString path)
{
    // The last picture stays decoded: opening the same keyboard again (every card click does)
    // then costs no decoding. A changed file is read again.
    static QString cachedPath;
    static QDateTime cachedTime;
    static qint64 cachedSize = -1;
    static QImage cachedImage;
    const QFileInfo file(path);
    if (path.isEmpty() || !file.isFile()) {
        keyboardImage = QImage();
    } else if (path == cachedPath && file.lastModified() == cachedTime && file.size() == cachedSize) {
        keyboardImage = cachedImage;
    } else {
        // Drawn at every preview frame: in the form the painter blends without converting.
        keyboardImage = premultipliedPicture(QImage(path));
        cachedPath = path;
        cachedTime = file.lastModified();
        cachedSize = file.size();
        cachedImage = keyboardImage;
    }
    applyScale(true);
}

void QMultifunKeyBoard::fitInto(const QSize &area)
{
    const QSize wanted = area.isEmpty() ? QSize() : area;
    if (wanted == m_fitArea)
        return;
    m_fitArea = wanted;
    applyScale(false);
}

QRect QMultifunKeyBoard::scaled(const QRect &layout) const
{
    // Both edges of a key go through the same rounding, so neighbouring keys keep their gap and
    // no key reaches past the board's own scaled edge.
    const auto at = [this](int v) { return qRound(v * m_scale); };
    const int left = at(layout.x());
    const int top = at(layout.y());
    return QRect(left, top, qMax(1, at(layout.x() + layout.width()) - left),
                 qMax(1, at(layout.y() + layout.height()) - top));
}

void QMultifunKeyBoard::placeKey(QMultifunKeyButton *key) const
{
    const QRect place = scaled(key->layoutRect);
    key->setFixedSize(place.size());
    key->move(place.topLeft());
}

void QMultifunKeyBoard::applyScale(bool force)
{
    const QSize picture = keyboardImage.isNull() ? QSize(0, 0) : keyboardImage.size();
    qreal scale = 1;
    if (!picture.isEmpty() && m_fitArea.isValid())
        scale = qMin<qreal>(1, qMin(qreal(m_fitArea.width()) / picture.width(),
                                    qreal(m_fitArea.height()) / picture.height()));
    if (!force && qFuzzyCompare(scale, m_scale))
        return;
    m_scale = scale;
    const QSize size(qRound(picture.width() * m_scale), qRound(picture.height() * m_scale));
    // Scaled once here rather than at every paint: the preview repaints the board many times a
    // second, and a picture of the board's own size is drawn as it is.
    if (keyboardImage.isNull() || size == picture)
        m_shownImage = keyboardImage;
    else
        m_shownImage = smoothlyScaledPicture(keyboardImage, size);
    setMinimumSize(size);
    setMaximumSize(size);
    for (QMultifunKeyButton *key : qAsConst(m_keyList))
        placeKey(key);
    // The keys' colours lie at their old places.
    m_colourLayer.reset(QSize());
    placeColourSurface();
    m_dirtyRows.clear();
    update();
}

QMultifunKeyButton *QMultifunKeyBoard::keyByName(const QString &name) const
{
    for (QMultifunKeyButton *key : m_keyList)
        if (key->objectName() == name)
            return key;
    return nullptr;
}

bool QMultifunKeyBoard::diyPosTaken(int diypos) const
{
    for (const QMultifunKeyButton *key : m_keyList)
        if (key->diyPaintable && key->Diypos == diypos)
            return true;
    return false;
}

bool QMultifunKeyBoard::keyPosTaken(int keypos, const QVector<int> &entries) const
{
    // Keys without an entry in the map (the key map skips them) share nothing. An entry that
    // shares only some of its bytes with another is taken too: a function sent to either key
    // would change what the other one does.
    if (!KeyMapUpload::hasEntry(keypos))
        return false;
    for (int entry : entries)
        if (KeyMapUpload::entriesOverlap(entry, keypos))
            return true;
    for (const QMultifunKeyButton *key : m_keyList)
        if (KeyMapUpload::hasEntry(key->keypos) && KeyMapUpload::entriesOverlap(key->keypos, keypos))
            return true;
    return false;
}

int QMultifunKeyBoard::keyPosByName(QString name) const
{
    const QMultifunKeyButton *key = keyByName(name);
    return key ? key->keypos : -1;
}

QList<ushort> QMultifunKeyBoard::keyLightOffsets() const
{
    return keyButtons.keys();
}

QMultifunKeyButton *QMultifunKeyBoard::keyAt(const QPoint &globalPos) const
{
    const QPoint pos = mapFromGlobal(globalPos);
    if (!rect().contains(pos))
        return nullptr;
    for (QMultifunKeyButton *key : m_keyList)
        if (key->geometry().contains(pos))
            return key;
    return nullptr;
}

void QMultifunKeyBoard::on_freeButton()
{
    effectThreadInstance()->setKeyLightOffsets(QVector<ushort>());
    const QVector<QMultifunKeyButton *> keys = m_keyList;
    m_keyList.clear();
    keyButtons.clear();
    m_dirtyRows.clear();
    m_colourLayer.reset(QSize()); // the keys' places are gone with them
    placeColourSurface();
    dropTarget = nullptr;
    for (QMultifunKeyButton *key : keys) {
        key->assignment = nullptr;
        key->hide();
        // Later: the key may be inside one of its own events. (Hidden, not closed: a close asks the
        // application for every top-level window, once per key.)
        key->deleteLater();
    }
    // The preview stops last: its stop waits with events, and a keyboard opened in that wait (its
    // card clicked just after the page was left) builds its keys here, which must stay. Frames
    // arriving meanwhile find no key.
    effectThreadInstance()->On_StopThread();
}

// ---- layers ----------------------------------------------------------------------------------------

bool QMultifunKeyBoard::isFnLayerKey(const _KeyValueInfo &info)
{
    // A one-byte value is a key usage (0x0d is the J key), never an Fn key.
    return info.valueLength == 4 && info.value[0] == 0x0d && (info.value[1] == 0x00 || info.value[1] == 0x01)
        && info.value[2] == 0x00 && info.value[3] == 0x00;
}

QMultifunKeyBoard::KeyLayer *QMultifunKeyBoard::copyLayer(const KeyAssignmentLayer &layer)
{
    auto *copy = new KeyLayer;
    for (auto it = layer.cbegin(); it != layer.cend(); ++it)
        copy->insert(it.key(), new _KeyValueInfo(it.value()));
    return copy;
}

void QMultifunKeyBoard::deleteLayers(bool keepLayers)
{
    for (QMultifunKeyButton *key : m_keyList)
        key->on_Resetdefault(false);
    for (KeyLayer *layer : keyLayers) {
        qDeleteAll(*layer);
        layer->clear();
    }
    if (keepLayers)
        return;
    qDeleteAll(keyLayers);
    keyLayers.clear();
}

void QMultifunKeyBoard::addKeyLayers(uchar count)
{
    for (int i = 0; i < count; ++i)
        keyLayers.append(new KeyLayer);
}

QMultifunKeyBoard::KeyLayer *QMultifunKeyBoard::keyLayer(uchar index) const
{
    return index < keyLayers.size() ? keyLayers.at(index) : nullptr;
}

void QMultifunKeyBoard::clearKeyAssignments()
{
    deleteLayers(true);
    update();
}

void QMultifunKeyBoard::freeKeyLayers()
{
    deleteLayers(false);
    update();
}

bool QMultifunKeyBoard::loadKeyAssignments(QString path)
{
    freeKeyLayers();
    const KeyAssignmentLayers layers = QConfigBuildManage_Pro().readKeyAssignments(path);
    for (const KeyAssignmentLayer &layer : layers)
        keyLayers.append(copyLayer(layer));
    for (QMultifunKeyButton *key : m_keyList)
        key->on_Resetdefault(false);
    if (keyLayers.size() < 2)
        return false;
    showKeyLayer(0);
    return true;
}

bool QMultifunKeyBoard::saveClearedKeyAssignments(const QString &path)
{
    QLStyleKeybordTabWidget *page = keyboardPageInstance();
    const QStringList captions = page ? page->layerNames() : QStringList();
    if (!QConfigBuildManage_Pro().writeKeyAssignments(path, KeyAssignmentLayers(keyLayers.size()), captions))
        return false;
    clearKeyAssignments();
    return true;
}

bool QMultifunKeyBoard::saveKeyAssignments(int, QString path)
{
    KeyAssignmentLayers layers;
    for (const KeyLayer *layer : keyLayers) {
        KeyAssignmentLayer copy;
        for (auto it = layer->cbegin(); it != layer->cend(); ++it)
            copy.insert(it.key(), *it.value());
        layers.append(copy);
    }
    QLStyleKeybordTabWidget *page = keyboardPageInstance();
    const QStringList captions = page ? page->layerNames() : QStringList();
    return QConfigBuildManage_Pro().writeKeyAssignments(path, layers, captions);
}

void QMultifunKeyBoard::showKeyLayer(int index)
{
    if (index < 0 || index >= keyLayers.size())
        return;
    const KeyLayer *layer = keyLayers.at(index);
    for (auto it = layer->cbegin(); it != layer->cend(); ++it) {
        // A configuration may name keys this layout does not have.
        QMultifunKeyButton *key = keyByName(it.key());
        if (!key)
            continue;
        _KeyValueInfo *record = it.value();
        key->on_setChangobj(record);
        switch (record->type) {
        case 1:
        case 2:
        case 4:
        case 8:
            break;
        case 3:
            key->on_dispText(QStringLiteral("<M>"));
            break;
        case 5:
            key->on_dispText(QStringLiteral("<K>"));
            break;
        default:
            key->on_dispText(record->text);
            break;
        }
    }
    update();
}

bool QMultifunKeyBoard::setKeyAssignment(uchar layer, _KeyValueInfo *info)
{
    if (!info)
        return false;
    if (layer >= keyLayers.size()) {
        writeLog(QStringLiteral("key %1: no layer %2 to assign it on").arg(info->KeyButtonName, QString::number(layer)));
        delete info;
        return false;
    }
    const QString name = info->KeyButtonName;
    QMultifunKeyButton *key = keyByName(name);
    KeyLayer *target = keyLayers.at(layer);
    _KeyValueInfo *old = target->take(name);
    if (old && old != info) {
        if (key && key->assignment == old)
            key->assignment = nullptr;
        delete old;
    }
    target->insert(name, info);
    if (key)
        key->on_setChangobj(info);

    if (!isFnLayerKey(*info))
        return true;
    // An Fn key switches layers, so it is the same key on every layer. The record itself stays on
    // this layer (the key shows it); every other layer gets a copy.
    for (int i = 0; i < keyLayers.size(); ++i) {
        if (i == layer)
            continue;
        KeyLayer *other = keyLayers.at(i);
        delete other->take(name);
        other->insert(name, new _KeyValueInfo(*info));
    }
    return true;
}

void QMultifunKeyBoard::removeKeyAssignment(uchar layer, _KeyValueInfo *info)
{
    if (!info || layer >= keyLayers.size())
        return;
    const QString name = info->KeyButtonName;
    KeyLayer *current = keyLayers.at(layer);
    const auto found = current->constFind(name);
    if (found == current->constEnd())
        return;
    const bool everyLayer = isFnLayerKey(*found.value());
    QMultifunKeyButton *key = keyByName(name);
    bool otherLayers = false;
    for (int i = 0; i < keyLayers.size(); ++i) {
        if (i != layer && !everyLayer)
            continue;
        _KeyValueInfo *record = keyLayers.at(i)->take(name);
        if (key && key->assignment == record)
            key->assignment = nullptr;
        otherLayers = otherLayers || (record && i != layer);
        delete record;
    }
    QPointer<QMultifunKeyBoard> self(this);
    showMainBusy();
    // The key left other layers too, where it may have held something else than the Fn key (a
    // function given it there later): those layers go to the keyboard as well, whether or not the
    // standard layer still names an Fn key.
    if (QLStyleKeybordTabWidget *page = keyboardPageInstance()) {
        if (otherLayers)
            page->saveEveryLayer(true);
        else
            page->ON_SAEVE(true);
    }
    hideMainBusy();
    if (self)
        update();
}

void QMultifunKeyBoard::on_TabChangeLayerkeyWidget(uchar Layerkeyid)
{
    if (Layerkeyid >= keyLayers.size())
        return;
    for (QMultifunKeyButton *key : m_keyList)
        key->on_Resetdefault(false);
    showKeyLayer(Layerkeyid);
    // A popup up over the pointed key told what the key does on the layer shown before.
    QLStyleKeybordTabWidget *page = keyboardPageInstance();
    if (!page)
        return;
    page->hideKeyInfoPopup();
    if (pageMode != 0)
        return;
    for (QMultifunKeyButton *key : qAsConst(m_keyList)) {
        if (key->underMouse() && key->assignment) {
            page->showKeyInfoPopup(key->objectName(), QMultifunKeyButton::functionText(*key->assignment));
            break;
        }
    }
}

// ---- dragging a function onto a key ------------------------------------------------------------------

void QMultifunKeyBoard::on_MouseDrawMove(QPoint pos)
{
    if (!rect().contains(mapFromGlobal(pos)))
        return; // outside the board the last target stays lit
    QMultifunKeyButton *found = keyAt(pos);
    if (dropTarget && dropTarget != found)
        dropTarget->on_disphover(false);
    if (found)
        found->on_disphover(true);
    dropTarget = found;
}

void QMultifunKeyBoard::on_MouseDrawRePress(QPoint pos, _KeyValueInfo info)
{
    // The key under the cursor when the function is let go takes it; a release anywhere else is the
    // way to cancel a drag and assigns nothing.
    QMultifunKeyButton *target = keyAt(pos);
    if (dropTarget && dropTarget != target)
        dropTarget->on_disphover(false);
    dropTarget = nullptr;
    if (!target)
        return;
    target->on_disphover(false);

    // A key whose entry lies outside the key map's layer (or in the bytes that close it) lights
    // up but can do nothing else: a function would be saved and told a success while the keyboard
    // never got it.
    if (!KeyMapUpload::hasEntry(target->keypos)) {
        writeLog(QStringLiteral("key %1: its key-map entry %2 lies outside the key map, no function assigned")
                     .arg(target->objectName(), QString::number(target->keypos)));
        return;
    }
    QLStyleKeybordTabWidget *page = keyboardPageInstance();
    const int layer = page ? page->currentLayer() : -1;
    if (layer < 0 || layer >= keyLayers.size()) {
        writeLog(QStringLiteral("key %1: no layer %2 to drop on").arg(target->objectName(), QString::number(layer)));
        return;
    }
    // The key's own function changes nothing only where the key still does it: on the standard
    // layer and while it holds no other function there. The Fn layers start from other defaults
    // (some keys are media keys there), and a key that holds another function gets its own back.
    if (layer == 0 && !keyLayers.at(0)->contains(target->objectName())
        && keyCode(target->KeyValue) == droppedCode(info))
        return;
    switch (info.type) {
    case Attrib_Group:
        target->on_dispText(QStringLiteral("<K>"));
        break;
    case Attrib_MacroValue:
        target->on_dispText(QStringLiteral("<M>"));
        break;
    case Attrib_KeyValue:
        target->on_dispText(info.text);
        break;
    default:
        break;
    }
    auto *record = new _KeyValueInfo(info);
    record->KeyButtonName = target->objectName();
    setKeyAssignment(uchar(layer), record);

    update();
    showMainBusy();
    page->ON_SAEVE(true);
    hideMainBusy();
}

// ---- page modes ------------------------------------------------------------------------------------------

void QMultifunKeyBoard::on_PageChange(uchar page)
{
    qDebug() << "on-screen keyboard page" << page;
    QPointer<QMultifunKeyBoard> self(this);
    const quint64 change = ++m_pageChanges;
    setPageMode(page);
    if (audioMonitor)
        audioMonitor->stopGrab();
    if (page != 1) {
        effectThreadInstance()->On_StopThread();
        waitWithEvents(PageChangeWaitMs);
        // Another page change came during the wait (the user flipped back to the backlight tab at
        // once): the keys and the capture are that one's; a capture started here would run on
        // unseen, and its clears would blank the keys of the page now shown.
        if (!self || m_pageChanges != change)
            return;
        on_ClearDisp();
    }
    if (page != 2) {
        if (audioMonitor) {
            audioMonitor->stopGrab();
            waitWithEvents(PageChangeWaitMs);
            if (!self || m_pageChanges != change)
                return;
            on_ClearDisp();
            // The clear is for the music frames: with the painted effect the keys show the
            // keyboard's own colours again, which the lighting page showed before this clear.
            QLightConfigWIdget *light = lightConfigPageInstance();
            if (page == 1 && pageMode == 1 && paintEnabled && light && light->selectedLightEffect() == EffectSelfDefine)
                light->showDiyColours();
        }
        update();
        return;
    }
    // The capture runs on the music tab only while music lighting is on and a music effect is
    // chosen: with "off" showing no frame may reach the keyboard.
    if (audioMonitor && musicSwitchedOn())
        audioMonitor->startGrab();
    update();
}

void QMultifunKeyBoard::previewCleared()
{
    on_ClearDisp();
    // With the painted effect on the lighting view the preview shows nothing of its own: a clear
    // of it is that of what ran before, and the keys show the keyboard's own colours again. One
    // that came late (the page opened again while the preview still rested from its leaving, the
    // painted effect's request waiting behind that rest) blacked the keys the page had just shown,
    // and they stayed black over a lit keyboard until repainted.
    QLightConfigWIdget *light = lightConfigPageInstance();
    if (pageMode == 1 && paintEnabled && isVisible() && light && light->isVisible()
        && light->selectedLightEffect() == EffectSelfDefine)
        light->showDiyColours();
}

void QMultifunKeyBoard::on_CLosingUsb()
{
    m_closingUsb = true;
}

void QMultifunKeyBoard::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    // Not at once: the stop waits with events, and the toolkit is still hiding the window's
    // widgets from a list that a keyboard leaving meanwhile would leave holding deleted ones.
    effectThreadInstance()->stopSoon();
    // The key popup is a window of its own, on top of every other: with the board out of sight
    // (the hub minimised or in the tray, another view) its key gets no leave to take it away.
    hideOwnKeyPopup();
    // A window minimised during a selection drag never gets the button's release: the selection
    // would stay drawn, and the release of the next click on a key, which the key passes on to
    // the board, would paint it and send it to the keyboard.
    dropSelection();
    // Likewise a function dragged from the lists: the key it was over stays lit no longer.
    if (dropTarget) {
        dropTarget->on_disphover(false);
        dropTarget = nullptr;
    }
}

void QMultifunKeyBoard::hideOwnKeyPopup()
{
    for (QWidget *up = parentWidget(); up; up = up->parentWidget()) {
        if (auto *page = qobject_cast<QLStyleKeybordTabWidget *>(up)) {
            page->hideKeyInfoPopup();
            return;
        }
    }
}
