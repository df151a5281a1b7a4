#pragma once

#include <QPoint>
#include <QRect>
#include <QThread>
#include <QVector>

// Finds, while a step is dragged over the recording canvas, where it would be dropped: before the
// step whose rectangle (widened 20 pixels to the left) holds the pointer, or after the last step
// when the pointer is just right of it. It works on a copy of the steps' rectangles and the pointer
// handed over before each start and touches no widget; its reports reach the canvas queued.
class ItemThread : public QThread
{
    Q_OBJECT

public:
    explicit ItemThread(QObject *parent = nullptr);
    ~ItemThread() override;

    // Only while the thread is not running.
    void setDragPoint(const QVector<QRect> &rects, const QPoint &point);

    // Where a step dropped at `point` goes among steps with these rectangles (in step order):
    // the index it is inserted before (the step count: at the end), or -1 for nowhere; and where
    // the drop indicator then stands.
    struct Drop
    {
        int index = -1;
        QPoint indicator;
    };
    static Drop locate(const QVector<QRect> &rects, const QPoint &point);

signals:
    void DispInsetRect(QPoint pos);
    void HideRect();
    void InsetIndex(int index);

protected:
    void run() override;

private:
    QVector<QRect> mRects;
    QPoint mPoint;
};
