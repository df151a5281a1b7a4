#pragma once

#include <QWidget>

namespace Ui {
class QWaitGifWidget;
}
class QLabel;
class QTimer;

// The device list page's placeholder while no device is attached: "Please connect the device",
// pulsing between dark and light grey.
class QWaitGifWidget : public QWidget
{
    Q_OBJECT

public:
    explicit QWaitGifWidget(QWidget *parent = nullptr);
    ~QWaitGifWidget() override;

    void RefreshLangual();
    QLabel *textLabel() const;
    int grey() const { return mGrey; }

public slots:
    void on_timerout();

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    Ui::QWaitGifWidget *ui;
    QTimer *mTimer = nullptr;
    bool mRising = false;
    int mGrey = 50;
};
