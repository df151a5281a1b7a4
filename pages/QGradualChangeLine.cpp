#include "QGradualChangeLine.h"

#include "LeaderLineGeometry.h"
#include "ListMessage.h"
#include "MouseButtonMap.h"
#include "QLineInfo.h"
#include "QLineLabelHead.h"
#include "QMouseResetDialog.h"
#include "base/CommonHelpers.h"
#include "base/PictureWork.h"
#include "base/QXM_Process.h"
#include "device/files/ProductPicture.h"

#include <QLineF>
#include <QPainter>
#include <QPointer>
#include <QStackedWidget>
#include <cmath>

namespace {
constexpr int NotChangeableText = 277;
constexpr quint16 DisabledTextId = 250;
constexpr int DropRadius = 10;
} // namespace

QGradualChangeLine::QGradualChangeLine(QWidget *parent)
    : QWidget(parent)
{
    QMouseResetDialog *dialog = resetDialogInstance();
    connect(dialog, &QMouseResetDialog::buttonstatic, this, &QGradualChangeLine::on_LineKeyButtonStatic,
            Qt::UniqueConnection);
    connect(dialog, &QMouseResetDialog::MouseLeaveEvent, this, &QGradualChangeLine::on_MouseLeaveEvent,
            Qt::UniqueConnection);
}

QGradualChangeLine::~QGradualChangeLine()
{
    // The reset dialog serves every layer: it never goes with one.
    for (QMouseResetDialog *dialog : findChildren<QMouseResetDialog *>(QString(), Qt::FindDirectChildrenOnly)) {
        dialog->hide();
        dialog->setParent(nullptr);
    }
    for (QLineInfo *line : qAsConst(lines))
        line->close();
    for (QLineLabelHead *head : qAsConst(heads))
        head->close();
}

bool QGradualChangeLine::isShownLayer() const
{
    auto *stack = qobject_cast<QStackedWidget *>(parentWidget());
    return !stack || stack->currentWidget() == this;
}

void QGradualChangeLine::setBackgroundImage(const QString &path)
{
    setBackgroundImage(ProductPicture::read(path));
}

void QGradualChangeLine::setBackgroundImage(const QImage &image)
{
    background = image;
    m_scaledBackground = QImage();
}

void QGradualChangeLine::setLayoutScale(qreal scale)
{
    m_layoutScale = scale > 0 ? scale : 1.0;
    m_scaledBackground = QImage();
}

QRect QGradualChangeLine::toPage(const QRect &layoutRect) const
{
    if (m_layoutScale == 1.0)
        return layoutRect;
    const auto at = [this](int v) { return qRound(v * m_layoutScale); };
    const int left = at(layoutRect.left());
    const int top = at(layoutRect.top());
    return QRect(left, top, at(layoutRect.left() + layoutRect.width()) - left,
                 at(layoutRect.top() + layoutRect.height()) - top);
}

void QGradualChangeLine::buildLines(const QVector<LeaderLineRecord> &records)
{
    const int count = qMin(records.size(), int(MaxLines));
    for (int i = 0; i < count; ++i)
        addLine(records.at(i));
    connectLines();
    emit DispLineAnimation();
}

void QGradualChangeLine::addLine(const LeaderLineRecord &record)
{
    QXM_Process *texts = languageTableInstance();
    short defaultId = 0;
    short reNameId = 0;
    const QString defaultText = texts->codeByRef(record.defaultText, &defaultId);
    const QString reName = MouseButtonMap::assignedTitle(record, &reNameId);

    auto *line = new QLineInfo(this);
    line->setLine(record.rect, defaultText, record.slope, record.direction, record.sendAddress,
                  record.defaultCode);
    line->defaultTitleId = quint16(defaultId);
    lines.append(line);
    // Without an assignment the line is its default function, whatever type the record names: a
    // "macro" line without a macro would send a macro named after the default title.
    line->valueType = reName.isEmpty() ? quint8(CODITEM) : record.valueType;

    const QPoint anchor = LeaderLineGeometry::labelAnchor(line->pos(), line->endPoint, line->lineShape);
    auto *head = new QLineLabelHead(this);
    QString labelText;
    if (!reName.isEmpty()) {
        line->changedTitle = reName;
        line->changedCode = record.reCode;
        line->changedTitleId = quint16(reNameId);
        head->textId = quint16(reNameId);
        labelText = reName;
    } else {
        labelText = defaultText;
        head->textId = line->defaultTitleId;
    }
    line->change = record.change;
    head->placeAt(anchor.x(), anchor.y(), 40, 30, labelText);
    if (!reName.isEmpty() && record.valueType == MACROITEM)
        head->setTitleWithIcon(labelText, QPixmap(QStringLiteral(":/new/prefix1/Imges/M_File_25px.png")));
    heads.append(head);

    connect(line, &QLineInfo::LineInfo_select_Manage, this, &QGradualChangeLine::on_LineInfo_select_Manage);
    connect(line, &QLineInfo::SetLineSelectstatic, this, &QGradualChangeLine::on_SetLineSelectstatic);
    connect(head, &QLineLabelHead::head_select_Manage, this, &QGradualChangeLine::on_head_select_Manage);
    connect(head, &QLineLabelHead::SetLineHeadSelectstatic, this, &QGradualChangeLine::on_SetLineHeadSelectstatic);
    line->show();
    line->head = head;
}

void QGradualChangeLine::connectLines()
{
    for (QLineInfo *line : qAsConst(lines)) {
        connect(this, &QGradualChangeLine::DispLineAnimation, line, &QLineInfo::on_DispLineAnimation,
                Qt::UniqueConnection);
        connect(line, &QLineInfo::enterWidget, this, &QGradualChangeLine::on_enterWidget, Qt::UniqueConnection);
        connect(line, &QLineInfo::leaveWidget, this, &QGradualChangeLine::on_leaveWidget, Qt::UniqueConnection);
    }
}

void QGradualChangeLine::on_enterWidget(QWidget *widget)
{
    if (selectedIndex != -1)
        return;
    for (QLineInfo *line : qAsConst(lines)) {
        if (line == widget)
            line->on_SetLineBrightColor();
        else
            line->on_SetLineDarkColor();
    }
}

void QGradualChangeLine::on_leaveWidget(QWidget *)
{
    if (selectedIndex != -1)
        return;
    for (QLineInfo *line : qAsConst(lines))
        line->on_SetLineBrightColor();
}

void QGradualChangeLine::on_LineInfo_select_Manage(QWidget *widget)
{
    const int index = lines.indexOf(qobject_cast<QLineInfo *>(widget));
    if (index >= 0)
        selectLine(index);
}

void QGradualChangeLine::on_head_select_Manage(QLabel *label)
{
    const int index = heads.indexOf(qobject_cast<QLineLabelHead *>(label));
    if (index >= 0)
        selectLine(index);
}

void QGradualChangeLine::selectLine(int index)
{
    // A pressed line (or label) switches the others of its kind off. Selected once by a label
    // and once by a line start, lines and labels fell out of step and labels stayed switched
    // off, deaf to clicks, after the selection had ended. Each change of the selection starts
    // from all enabled, with the selected line and its label pressed together.
    enableAll();
    if (selectedIndex == index) {
        heads.at(index)->setHighlighted(false);
        lines.at(index)->setIdleColours();
        selectedIndex = -1;
        placeResetDialog();
        return;
    }
    if (selectedIndex >= 0 && selectedIndex < lines.size()) {
        heads.at(selectedIndex)->setHighlighted(false);
        lines.at(selectedIndex)->setIdleColours();
    }
    heads.at(index)->setHighlighted(true);
    lines.at(index)->setSelectedColours();
    lines.at(index)->pressed = true;
    heads.at(index)->pressed = true;
    selectedIndex = index;
    placeResetDialog();
}

void QGradualChangeLine::placeResetDialog()
{
    QMouseResetDialog *dialog = resetDialogInstance();
    if (selectedIndex < 0 || selectedIndex >= heads.size()) {
        if (dialog->parentWidget() == this)
            dialog->hide();
        return;
    }
    if (dialog->parentWidget() != this) {
        // The one dialog leaves another layer: that layer's selection ends with it, or back
        // there its line stayed selected without a dialog and every other line switched off.
        if (auto *other = qobject_cast<QGradualChangeLine *>(dialog->parentWidget()))
            other->on_MouseLeaveEvent();
        dialog->setParent(this);
    }
    // Should the dialog ever have been made anew, its answers still reach this page.
    connect(dialog, &QMouseResetDialog::buttonstatic, this, &QGradualChangeLine::on_LineKeyButtonStatic,
            Qt::UniqueConnection);
    connect(dialog, &QMouseResetDialog::MouseLeaveEvent, this, &QGradualChangeLine::on_MouseLeaveEvent,
            Qt::UniqueConnection);
    dialog->setMode(2);
    const QLineLabelHead *head = heads.at(selectedIndex);
    // At the label, but never past the page's edges, where it could not be clicked.
    dialog->move(qMax(0, qMin(head->anchorX, width() - dialog->width())),
                 qMax(0, qMin(head->anchorY, height() - dialog->height())));
    dialog->show();
    dialog->raise();
}

void QGradualChangeLine::on_SetLineSelectstatic(QLineInfo *line, bool open)
{
    if (!lines.contains(line))
        return;
    for (QLineInfo *other : qAsConst(lines)) {
        if (other != line)
            other->setEnabled(!open);
    }
}

void QGradualChangeLine::on_SetLineHeadSelectstatic(QLineLabelHead *label, bool open)
{
    if (!heads.contains(label))
        return;
    for (QLineLabelHead *other : qAsConst(heads)) {
        if (other != label)
            other->setEnabled(!open);
    }
}

void QGradualChangeLine::on_MouseDragMove(QPoint globalPos)
{
    if (!isShownLayer())
        return;
    for (int i = 0; i < lines.size(); ++i) {
        QLineInfo *line = lines.at(i);
        QLineLabelHead *head = heads.at(i);
        const QPoint inLine = line->mapFromGlobal(globalPos);
        const QPoint inHead = head->mapFromGlobal(globalPos);
        const bool over = head->rect().contains(inHead)
            || QLineF(inLine, line->startPoint).length() < DropRadius;
        if (over) {
            line->setSelectedColours();
            head->setHighlighted(true);
            dropLine = line;
            dropHead = head;
            for (int j = 0; j < lines.size(); ++j) {
                if (j == i)
                    continue;
                lines.at(j)->setIdleColours();
                heads.at(j)->setHighlighted(false);
            }
            return;
        }
        line->setIdleColours();
        head->setHighlighted(false);
        dropLine = nullptr;
        dropHead = nullptr;
    }
}

void QGradualChangeLine::endSelectionByDrop(const QLineInfo *target)
{
    // A drop ends the selection: the line that was selected loses its marks, the lines its
    // selection switched off work again and the reset dialog goes, since its answers would now
    // find no selected line.
    if (selectedIndex >= 0 && selectedIndex < lines.size() && lines.at(selectedIndex) != target) {
        lines.at(selectedIndex)->setIdleColours();
        heads.at(selectedIndex)->setHighlighted(false);
    }
    selectedIndex = -1;
    enableAll();
    placeResetDialog();
}

bool QGradualChangeLine::dropAllowed()
{
    QLineInfo *line = dropLine;
    QLineLabelHead *head = dropHead;
    if (!line->change) {
        refuseDrop(line, head);
        // The message runs its own event loop; nothing of this page is used after it.
        ListMessage::show(NotChangeableText);
        return false;
    }
    if (line->isDisabledLine()) {
        refuseDrop(line, head);
        return false;
    }
    return true;
}

void QGradualChangeLine::refuseDrop(QLineInfo *line, QLineLabelHead *head)
{
    line->setIdleColours();
    if (head)
        head->setHighlighted(false);
    dropLine = nullptr;
    dropHead = nullptr;
    endSelectionByDrop(line);
    update();
}

void QGradualChangeLine::on_MouseDragRePress(QString text, QString code, uchar buttonTyp, ushort leftcode,
                                             ushort centcode)
{
    if (!isShownLayer() || !dropLine)
        return;
    if (!dropAllowed())
        return;
    QLineInfo *line = dropLine;
    QLineLabelHead *head = dropHead ? dropHead : line->head;
    // The button map takes up to eight hexadecimal digits. Any other code (a damaged function
    // list) reached the mouse as zeros or cut short while the label showed the function and the
    // page said "Change Success": such a function is not assigned.
    if (buttonTyp == CODITEM && !MouseButtonMap::isSendableCode(code)) {
        writeLog(QStringLiteral("mouse button %1: \"%2\" not assigned, its code \"%3\" is not up to eight hexadecimal digits")
                     .arg(line->sendAddress)
                     .arg(logValue(text), logValue(code)));
        refuseDrop(line, head);
        return;
    }
    const quint16 id = leftcode != 0 ? leftcode : centcode;
    line->changedTitle = text;
    head->setTitle(text);
    head->textId = id;
    head->on_RefreshLangual();
    line->changedCode = code;
    line->setIdleColours();
    line->valueType = buttonTyp;
    line->changedTitleId = id;
    dropLine = nullptr;
    endSelectionByDrop(line);
    update();
    QPointer<QGradualChangeLine> self(this);
    emit LineValueDtdaChange();
    if (self)
        update();
}

void QGradualChangeLine::on_MouseDragPixRePress(QString text, QPixmap img, QString code, uchar buttonTyp)
{
    if (!isShownLayer() || !dropLine)
        return;
    if (!dropAllowed())
        return;
    QLineInfo *line = dropLine;
    QLineLabelHead *head = dropHead ? dropHead : line->head;
    head->setTitleWithIcon(text, img);
    head->textId = 0;
    line->setIdleColours();
    line->changedCode = code;
    line->valueType = buttonTyp;
    line->changedTitle = text;
    line->changedTitleId = 0;
    dropLine = nullptr;
    endSelectionByDrop(line);
    update();
    QPointer<QGradualChangeLine> self(this);
    emit LineValueDtdaChange();
    if (self)
        update();
}

void QGradualChangeLine::enableAll()
{
    for (QLineInfo *line : qAsConst(lines)) {
        line->setEnabled(true);
        line->pressed = false;
    }
    for (QLineLabelHead *head : qAsConst(heads)) {
        head->setEnabled(true);
        head->pressed = false;
    }
}

void QGradualChangeLine::on_LineKeyButtonStatic(uchar button)
{
    // The dialog answers the page that showed it, and only while that page is the shown layer.
    if (!isShownLayer() || resetDialogInstance()->parentWidget() != this)
        return;
    if (selectedIndex < 0 || selectedIndex >= lines.size())
        return;
    QPointer<QGradualChangeLine> self(this);
    QLineInfo *line = lines.at(selectedIndex);
    QLineLabelHead *head = heads.at(selectedIndex);
    if (button == 1) {
        line->changedTitle.clear();
        line->changedTitleId = 0;
        head->setTitle(line->defaultTitle);
        head->textId = line->defaultTitleId;
        line->changedCode.clear();
        line->setIdleColours();
        line->valueType = 0;
        selectedIndex = -1;
        enableAll();
        dropLine = nullptr;
        dropHead = nullptr;
        emit LineValueDtdaChange();
    } else if (button == 2) {
        enableAll();
        dropLine = line;
        dropHead = head;
        on_MouseDragRePress(languageTableInstance()->codeById(DisabledTextId), QStringLiteral("00000000"), 0, 0,
                            DisabledTextId);
    }
    if (!self)
        return;
    enableAll();
    dropLine = nullptr;
    dropHead = nullptr;
}

void QGradualChangeLine::on_MouseLeaveEvent()
{
    if (resetDialogInstance()->parentWidget() != this)
        return;
    for (QLineLabelHead *head : qAsConst(heads))
        head->setHighlighted(false);
    for (QLineInfo *line : qAsConst(lines))
        line->setIdleColours();
    // Leaving the dialog ends the selection as a click on the line would.
    enableAll();
    dropLine = nullptr;
    dropHead = nullptr;
    selectedIndex = -1;
}

void QGradualChangeLine::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    emit DispLineAnimation();
}

void QGradualChangeLine::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    // A drag cut short by the page going out of sight (the window minimised) gets no release:
    // the line it was over would stay the drop target, and the release of a mere click on a row
    // of the lists, which always drops, would give that line the row's function.
    if (!dropLine)
        return;
    if (lines.indexOf(dropLine) != selectedIndex) {
        dropLine->setIdleColours();
        if (dropHead)
            dropHead->setHighlighted(false);
    }
    dropLine = nullptr;
    dropHead = nullptr;
}

void QGradualChangeLine::paintEvent(QPaintEvent *)
{
    if (background.isNull())
        return;
    QPainter painter(this);
    painter.fillRect(rect(), QColor(0, 1, 2));
    if (m_layoutScale != 1.0) {
        // The picture at the page's scale, where the lines are.
        const QSize shown(qRound(background.width() * m_layoutScale), qRound(background.height() * m_layoutScale));
        if (m_scaledBackground.size() != shown)
            m_scaledBackground = smoothlyScaledPicture(background, shown);
        painter.drawImage(std::abs(width() - shown.width()) / 2, std::abs(height() - shown.height()) / 2,
                          m_scaledBackground);
        return;
    }
    if (background.width() > width() || background.height() > height()) {
        const double f = background.width() >= width() ? double(width()) / background.width()
                                                       : double(height()) / background.height();
        const QSize size(int(background.width() * 0.9 * f), int(background.height() * 0.9 * f));
        background = smoothlyScaledPicture(background, size);
    }
    const int left = std::abs(width() - background.width()) / 2;
    const int top = std::abs(height() - background.height()) / 2;
    painter.drawImage(left, top, background);
}
