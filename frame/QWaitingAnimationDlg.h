#pragma once

#include <QDialog>

namespace Ui {
class QWaitingAnimationDlg;
}
class QLabelThread;
class QWaitLabel;

// The busy spinner: a small window that follows the mouse pointer while the hub talks to a device.
class QWaitingAnimationDlg : public QDialog
{
    Q_OBJECT

public:
    explicit QWaitingAnimationDlg(QWidget *parent = nullptr);
    ~QWaitingAnimationDlg() override;

    QWaitLabel *waitLabel() const;
    QLabelThread *thread() const { return mThread; }

signals:
    void beginThrerad();
    void EndThrerad();

public slots:
    void on_timeout();

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    Ui::QWaitingAnimationDlg *ui;
    QLabelThread *mThread = nullptr;
};
