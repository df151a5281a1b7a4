#pragma once

#include <QPoint>
#include <QWidget>

namespace Ui {
class QTitleWin;
}
class QPushButton;
class QLabel;

// The hub's own title bar (the window has no system frame): drag to move, double-click to
// maximise, minimise, maximise and close buttons, the menu button and the optional version text.
class QTitleWin : public QWidget
{
    Q_OBJECT

public:
    explicit QTitleWin(QWidget *parent = nullptr);
    ~QTitleWin() override;

    void setTitleiconHidden(bool hidden);
    // Checks the maximise button when the window is maximised (minimised from maximised too).
    void showMaximisedState(bool maximised);

    QWidget *titleArea() const;
    QPushButton *menuButton() const;
    QPushButton *maxButton() const;
    QPushButton *closeButton() const;
    QPushButton *minButton() const;
    QLabel *versionLabel() const;
    bool isDragging() const { return mDragging; }

signals:
    void _quit();
    void _min();
    void _Resize(bool Re);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private slots:
    void on_But_Close2_clicked();
    void on_But_Hide2_clicked();
    void on_But_Max_noma_clicked(bool checked);
    void on_Titleicon_clicked();

private:
    QWidget *mainWindow() const;

    Ui::QTitleWin *ui;
    bool mDragging = false;
    QPoint mPressPos;
    QPoint mWindowOrigin;
};

// The title bar, once constructed.
QTitleWin *titleWinInstance();
