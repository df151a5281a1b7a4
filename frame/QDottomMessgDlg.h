#pragma once

#include <QColor>
#include <QDialog>
#include <QRect>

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

    // Where the dialog stands for a main window at `window`: across it, a third of its height down,
    // as wide as it. Kept inside `area` (the available part of the window's screen): a window wider
    // than its screen or hanging past an edge would otherwise put the buttons where no click reaches.
    static QRect placeFor(const QRect &window, const QRect &area);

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
