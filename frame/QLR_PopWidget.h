#pragma once

#include <QWidget>

class QTimer;

// The short notice near the bottom-right corner of the screen under the mouse pointer: one line
// of white text on a dark plate with a blue bar that shrinks away, then it closes by itself.
class QLR_PopWidget : public QWidget
{
    Q_OBJECT

public:
    ~QLR_PopWidget() override;

    // Shows `text` (the title is kept, not drawn); reuses the notice while one is up.
    static void showValueToast(QString title, QString text);
    // The notice on screen, or null.
    static QLR_PopWidget *current();
    // The geometry of the screen that holds `cursor` (the primary screen when none does).
    static QRect screenFor(const QPoint &cursor);

    QString title() const { return mTitle; }
    QString text() const { return mText; }
    quint16 shrink() const { return mShrink; }

public slots:
    void on_timeout();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QLR_PopWidget();
    // The width the text takes in the notice's font, with a margin on either side.
    int textWidth(const QString &text) const;

    QString mTitle;
    QString mText;
    quint16 mShrink = 0;
    QTimer *mTimer = nullptr;
};
