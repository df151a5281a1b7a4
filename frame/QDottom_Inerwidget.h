#pragma once

#include <QRect>
#include <QWidget>

class QTimer;

// The dark panel of the message dialog with its countdown bar: the bar loses 2 pixels every 10 ms
// and when it is used up the dialog closes.
class QDottom_Inerwidget : public QWidget
{
    Q_OBJECT

public:
    explicit QDottom_Inerwidget(QWidget *parent = nullptr);
    ~QDottom_Inerwidget() override;

    QRect barRect() const { return mBar; }
    bool countdownRunning() const;

signals:
    void end_Animat();

public slots:
    void on_Starte_Animat();
    void on_Stop_Animat();
    void on_timeout();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QTimer *mTimer = nullptr;
    QRect mBar;
};
