#pragma once

#include <QDialog>
#include <QString>

namespace Ui {
class QGenerateFile;
}
class QTimer;

// The dialog in which the user starts a new keyboard macro: how the keyboard repeats it and its
// name. It refuses a name that is too long, that can't be a file name, or that already names a
// macro of the current product. While it is open the keyboard hook listens without swallowing, so
// Esc closes it wherever the focus is.
class QGenerateFile : public QDialog
{
    Q_OBJECT

public:
    explicit QGenerateFile(QWidget *parent = nullptr);
    ~QGenerateFile() override;

    // Runs the dialog. True, with the name and the run mode (1 repeat a number of times, 2 until
    // another key, 4 while held), only when the user entered a name the dialog accepted; false
    // (name empty, runWay 1) when it was left any other way.
    bool execGetMacro(QString *name, int *runWay);

    // Where the dialog goes for a main window at `window` on a screen whose usable area is `area`.
    static QRect placeFor(const QRect &window, const QRect &area);

signals:
    void GenerFile(QString file);

public slots:
    void on_butcliked();
    void on_timeout();
    void on_lineEdit_cursorPositionChanged(int oldPos, int newPos);
    void on_HookKeyCodeValue(bool Press, uint Keycode, uint subtime);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    // Takes the name in the field when it passes every check; tells the user why not otherwise.
    void tryAccept();
    // Hides the dialog, ending its run; while it is still being shown, as soon as it runs.
    void leave();
    void message(int textId);

    Ui::QGenerateFile *ui;
    QTimer *mBlinkTimer = nullptr;
    bool mUnderline = true;
    bool mAccepted = false;
    bool mShowing = false;
    bool mLeaveWhenShown = false;
};
