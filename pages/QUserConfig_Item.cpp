/*
 * A row of the configuration list showing one file's name without its ".xml" suffix, drawn grey
 * while the pointer is over it. Only while hovered does it draw the "X" in the delete box it gets
 * from its base class. A left press inside that box emits DeleteItem, anywhere else
 * OPenConfigFile, both carrying the shortened name. The first show that finds the page links
 * DeleteItem to the page's delete handler.
 */
#include "QUserConfig_Item.h"

#include "QLStyleBoraWidget.h"
#include "device/files/ProductFileNames.h"

#include <QMouseEvent>
#include <QPainter>

namespace {
const QString kSuffix = QStringLiteral(".xml");
}

QUserConfig_Item::QUserConfig_Item(QWidget *parent)
    : QConfigListItemBase(parent)
{
}

QUserConfig_Item::~QUserConfig_Item() = default;

int QUserConfig_Item::itemKind()
{
    return 7;
}

void QUserConfig_Item::setItemTexts(QString left, QString centre, QString code)
{
    m_liftText = ProductFileNames::stripSuffix(left, kSuffix);
    m_centText = ProductFileNames::stripSuffix(centre, kSuffix);
    m_code = code;
    update();
}

void QUserConfig_Item::enterEvent(QEvent *)
{
    m_hovered = true;
    update();
}

void QUserConfig_Item::leaveEvent(QEvent *)
{
    m_hovered = false;
    update();
}

void QUserConfig_Item::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return;
    // Both signals carry the shown name with ".xml" removed, not m_filePath.
    if (deleteBox().contains(event->pos()))
        emit DeleteItem(m_liftText);
    else
        emit OPenConfigFile(m_liftText);
}

void QUserConfig_Item::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
    const QPixmap picture(QStringLiteral(":/new/prefix1/Imges/ConfihFile_25px.png"));
    painter.drawPixmap(0, 7, picture);
    const QColor colour = m_hovered ? QColor(187, 187, 187) : QColor(Qt::white);
    painter.setPen(colour);
    painter.drawText(QRect(30, 5, width() - 100, height()), Qt::AlignLeft | Qt::AlignVCenter, m_liftText);
    if (m_hovered)
        painter.drawText(deleteBox(), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("X"));
    drawSeparator(painter);
}

void QUserConfig_Item::showEvent(QShowEvent *event)
{
    QConfigListItemBase::showEvent(event);
    // m_linked stops a second show from connecting again, which would run the delete handler
    // twice. When no page exists yet, a later show tries again.
    if (m_linked)
        return;
    if (QLStyleBoraWidget *page = boraWidgetInstance()) {
        connect(this, &QUserConfig_Item::DeleteItem, page, &QLStyleBoraWidget::on_DeleteConfigUi);
        m_linked = true;
    }
}
