/*
 * Gives every function-list row its shared behaviour. Texts are looked up in the language table
 * and their ids are kept, so on_LangueChange, connected in the constructor, can fetch them again
 * after a switch. The painting helpers are called by the subclasses from their own paint events
 * and hover timers.
 */
#include "QConfigListItemBase.h"

#include "base/QXM_Process.h"

#include <QPainter>
#include <QTimer>

QConfigListItemBase::QConfigListItemBase(QWidget *parent)
    : QWidget(parent)
{
    connect(languageTableInstance(), &QXM_Process::LanguageChange, this,
            &QConfigListItemBase::on_LangueChange);
}

QConfigListItemBase::~QConfigListItemBase() = default;

int QConfigListItemBase::itemKind()
{
    return -1;
}

bool QConfigListItemBase::isCollapsed()
{
    return false;
}

void QConfigListItemBase::setItemTexts(QString left, QString centre, QString code)
{
    QXM_Process *table = languageTableInstance();
    // codeByRef takes the id through a short pointer: the kept quint16 goes in as the starting
    // value, and whatever it leaves there is stored back as the row's id.
    short id = short(m_liftTextId);
    m_liftText = table->codeByRef(left, &id);
    m_liftTextId = quint16(id);
    id = short(m_centTextId);
    m_centText = table->codeByRef(centre, &id);
    m_centTextId = quint16(id);
    m_code = code;
    update();
}

void QConfigListItemBase::on_LangueChange()
{
    QXM_Process *table = languageTableInstance();
    // An id of 0 marks a literal text, which stays as it is across a switch.
    if (m_liftTextId != 0)
        m_liftText = table->codeById(m_liftTextId);
    if (m_centTextId != 0)
        m_centText = table->codeById(m_centTextId);
    update();
}

QString QConfigListItemBase::dragLabel() const
{
    // Example: left "M1" with an empty centre gives "M1"; a centre of "Copy" wins over any left
    // text.
    return m_centText.isEmpty() ? m_liftText : m_centText;
}

QRect QConfigListItemBase::deleteBox() const
{
    // Example: a 200-by-40 row gives a box from x 180 to 199, starting at y 5.
    return QRect(width() - 20, 5, 20, height());
}

void QConfigListItemBase::drawSeparator(QPainter &painter) const
{
    // The 2-pixel pen is centred on y = height(), so only its upper pixel row falls inside the
    // widget.
    painter.setPen(QPen(QColor(64, 65, 66), 2));
    painter.drawLine(0, height(), width(), height());
}

void QConfigListItemBase::stepGreyLevel(bool hovered, quint16 &greyLevel, int step, QTimer *timer)
{
    // Each end is checked before stepping, so the value can pass an end by part of a step; the
    // next tick clamps it and stops the timer. Example with step 3, leaving from 152: 152, 155 …
    // 254, 257, then 255 and stop.
    if (hovered) {
        if (greyLevel <= 150) {
            greyLevel = 150;
            timer->stop();
        } else {
            greyLevel = quint16(greyLevel - step);
        }
    } else {
        if (greyLevel > 254) {
            greyLevel = 255;
            timer->stop();
        } else {
            greyLevel = quint16(greyLevel + step);
        }
    }
}

void QConfigListItemBase::paintButtonCaption(QPainter &painter, quint16 greyLevel) const
{
    const QRect caption(25, 0, width() - 50, height());
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(57, 57, 57));
    painter.drawRect(caption);
    // Caps the one-tick overshoot above 255 that stepGreyLevel can leave.
    const int grey = qMin<int>(greyLevel, 255);
    painter.setPen(QColor(grey, grey, grey));
    painter.drawText(caption, Qt::AlignCenter, m_liftText);
}
