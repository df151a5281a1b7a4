/*
 * Darkens its parent's whole area with a translucent near-black rounded rectangle, with a centred
 * language-table text when mShowText is set; it sizes itself to the parent when built and again on
 * each paint.
 */
#include "QMaskGrayLabel.h"

#include "AppFont.h"
#include "base/CommonHelpers.h"
#include "base/QXM_Process.h"

#include <QPainter>

QMaskGrayLabel::QMaskGrayLabel(QWidget *parent)
    : QLabel(parent)
{
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_DeleteOnClose);
    setFont(*appFont(30));
    move(0, 0);
    if (parent)
        resize(parent->size());
}

void QMaskGrayLabel::paintEvent(QPaintEvent *)
{
    // Follows the parent on every paint, so a maximised window is covered as well.
    if (QWidget *parent = parentWidget()) {
        if (size() != parent->size())
            resize(parent->size());
    }
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0, 1, 2, 200));
    // Qt::RelativeSize takes the radii as percentages of half the width and half the height, so
    // the corners keep their proportion at any size.
    painter.drawRoundedRect(rect(), 5, 5, Qt::RelativeSize);
    if (mShowText) {
        painter.setPen(QColor(200, 200, 200));
        painter.drawText(rect(), Qt::AlignCenter, languageTableInstance()->codeById(308));
    }
}
