#pragma once

#include <QList>
#include <QPoint>
#include <QPointer>
#include <QSet>
#include <QVector>
#include <QWidget>

namespace Ui {
class QEditMacroPage_Iner;
}
class QEditMacroItemBase;
class QEditPage;
class QLabel;
class QMouseEvent;
class ItemThread;

// The canvas of the macro editor: the macro's steps as step widgets in rows, left to right. It
// records steps from the global keyboard and mouse hooks, rebuilds steps from stored records and
// turns them back into records, puts a delay block before every step while times are edited, and
// lets the user select, delete and reorder steps by dragging them.
class QEditMacroPage_Iner : public QWidget
{
    Q_OBJECT

public:
    // A macro holds at most this many steps (delay blocks included while they are shown).
    static constexpr int kMaxSteps = 150;

    explicit QEditMacroPage_Iner(QWidget *parent = nullptr);
    ~QEditMacroPage_Iner() override;

    // Installs the hooks and records what they report, after the steps already there. False when
    // a hook could not be installed (no X display, no recording service, input held by another
    // program): the caller ends the recording.
    bool startRecording();
    void stopRecording();
    bool isRecording() const { return mRecording; }

    // On: a delay block before every key and mouse step (with two steps or more); off: no blocks.
    bool setEditTimeMode(bool on);

    // The step records of all steps, in order.
    QVector<uchar> serializeMacroSteps() const;
    // Replaces the steps with those of a record string (a trailing partial record is ignored; a
    // string without a whole record changes nothing). Stops at the step limit, telling the user once.
    bool loadMacroSteps(const QVector<uchar> &steps);
    void parseMacroStep(const QVector<uchar> &record);
    // Removes every step without counting it as a change of the macro.
    void clearSteps();

    // Called by the steps.
    void setCurrentItem(QEditMacroItemBase *item);
    void noteStepChanged(int type);
    // The user changed a step's delay in its delay block.
    void noteDelayEdited();

    void removeSteps();
    void moveCurrentItem(int index);
    void layoutSteps();

    const QList<QEditMacroItemBase *> &stepItems() const { return mSteps; }
    QEditMacroItemBase *currentStep() const { return mCurrent; }
    bool isSelectAll() const { return mSelectAll; }
    bool standardDelayOn() const { return mStandardDelayOn; }
    short standardDelay() const { return mStandardDelay; }
    QLabel *insertIndicator() const { return mInsertIndicator; }

signals:
    void setdatatendency(bool Tendency);
    void setYPos(int y);
    void setYMaxPos(int maxvalue);

public slots:
    void onHookKeyCodeValue(bool Press, uint Keycode, uint subtime);
    void onHookMouseValue(uint Keycode, uint SideChain, uint subtime);
    void on_Load_KeyCodeValue(bool Press, uint Keycode, uint subtime);
    void on_Load_MouseValue(uint mValue, uint SideChain, uint subtime);
    void on_ActivatestudionTime(bool opn);
    void on_ResetStudionTimeValue(short time);
    void on_ClearitemsAll();
    void on_MacroRight(QEditMacroItemBase *but);
    void PluginPressEvent(QWidget *plugin);
    void PluginMoveEvent(QMouseEvent *event);
    void PluginRepressEvent(QMouseEvent *event);
    void on_DispInsetRect(QPoint pos);
    void on_HideRect();
    void on_InsetIndex(int index);

protected:
    void wheelEvent(QWheelEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void keyReleaseEvent(QKeyEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    QEditPage *page() const;
    bool editTimeLocked() const;
    int viewportHeight() const;
    int pageHeight() const;
    // True, having ended the recording and told the user, when no step may be added.
    // `split`: the keys and buttons (as stepInput gives them) whose release the limit keeps out.
    bool stepLimitReached(const QSet<int> &split = QSet<int>());
    void cutToReleasedBoundary(const QSet<int> &split);
    void noteRecordedInput(int input, bool press);
    void addKeyStep(bool press, uint keycode, uint delay, bool recorded);
    void addMouseStep(uint message, uint sideChain, uint delay, bool recorded);
    void appendStep(QEditMacroItemBase *step);
    void growCanvas(int n);
    void discardStep(QEditMacroItemBase *step);
    void resetRepeatFilter();
    QVector<QRect> stepRects() const;
    // What the scroll area shows, in canvas coordinates, and a pointer position as a drop sees
    // it (outside what is shown: a point no step holds).
    QRect shownRect() const;
    QPoint dropPoint(const QPoint &point) const;
    void startDropSearch(const QPoint &point);
    void cancelDrag();

    Ui::QEditMacroPage_Iner *ui;
    QList<QEditMacroItemBase *> mSteps;
    QEditMacroItemBase *mCurrent = nullptr;
    bool mSelectAll = false;
    bool mStandardDelayOn = true;
    short mStandardDelay = 50;
    // The last key event taken from the keyboard hook: the same event reported twice in a row
    // makes one step.
    bool mLastKeyPress = false;
    uint mLastKeyCode = 0;
    uint mLastKeyTime = 0;
    QLabel *mInsertIndicator = nullptr;
    QPointer<QWidget> mDragCopy;
    // The step whose picture the drag copy is.
    QPointer<QEditMacroItemBase> mDragSource;
    ItemThread *mItemThread = nullptr;
    int mDropIndex = -1;
    // The pointer of a drag move that came while the search still ran for an earlier one.
    QPoint mPendingDragPoint;
    bool mDragPointPending = false;
    bool mRecording = false;
    // Buttons whose press was the click on the record button: their releases are no steps either.
    QSet<int> mRecordClickButtons;
    // Keys and buttons pressed in this recording and not let go yet: still held down by the user.
    QSet<int> mRecordedHeld;
    bool mLoading = false;
    bool mLimitShown = false;
};
