#pragma once

#include <QColor>
#include <QDialog>

namespace Ui {
class QDottomMessgDlg;
}
class QDottom_Inerwidget;
class QPropertyAnimation;
class QPushButton;
class QLabel;

// The modal message dialog: a dark panel across the main window with the message, a countdown bar
// and yes and cancel buttons, or one acknowledge button.
class QDottomMessgDlg : public QDialog
{
    Q_OBJECT

public:
    QDottomMessgDlg(QWidget *parent, QColor colour, QString text, bool oneButton, int width);
    ~QDottomMessgDlg() override;

    // The user's answer: yes only through the yes button, Enter or Return. Each dialog has its own,
    // so a dialog that times out always answers no.
    bool answer() const { return mAnswer; }

    QDottom_Inerwidget *panel() const;
    QPushButton *yesButton() const;
    QPushButton *cancelButton() const;
    QLabel *messageLabel() const;

signals:
    void Starte_Animat();
    void Stop_Animat();

public slots:
    void onShakeWindow();
    void on_But_Yes_clicked();
    void on_But_Cancel_clicked();
    void on_end_Animat();

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    void finish(bool yes);

    Ui::QDottomMessgDlg *ui;
    QPropertyAnimation *mPanelAnimation = nullptr;
    bool mAnswer = false;
    bool mClosing = false;
};
