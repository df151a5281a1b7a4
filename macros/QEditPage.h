#pragma once

#include <QString>
#include <QVector>
#include <QWidget>

namespace Ui {
class QEditPage;
}
class QAbstractButton;
class QButtonGroup;
class QEditMacroPage_Iner;

// The macro editor page. The main window opens it for one named macro, new or stored: the user
// picks how the keyboard repeats the macro, records steps with the global hooks, edits their times,
// sets the standard delay, resets the macro, and leaves with the exit or the Save button; leaving
// saves a changed macro to its file, has the keyboard page refresh its macro list and returns to
// the page shown before.
class QEditPage : public QWidget
{
    Q_OBJECT

public:
    explicit QEditPage(QWidget *parent = nullptr);
    ~QEditPage() override;

    // Starts from a reset page with the record button up and shows `name` as the title.
    void setMacroName(const QString &name);
    // Puts a stored macro on the page: false, with nothing loaded, for an empty or damaged buffer
    // or one whose name is not the title.
    bool loadMacro(const QVector<uchar> &macro, int runWay, int runCount);
    // 1 repeat `count` times, 2 until another key, 4 while held; other values change nothing.
    void setRunWay(int way, int count);

    bool isEditTimeChecked() const;
    // The step limit ended the recording.
    void recordLimitReached();
    // A recording ended without the record button (step limit, page hidden): the button comes up.
    void recordingEnded();
    // The pointer is over the record button: a left click there reaches it during a recording.
    bool recordButtonHover() const { return mRecordButtonHover; }
    // The pointer is over the record button now, whether or not the window has heard it come in.
    bool pointerOnRecordButton() const;
    // The edit-time mode is on (the step widgets start no hover fade then).
    static bool editTimeMode();

    bool isModified() const { return mModified; }
    int runWay() const { return mRunWay; }
    QEditMacroPage_Iner *canvas() const { return mCanvas; }

    // Writes the macro file; false when the name is refused or the file can't be written.
    bool saveMacro();

signals:
    void MacroFileChangge(QString macro);
    void quitPage();
    void ClearitemsAll();
    void EditSeveAction(QString obj);

public slots:
    void on_setdatatendency(bool tendency);
    void on_setScrollBarValue(int value);
    void on_setScrollBarMaxValue(int Maxvalue);
    void on_ExitButton();
    void on_RunButtonCliced(QAbstractButton *button);
    void on_ButTool_clicked(bool chicke);
    void on_ButEditTime_clicked(bool checked);
    void on_ButSeSet_clicked();
    void on_ButCheckSleep_clicked(bool checked);
    void on_RunModelNumbel_textChanged(QString text);
    void on_RefreshLangual();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void resetPage();
    // The page was switched away from without its exit button: the recording ends and a changed
    // macro is saved as leaving saves it.
    void keepMacroOnForcedLeave();
    void takeTypedDelay();
    void setChanged(bool changed);
    void showRecordButtonUp();
    QString text(int id) const;

    Ui::QEditPage *ui;
    QEditMacroPage_Iner *mCanvas = nullptr;
    QButtonGroup *mRunGroup = nullptr;
    bool mModified = false;
    // The reset wrote the emptied macro to its file; a key that holds the macro still runs the old
    // steps on the keyboard until the keyboard page is told on the way out.
    bool mResetSaved = false;
    int mRunWay = 1;
    bool mRecordButtonHover = false;
};

// The macro editor page once its constructor has finished; null before and after.
QEditPage *editPageInstance();
