#pragma once

#include <QList>
#include <QWidget>

// The scrolling body of the device list page: keeps the device cards in the order they were
// added, sizes them from its own width and places the visible ones in rows of three. It grows
// its own height so that the scroll area reaches every row.
class QHidListWidget : public QWidget
{
    Q_OBJECT

public:
    explicit QHidListWidget(QWidget *parent = nullptr);
    ~QHidListWidget() override;

    const QList<QWidget *> &cards() const { return mCards; }
    int sideMargin() const { return mSideMargin; }

public slots:
    void on_PushWidget(QWidget *w);
    // With `deleteva` the card is deleted later, from the event loop: a card click may still be
    // running its waits when its device leaves.
    void on_ReMoveWidget(QWidget *w, bool deleteva);
    void on_ReMoveWidget(QWidget *w);
    void on_HideWidget(QWidget *w);
    void on_ShowWidget(QWidget *w);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void layoutCards();

    QList<QWidget *> mCards;
    int mColumnCount = 3;
    int mRowSpacing = 20;
    int mSideMargin = 20;
};
