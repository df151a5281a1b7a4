#include "QConfigList.h"

#include "AppFont.h"
#include "ListMessage.h"
#include "MainWidget.h"
#include "QComandeItem.h"
#include "QConfigListItemBase.h"
#include "QCreatMacroButton.h"
#include "QCreateUserConfigButton.h"
#include "QExPandeItem.h"
#include "QLStyleBoraWidget.h"
#include "QMacro_Item.h"
#include "QTextAndpictue.h"
#include "QUserConfig_Item.h"
#include "base/CommonHelpers.h"
#include "base/CurrentProduct.h"
#include "device/files/ConfigItemList.h"
#include "device/files/ProductFileNames.h"
#include "device/files/QConfigBuildManage_Pro.h"

#include <QCursor>
#include <QFile>
#include <QFileInfo>
#include <QScrollBar>

#include <algorithm>

namespace {

const QString kMacroFolder = QStringLiteral("/moidefConfig");
const QString kConfigFolder = QStringLiteral("/UserConfig");

// A folder of the product; none without a product, so no path can point outside it.
QString subFolder(const QString &productFolder, const QString &sub)
{
    return productFolder.isEmpty() ? QString() : productFolder + sub;
}

// A pair of hexadecimal digits; anything else reads as 0.
uchar hexPair(const QString &pair)
{
    static const QString digits = QStringLiteral("0123456789abcdef");
    uchar value = 0;
    for (const QChar c : pair) {
        const int digit = digits.indexOf(c.toLower());
        if (digit < 0)
            return 0;
        value = uchar(value * 16 + digit);
    }
    return value;
}

// The label that follows a dragged row. One serves every list of the window (there is one drag at
// a time) and lives as long as the window: it is the window's child, so that it is drawn over
// every page. Lists come and go, also while Qt hides or shows the window's children (a keyboard
// leaving or falling asleep while the window is minimised or restored empties its page inside
// the preview's waits there), and Qt walks a copy of the window's child list then: a label
// deleted with its list was read after it had gone.
QPointer<QTextAndpictue> g_windowGhost;
// The list whose drag the label shows, if any.
QPointer<QConfigList> g_ghostUser;

QTextAndpictue *windowGhost(QWidget *window)
{
    if (!g_windowGhost || g_windowGhost->parentWidget() != window) {
        g_windowGhost = new QTextAndpictue(window);
        setAppFont(g_windowGhost, 15);
        g_windowGhost->hide();
    }
    return g_windowGhost;
}

} // namespace

QConfigList::QConfigList(QWidget *parent)
    : QListWidget(parent)
    , m_productFolder(productFolderPath(currentProductName()))
{
    if (MainWidget *main = GETMAININSTANCE()) {
        dragGhost = windowGhost(main);
    } else {
        // Without the window (a list on its own) the list keeps a label of its own.
        dragGhost = new QTextAndpictue(nullptr);
        m_ownsGhost = true;
        setAppFont(dragGhost, 15);
        dragGhost->hide();
    }
    verticalScrollBar()->setStyleSheet(QStringLiteral(
        "QScrollBar:vertical{width:4px;background:transparent;margin:0px;}"
        "QScrollBar::add-page:vertical,QScrollBar::sub-page:vertical{background:transparent;}"
        "QScrollBar::add-line:vertical,QScrollBar::sub-line:vertical{height:0px;border:none;background:none;}"
        "QScrollBar::up-arrow:vertical,QScrollBar::down-arrow:vertical{border:none;background:none;}"
        "QScrollBar::handle:vertical{background:rgba(223, 223, 225, 200);border-radius:2px;}"
        "QScrollBar::handle:vertical:hover{background:lightgray;}"
        "QScrollBar::handle:vertical:pressed{background:rgba(200, 200, 200, 255);}"));
}

QConfigList::~QConfigList()
{
    // Hidden rather than closed: a close asks the application for every top-level window, once
    // per row, which makes emptying a page of a few hundred rows slow.
    for (int i = 0; i < count(); ++i) {
        if (QWidget *row = itemWidget(item(i)))
            row->hide();
    }
    groups.clear();
    if (m_ownsGhost) {
        delete dragGhost.data();
    } else if (dragGhost && g_ghostUser == this) {
        // The window's label stays; a drag of this list cut short by its end takes its label along.
        dragGhost->hide();
    }
}

void QConfigList::hideEvent(QHideEvent *event)
{
    QListWidget::hideEvent(event);
    // A drag cut short by the list going out of sight (the window minimised) gets no release:
    // the label, a child of the main window, would come back with the window and stay over the
    // page, taking the clicks meant for what lies under it.
    if (dragGhost && !dragGhost->isHidden())
        dragGhost->hide();
}

QTextAndpictue *QConfigList::dragLabel() const
{
    return dragGhost.data();
}

QConfigListItemBase *QConfigList::rowWidget(int row) const
{
    QListWidgetItem *it = item(row);
    return it ? qobject_cast<QConfigListItemBase *>(itemWidget(it)) : nullptr;
}

void QConfigList::fillFromRecords(const QVector<ConfigItemRecord> &records)
{
    for (const ConfigItemRecord &record : records) {
        QListWidgetItem *row = createItemRow(record.kind, record.liftText, record.centText, record.code);
        if (!row)
            continue;
        if (record.kind == GroupHeader) {
            groups.append(QVector<QListWidgetItem *>{row});
        } else {
            if (groups.isEmpty())
                groups.append(QVector<QListWidgetItem *>());
            groups.last().append(row);
        }
    }
}

QListWidgetItem *QConfigList::createItemRow(uchar kind, QString left, QString centre, QString code)
{
    QConfigListItemBase *row = nullptr;
    switch (kind) {
    case GroupHeader: {
        auto *header = new QExPandeItem(viewport());
        connect(header, &QConfigListItemBase::Expande, this, &QConfigList::on_Expande);
        row = header;
        break;
    }
    case CommandItem:
        row = new QComandeItem(viewport());
        break;
    case MacroFileItem: {
        auto *macro = new QMacro_Item(viewport());
        macro->setFilePath(ProductFileNames::filePathInFolder(subFolder(m_productFolder, kMacroFolder), left, QString()));
        connect(macro, &QMacro_Item::DeleteItem, this, &QConfigList::on_deleteItem);
        row = macro;
        break;
    }
    case CreateMacroButton: {
        row = new QCreatMacroButton(viewport());
        // The owning page (the list's page's parent while the page is being filled) opens its
        // create-macro dialog.
        QWidget *page = parentWidget();
        QWidget *owner = page ? page->parentWidget() : nullptr;
        if (owner && owner->metaObject()->indexOfSlot("on_toEditDefinepage()") >= 0)
            connect(row, SIGNAL(clicked()), owner, SLOT(on_toEditDefinepage()));
        break;
    }
    case UserConfigFileItem: {
        auto *config = new QUserConfig_Item(viewport());
        config->setFilePath(ProductFileNames::filePathInFolder(subFolder(m_productFolder, kConfigFolder), left, QString()));
        if (QLStyleBoraWidget *page = boraWidgetInstance())
            connect(config, &QUserConfig_Item::OPenConfigFile, page, &QLStyleBoraWidget::on_ChangeConfig);
        row = config;
        break;
    }
    case CreateConfigButton:
        row = new QCreateUserConfigButton(viewport());
        break;
    default:
        return nullptr;
    }
    if (kind == CommandItem || kind == MacroFileItem) {
        connect(row, &QConfigListItemBase::DragLeftRePress, this, &QConfigList::on_DragLeftRePress);
        connect(row, &QConfigListItemBase::DragLeftPress, this, &QConfigList::on_DragLeftPress);
        connect(row, &QConfigListItemBase::DragLeftMove, this, &QConfigList::on_DragLeftMove);
    }
    setAppFont(row, (kind == GroupHeader || kind == CreateMacroButton) ? 15 : 10);
    row->setItemTexts(left, centre, code);
    auto *item = new QListWidgetItem(this);
    setItemWidget(item, row);
    return item;
}

QListWidgetItem *QConfigList::itemForWidget(const QWidget *widget) const
{
    if (!widget)
        return nullptr;
    for (int i = 0; i < count(); ++i) {
        if (itemWidget(item(i)) == widget)
            return item(i);
    }
    return nullptr;
}

QListWidgetItem *QConfigList::findRowByText(const QString &name) const
{
    for (const QVector<QListWidgetItem *> &group : groups) {
        for (QListWidgetItem *it : group) {
            auto *row = qobject_cast<QConfigListItemBase *>(itemWidget(it));
            if (row && row->liftText() == name)
                return it;
        }
    }
    // Rows that a page appended without a group.
    for (int i = 0; i < count(); ++i) {
        QConfigListItemBase *row = rowWidget(i);
        if (row && row->liftText() == name)
            return item(i);
    }
    return nullptr;
}

void QConfigList::removeRow(QListWidgetItem *item)
{
    QPointer<QWidget> widget = itemWidget(item);
    if (widget) {
        widget->hide();
        // The row may be the one whose signal is being handled: nothing it emits from now on
        // reaches anyone, and it is destroyed once control is back in the event loop.
        widget->disconnect();
    }
    for (QVector<QListWidgetItem *> &group : groups)
        group.removeAll(item);
    delete takeItem(row(item));
    if (widget)
        widget->deleteLater();
}

void QConfigList::removeRowByText(QString name)
{
    if (QListWidgetItem *item = findRowByText(name))
        removeRow(item);
}

QString QConfigList::filePathOf(QConfigListItemBase *row)
{
    if (auto *macro = qobject_cast<QMacro_Item *>(row))
        return macro->filePath();
    if (auto *config = qobject_cast<QUserConfig_Item *>(row))
        return config->filePath();
    return QString();
}

bool QConfigList::deleteFileRow(const QString &name, const QString &folder, const QString &suffix)
{
    QListWidgetItem *item = findRowByText(name);
    QString path = item ? filePathOf(qobject_cast<QConfigListItemBase *>(itemWidget(item))) : QString();
    if (path.isEmpty())
        path = ProductFileNames::filePathInFolder(folder, name, suffix);
    return removeFileAndRow(item, path);
}

bool QConfigList::removeFileAndRow(QListWidgetItem *item, const QString &path)
{
    const QFileInfo file(path);
    if (!path.isEmpty() && (file.exists() || file.isSymLink()) && !QFile::remove(path)) {
        writeLog(QStringLiteral("Not deleted: ") + path);
        // The message waits with events: this list may be gone when it returns.
        ListMessage::show(ListMessage::DeleteFailed);
        return false;
    }
    if (item)
        removeRow(item);
    return true;
}

void QConfigList::on_deleteItem(QString itemname)
{
    auto *row = qobject_cast<QConfigListItemBase *>(sender());
    if (row) {
        // This press is handled here: the page's own handler of the same delete box is not run
        // for it as well.
        disconnect(row, SIGNAL(DeleteItem(QString)), nullptr, nullptr);
        connect(row, SIGNAL(DeleteItem(QString)), this, SLOT(on_deleteItem(QString)));
    }
    const QString macroFolder = subFolder(m_productFolder, kMacroFolder);
    QListWidgetItem *item = itemForWidget(row);
    if (!item) {
        deleteFileRow(itemname, macroFolder, QStringLiteral(".bin"));
        return;
    }
    QString path = filePathOf(row);
    if (path.isEmpty())
        path = ProductFileNames::filePathInFolder(macroFolder, itemname, QStringLiteral(".bin"));
    removeFileAndRow(item, path);
}

void QConfigList::on_Expande(QConfigListItemBase *obj, bool Ex)
{
    int found = -1;
    for (int g = 0; g < groups.size(); ++g) {
        if (!groups.at(g).isEmpty() && itemWidget(groups.at(g).first()) == obj) {
            found = g;
            break;
        }
    }
    if (found < 0 || groups.at(found).size() < 2)
        return;
    QVector<QPointer<QWidget>> rows;
    for (int i = 1; i < groups.at(found).size(); ++i)
        rows.append(itemWidget(groups.at(found).at(i)));
    if (Ex)
        std::reverse(rows.begin(), rows.end());

    // The rows fold one by one, events running between them: the list, the header or a row can
    // be gone after any step (the device left and its page was emptied).
    QPointer<QConfigList> self(this);
    QPointer<QConfigListItemBase> header(obj);
    for (const QPointer<QWidget> &row : rows) {
        waitWithEvents(1);
        if (!self || !header)
            return;
        // A later click on the header turned the fold around; that fold finishes the rows.
        if (header->isCollapsed() != Ex)
            return;
        if (QListWidgetItem *item = itemForWidget(row.data()))
            item->setHidden(Ex);
    }
}

void QConfigList::refillMacroRows(QString productFolder)
{
    QConfigListItemBase *first = rowWidget(0);
    if (!first || first->itemKind() != CreateMacroButton)
        return;
    m_productFolder = productFolder;
    for (int g = 0; g < groups.size(); ++g) {
        while (groups.at(g).size() > 1)
            removeRow(groups.at(g).last());
    }
    for (const QString &name : listMacroFiles(productFolder)) {
        QListWidgetItem *row = createItemRow(MacroFileItem, name, QString(), QStringLiteral("0x00"));
        if (!row)
            continue;
        if (groups.isEmpty())
            groups.append(QVector<QListWidgetItem *>());
        groups.first().append(row);
    }
}

void QConfigList::moveGhostTo(const QPoint &globalPos)
{
    QWidget *parent = dragGhost->parentWidget();
    const QPoint pos = parent ? parent->mapFromGlobal(globalPos) : globalPos;
    dragGhost->move(pos + QPoint(10, 10));
}

void QConfigList::on_DragLeftPress(QString _Cent_text, QPixmap img)
{
    if (!dragGhost)
        return;
    if (deviceKind == 1 || deviceKind == 2) {
        QLStyleBoraWidget *page = boraWidgetInstance();
        if (page && page->macroTabChecked()) {
            dragGhost->setDragKind(2);
            dragGhost->setDragPixmapText(img, _Cent_text);
        } else {
            dragGhost->setDragKind(0);
            dragGhost->setDragText(_Cent_text);
        }
    }
    moveGhostTo(QCursor::pos());
    g_ghostUser = this;
    dragGhost->show();
    dragGhost->raise();
}

void QConfigList::on_DragLeftMove(QPoint GlobalPos)
{
    if (dragGhost)
        moveGhostTo(GlobalPos);
    emit DragLeftMove(GlobalPos);
}

void QConfigList::on_DragLeftRePress(QString _Cent_text, QPixmap img, QString code, uchar typ,
                                     ushort leftcode, ushort centcode)
{
    if (dragGhost)
        dragGhost->hide();
    if (deviceKind == 1) {
        QLStyleBoraWidget *page = boraWidgetInstance();
        if (page && page->macroTabChecked())
            emit DragLeftPixRePress(_Cent_text, img, code, typ);
        else
            emit DragLeftRePress(_Cent_text, code, typ, leftcode, centcode);
        return;
    }
    if (deviceKind != 2)
        return;
    auto *row = qobject_cast<QConfigListItemBase *>(sender());
    if (!row)
        return;
    _KeyValueInfo info;
    switch (row->itemKind()) {
    case MacroFileItem:
        info.type = Attrib_MacroValue;
        info.text = _Cent_text;
        break;
    case CommandItem: {
        info.type = Attrib_LogitechKey;
        info.text = _Cent_text;
        // The caption's text id goes with it, so that the key follows a language switch. A row
        // without a centre text (the system controls: "Play/Pause", "Left Button"...) is named by
        // its left text: with the centre id, 0, its caption was stored as a literal and stayed in
        // the language it was assigned in.
        info.Lang = qint16(row->centText().isEmpty() ? leftcode : centcode);
        QString digits = code;
        digits.remove(QStringLiteral("0x"), Qt::CaseInsensitive);
        // The keyboard takes one key usage or a four-byte entry. Anything else, a character that is
        // no hexadecimal digit too, would reach it as zeros (a modifier without its key, or a dead
        // key) while the key showed the function: such a code is not assigned.
        if (!QConfigBuildManage_Pro::isSendableValue(digits)) {
            writeLog(QStringLiteral("function list: \"%1\" not assigned, its code \"%2\" is not two or eight hexadecimal digits")
                         .arg(logValue(_Cent_text), logValue(code)));
            return;
        }
        info.valueLength = uchar(digits.size() / 2);
        for (int i = 0; i < info.valueLength; ++i)
            info.value[i] = hexPair(digits.mid(2 * i, 2));
        break;
    }
    default:
        return;
    }
    // The key under the button's release takes the function, not the one the pointer has reached
    // since.
    emit Drag_KeyEditPage_RePress(row->releasePos(), info);
}
