/*
 * Shows a function-list group header whose left click flips its folded state and tells listeners
 * through Expande and both clicked signals. Entering or leaving starts a 5 ms timer, and each tick
 * hands the hover flag and grey level to stepGreyLevel before repainting. The caption is drawn in
 * that grey on the left and an arrow on the right shows the folded state. After each emitted
 * signal a QPointer check returns at once if a receiver deleted the header.
 */
#include "QExPandeItem.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QTimer>

QExPandeItem::QExPandeItem(QWidget *parent)
    : QConfigListItemBase(parent)
    , m_timer(new QTimer(this))
{
    m_timer->setInterval(5);
    connect(m_timer, &QTimer::timeout, this, &QExPandeItem::on_timeout);
}

QExPandeItem::~QExPandeItem() = default;

int QExPandeItem::itemKind()
{
    return 0;
}

bool QExPandeItem::isCollapsed()
{
    return m_collapsed;
}

void QExPandeItem::on_timeout()
{
    stepGreyLevel(m_hovered, m_greyLevel, 1, m_timer);
    update();
}

// Enter and leave both restart the same timer; m_hovered alone tells each tick which way the fade
// goes.
void QExPandeItem::enterEvent(QEvent *)
{
    m_hovered = true;
    m_timer->start();
}

void QExPandeItem::leaveEvent(QEvent *)
{
    m_hovered = false;
    m_timer->start();
}

void QExPandeItem::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return;
    m_collapsed = !m_collapsed;
    // A local copy, so every signal gets the same state without reading a member once the header
    // may be gone.
    const bool collapsed = m_collapsed;
    // Folding waits between its rows while events run: the list and this header can be gone when
    // it returns (the device left and its page was emptied).
    QPointer<QExPandeItem> self(this);
    emit Expande(this, collapsed);
    if (!self)
        return;
    emit clicked();
    if (!self)
        return;
    emit clicked(collapsed);
    if (!self)
        return;
    update();
}

void QExPandeItem::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    // m_greyLevel is 16-bit, so it is capped to 255 to stay a valid colour component.
    const int grey = qMin<int>(m_greyLevel, 255);
    if (!m_liftText.isEmpty()) {
        painter.setPen(QPen(QColor(grey, grey, grey), 2));
        // The caption takes the left 70% of the width, clear of the arrow drawn at 90%.
        painter.drawText(QRect(0, 0, int(0.7 * width()), height()), Qt::AlignLeft | Qt::AlignVCenter,
                         m_liftText);
    }
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const QPixmap arrow(m_collapsed ? QStringLiteral(":/new/prefix1/Imges/Arr_Down.png")
                                    : QStringLiteral(":/new/prefix1/Imges/Arr_Up.png"));
    painter.drawPixmap(QRectF(0.9 * width(), 0.3 * height(), 0.05 * width(), 0.3 * height()), arrow,
                       QRectF(arrow.rect()));
}
