/*
 * Holds the cards in the order they were added. After each add, remove, hide, show or resize, it
 * sizes every non-hidden card from the widget's width and places the cards left to right. It wraps
 * them into rows and raises the widget's minimum height to fit.
 */
#include "QHidListWidget.h"

#include <QResizeEvent>

QHidListWidget::QHidListWidget(QWidget *parent)
    : QWidget(parent)
{
}

QHidListWidget::~QHidListWidget() = default;

void QHidListWidget::on_PushWidget(QWidget *w)
{
    if (!w)
        return;
    w->setVisible(true);
    mCards.append(w);
    layoutCards();
}

void QHidListWidget::on_ReMoveWidget(QWidget *w, bool deleteva)
{
    if (!w || !mCards.contains(w)) {
        layoutCards();
        return;
    }
    w->hide();
    mCards.removeAll(w);
    layoutCards();
    if (deleteva)
        w->deleteLater();
}

void QHidListWidget::on_ReMoveWidget(QWidget *w)
{
    on_ReMoveWidget(w, false);
}

void QHidListWidget::on_HideWidget(QWidget *w)
{
    if (!w || !mCards.contains(w))
        return;
    w->hide();
    layoutCards();
}

void QHidListWidget::on_ShowWidget(QWidget *w)
{
    if (!w || !mCards.contains(w))
        return;
    w->show();
    layoutCards();
}

void QHidListWidget::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    layoutCards();
}

void QHidListWidget::layoutCards()
{
    QList<QWidget *> visible;
    for (QWidget *card : qAsConst(mCards))
        if (!card->isHidden())
            visible.append(card);
    if (visible.isEmpty())
        return;

    // Integer division first, then the fraction: the card sizes must not drift with the width.
    const int W = width();
    // With W = 900: c = 300 × 0.75 = 225, h = 157, the side margin is (900 − 675) / 3 × 0.75 = 56,
    // and g = 356 × 0.8 = 284.
    const int c = int((W / mColumnCount) * 0.75);
    const int h = int(c * 0.7);
    for (QWidget *card : qAsConst(visible))
        card->resize(c, h);
    mSideMargin = int(((W - 3 * c) / mColumnCount) * 0.75);
    const int g = int((W / mColumnCount + mSideMargin) * 0.8);

    int y = 0;
    int r = 0;
    int k = 0;
    bool first = true;
    for (QWidget *card : qAsConst(visible)) {
        if (r > W) {
            if (!first)
                y += mRowSpacing + g;
            k = 0;
            card->move(mSideMargin, y + mRowSpacing);
        } else if (k >= 1) {
            // A card starts a new row when its right edge plus the margin would reach the width.
            // At W = 900 the cards go to x 56, 337 and 618; the fourth (225 + 56 + 843 = 1124)
            // moves down by 20 + 157.
            if (c + mSideMargin + r >= W) {
                y += mRowSpacing + card->height();
                r = 0;
            }
            card->move(r + mSideMargin, y + mRowSpacing);
        } else {
            card->move(mSideMargin, y + mRowSpacing);
        }
        r = card->x() + card->width();
        ++k;
        first = false;
    }

    // Height is only raised here, never lowered: the minimum becomes `needed` and the maximum is
    // two row spacings more.
    const int needed = y + mRowSpacing + g;
    if (height() < needed) {
        setMinimumHeight(needed);
        setMaximumHeight(y + 3 * mRowSpacing + g);
    }
}
