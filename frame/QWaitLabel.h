#pragma once

#include <QLabel>

class QLabelThread;

// The spinning wait picture: a ticker turns it by 10 degrees every 50 ms while it is shown.
class QWaitLabel : public QLabel
{
    Q_OBJECT

public:
    explicit QWaitLabel(QWidget *parent = nullptr);
    ~QWaitLabel() override;

    int angle() const { return mAngle; }
    QLabelThread *thread() const { return mThread; }

public slots:
    void on_run();
    void on_Kill();

protected:
    void paintEvent(QPaintEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    QLabelThread *mThread = nullptr;
    int mAngle = 0;
};
