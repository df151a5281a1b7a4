/*
 * Works out on its own thread where a dragged step would drop: setDragPoint copies the rectangles
 * and pointer while idle, and run passes them to locate, then signals the index and indicator
 * position, or -1 and a hide.
 */
#include "ItemThread.h"

ItemThread::ItemThread(QObject *parent)
    : QThread(parent)
{
}

ItemThread::~ItemThread()
{
    // Blocks until run returns, so the thread object is never destroyed while running.
    wait();
}

void ItemThread::setDragPoint(const QVector<QRect> &rects, const QPoint &point)
{
    if (isRunning())
        return;
    mRects = rects;
    mPoint = point;
}

ItemThread::Drop ItemThread::locate(const QVector<QRect> &rects, const QPoint &point)
{
    Drop drop;
    const int count = rects.size();
    for (int i = 0; i < count; ++i) {
        const QRect &r = rects.at(i);
        if (r.adjusted(-20, 0, 0, 0).contains(point)) {
            drop.index = i;
            drop.indicator = QPoint(r.left() - 33, r.top() + 5);
            return drop;
        }
        if (i == count - 1) {
            // Last step only: x 100 and width 50 give the band from 150 to 219.
            const QRect after(QPoint(r.right() + 1, r.top()), QPoint(r.right() + r.width() + 20, r.bottom()));
            if (after.contains(point)) {
                drop.index = count;
                drop.indicator = QPoint(r.right() + 5, r.top() + 5);
                return drop;
            }
        }
    }
    return drop;
}

void ItemThread::run()
{
    const Drop drop = locate(mRects, mPoint);
    if (drop.index >= 0) {
        emit DispInsetRect(drop.indicator);
        emit InsetIndex(drop.index);
    } else {
        emit InsetIndex(-1);
        emit HideRect();
    }
}
