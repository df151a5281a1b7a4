/*
 * Draws the label at the end of a leader line by hand: centred text, a 30 px icon followed by
 * text, or only a ring when its text id is the switched-off one. LeaderLineGeometry sizes the
 * label from its anchor, the length of its text and whether it has an icon. Each setter recomputes
 * the geometry before it repaints. Left presses emit the selection signals, and language changes
 * reload the text by its id.
 */
#include "QLineLabelHead.h"

#include "AppFont.h"
#include "LeaderLineGeometry.h"
#include "base/QXM_Process.h"

#include <QMouseEvent>
#include <QPainter>

namespace {
constexpr quint16 DisabledTextId = 250;
constexpr int IconSize = 30;
} // namespace

QLineLabelHead::QLineLabelHead(QWidget *parent)
    : QLabel(parent)
{
    // Translucent and frameless, so only what paintEvent draws appears over the page.
    setAttribute(Qt::WA_TranslucentBackground);
    setWindowFlags(windowFlags() | Qt::FramelessWindowHint);
    setFont(*appFont(12));
    connect(languageTableInstance(), &QXM_Process::LanguageChange, this, &QLineLabelHead::on_RefreshLangual);
}

void QLineLabelHead::applyGeometry(int height, bool withIcon)
{
    QRect r = LeaderLineGeometry::labelRect(anchorX, anchorY, height, m_text.size(), withIcon);
    // A label centred on a line end near the page's left edge stays on the page, where it can be
    // read and clicked.
    if (r.left() < 0)
        r.moveLeft(0);
    setGeometry(r);
}

void QLineLabelHead::placeAt(int x, int y, int, int height, const QString &text)
{
    anchorX = x;
    anchorY = y;
    m_text = text;
    applyGeometry(height, false);
    setText(text);
    mode = 0;
    show();
}

void QLineLabelHead::setTitle(const QString &text)
{
    m_text = text;
    // The height set by placeAt is reused, so only the width follows the new text.
    applyGeometry(this->height(), false);
    setText(text);
    mode = 0;
    // A new title always shows unhighlighted; call setHighlighted afterwards to mark it.
    highlighted = false;
    update();
}

void QLineLabelHead::setTitleWithIcon(const QString &text, const QPixmap &pixmap)
{
    m_text = text;
    applyGeometry(this->height(), true);
    setText(text);
    icon = pixmap;
    mode = 2;
    highlighted = false;
    update();
}

void QLineLabelHead::setHighlighted(bool on)
{
    highlighted = on;
    update();
}

void QLineLabelHead::on_RefreshLangual()
{
    // A label with text id 0 keeps its literal text.
    if (textId != 0)
        setTitle(languageTableInstance()->codeById(textId));
}

void QLineLabelHead::mousePressEvent(QMouseEvent *event)
{
    // pressed flips before the button check; only a left press repaints and emits.
    pressed = !pressed;
    if (event->button() != Qt::LeftButton)
        return;
    update();
    emit clicked();
    emit head_select_Manage(this);
    emit SetLineHeadSelectstatic(this, pressed);
}

void QLineLabelHead::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const int w = width();
    const int h = height();
    // The switched-off label draws a 13 px ring and no text, whatever the mode.
    if (textId == DisabledTextId) {
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(QColor(250, 251, 252), 3));
        painter.setBrush(Qt::NoBrush);
        painter.drawEllipse(QRect(w / 2 - 5, h / 2, 13, 13));
        return;
    }
    painter.setPen(highlighted ? QColor(17, 150, 255) : QColor(255, 255, 255));
    painter.setFont(font());
    // Mode 2 puts the icon, scaled to 30 × 30, at the left and centres the text in the rest of the
    // width.
    if (mode == 2) {
        if (!icon.isNull())
            painter.drawPixmap(QRect(0, 0, IconSize, IconSize),
                               icon.scaled(IconSize, IconSize, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
        painter.drawText(QRect(IconSize, 0, w - IconSize, h), Qt::AlignCenter, m_text);
        return;
    }
    // An empty text draws nothing, so the label shows nothing but its translucent background.
    if (!m_text.isEmpty())
        painter.drawText(rect(), Qt::AlignCenter, m_text);
}
