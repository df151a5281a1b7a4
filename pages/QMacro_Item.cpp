#include "QMacro_Item.h"

#include "ListMessage.h"
#include "MainWidget.h"
#include "QInputDialog.h"
#include "QLStyleBoraWidget.h"
#include "QLStyleKeybordTabWidget.h"
#include "base/QXM_Process.h"
#include "device/files/ProductFileNames.h"
#include "device/files/QJsonConfing.h"

#include <QFileInfo>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QTabWidget>

namespace {
const QString kSuffix = QStringLiteral(".bin");
}

QMacro_Item::QMacro_Item(QWidget *parent)
    : QConfigListItemBase(parent)
{
}

QMacro_Item::~QMacro_Item() = default;

int QMacro_Item::itemKind()
{
    return 3;
}

void QMacro_Item::setItemTexts(QString left, QString centre, QString code)
{
    m_liftText = ProductFileNames::stripSuffix(left, kSuffix);
    m_centText = ProductFileNames::stripSuffix(centre, kSuffix);
    m_code = code;
    update();
}

QPixmap QMacro_Item::dragPicture()
{
    return QPixmap(QStringLiteral(":/new/prefix1/Imges/M_File_25px.png"));
}

void QMacro_Item::enterEvent(QEvent *)
{
    m_hovered = true;
    update();
}

void QMacro_Item::leaveEvent(QEvent *)
{
    m_hovered = false;
    update();
}

void QMacro_Item::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return;
    if (!m_pressTime.isValid())
        m_pressTime = QDateTime::currentDateTime();
    // A macro file is the user's work: only a whole click in the delete box deletes it, never a
    // press that goes on to drag the row from its right end.
    m_pressInDeleteBox = deleteBox().contains(event->pos());
}

void QMacro_Item::mouseMoveEvent(QMouseEvent *event)
{
    if (m_dragging) {
        emit DragLeftMove(event->globalPos());
        return;
    }
    // A short press and move is not a drag yet.
    if (m_pressTime.isValid() && m_pressTime.msecsTo(QDateTime::currentDateTime()) > 200) {
        m_dragging = true;
        emit DragLeftPress(dragLabel(), dragPicture());
    }
}

void QMacro_Item::mouseReleaseEvent(QMouseEvent *event)
{
    const bool dragged = m_dragging;
    const bool pressInDeleteBox = m_pressInDeleteBox;
    m_pressTime = QDateTime();
    m_dragging = false;
    m_pressInDeleteBox = false;
    m_releasePos = event->globalPos();
    const QString name = m_liftText;
    const bool inside = rect().contains(event->pos());
    const bool inDeleteBox = deleteBox().contains(event->pos());
    // The drop's receiver may save and wait with events: this row can be gone afterwards.
    QPointer<QMacro_Item> self(this);
    emit DragLeftRePress(dragLabel(), dragPicture(), m_code, 1, m_liftTextId, m_centTextId);
    if (!self)
        return;
    if (event->button() == Qt::LeftButton) {
        if (inDeleteBox && pressInDeleteBox && !dragged) {
            emit DeleteItem(name);
        } else if (inside && !inDeleteBox) {
            if (MainWidget *main = GETMAININSTANCE()) {
                main->fadeOutBackground(300);
                main->on_TabChangeEditkeysDefinition(name, true);
            }
            if (self)
                emit clicked();
        } else if (!inside) {
            emit OPenMacroFile(name);
        }
    } else if (event->button() == Qt::RightButton && inside && !inDeleteBox) {
        rename();
    }
}

void QMacro_Item::rename()
{
    QPointer<QMacro_Item> self(this);
    while (true) {
        const QString name = Vortan::QInputDialog::getText(languageTableInstance()->codeById(58));
        if (!self || name.isEmpty())
            return;
        const QString folder = m_filePath.isEmpty() ? QJsonConfing().macroDirPath()
                                                    : QFileInfo(m_filePath).absolutePath();
        QJsonConfing store(folder);
        if (store.macroFileExists(name)) {
            ListMessage::show(ListMessage::DuplicateName);
        } else if (!ProductFileNames::isStorableName(name)) {
            // Also a name longer than the one byte that carries its length to the keyboard.
            ListMessage::show(ListMessage::NameRefused);
        } else if (!store.renameMacroFile(m_liftText, name)) {
            ListMessage::show(ListMessage::ChangeFailed);
            return;
        } else {
            m_liftText = name;
            m_filePath = ProductFileNames::filePathInFolder(folder, name, kSuffix);
            update();
            // A key may hold the new name (its old file deleted from the list): the keyboard would
            // go on running the deleted macro's steps under it. The keyboard page asks whether to
            // send the macro now behind that name, as for one saved under it in the editor.
            MainWidget *main = GETMAININSTANCE();
            QLStyleKeybordTabWidget *keyboard = main ? main->mKeybordTabWidget.peek() : nullptr;
            if (keyboard && main->pageContainer()->currentWidget() == static_cast<QWidget *>(keyboard))
                keyboard->on_MacroFileChangge(name);
            return;
        }
        if (!self)
            return;
    }
}

void QMacro_Item::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
    const QPixmap picture(QStringLiteral(":/new/prefix1/Imges/M_File_25px.png"));
    painter.drawPixmap(0, 7, picture);
    const QColor colour = m_hovered ? QColor(187, 187, 187) : QColor(Qt::white);
    painter.setPen(colour);
    painter.drawText(QRect(30, 5, width() - 100, height()), Qt::AlignLeft | Qt::AlignVCenter, m_liftText);
    if (m_hovered)
        painter.drawText(deleteBox(), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("X"));
    drawSeparator(painter);
}

void QMacro_Item::hideEvent(QHideEvent *event)
{
    QConfigListItemBase::hideEvent(event);
    // A press whose release never comes (the window minimised during a drag) would leave the row
    // dragging: its next drag would report moves without a start, so no drag label would show,
    // and the hold before a drag would be taken from the old press.
    m_pressTime = QDateTime();
    m_dragging = false;
    m_pressInDeleteBox = false;
}

void QMacro_Item::showEvent(QShowEvent *event)
{
    QConfigListItemBase::showEvent(event);
    if (m_linked)
        return;
    if (QLStyleBoraWidget *page = boraWidgetInstance()) {
        connect(this, &QMacro_Item::DeleteItem, page, &QLStyleBoraWidget::on_DeleteMacroUi);
        connect(this, &QMacro_Item::OPenMacroFile, page, &QLStyleBoraWidget::on_toEditMacroUi);
        m_linked = true;
    }
}
