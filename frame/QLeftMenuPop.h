#pragma once

#include <QDialog>

namespace Ui {
class QLeftMenuPop;
}
class QPropertyAnimation;
class QRadioButton;
class QPushButton;

// The slide-in menu of the title bar's menu button: Home Page and Setting. It lives inside the
// main window as a child; while it exists the title bar, the device cards and the window-system
// commands ignore input.
class QLeftMenuPop : public QDialog
{
    Q_OBJECT

public:
    explicit QLeftMenuPop(QWidget *parent = nullptr);
    ~QLeftMenuPop() override;

    int popUp();
    void slideOut();

    QPropertyAnimation *animation() const { return mAnimation; }
    QRadioButton *homeButton() const;
    QRadioButton *settingButton() const;
    QPushButton *exitButton() const;

public slots:
    void on_LanguageChange();

private slots:
    void on_ButExit_clicked();
    void on_ButMainWidget_clicked();
    void on_ButSetwidget_clicked();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void closeMenu();
    // Keeps the menu as tall as the window (less its margins) when the window's size changes.
    void followWindowHeight();

    Ui::QLeftMenuPop *ui;
    QPropertyAnimation *mAnimation = nullptr;
};

// The open menu, or null.
QLeftMenuPop *leftMenuPopInstance();
