#include "QEditMacroPage_Iner.h"
#include "ui_QEditMacroPage_Iner.h"

#include "ItemThread.h"
#include "MacroKeyTables.h"
#include "MacroStepRecord.h"
#include "QEditPage.h"
#include "QKeyHook.h"
#include "QKeyValueItem.h"
#include "QMouseHook.h"
#include "QMouseKeyItem.h"
#include "QSleepItem.h"
#include "base/QXM_Process.h"
#include "device/KeyMapUpload.h"
#include "frame/MainWidget.h"

#include <QCursor>
#include <QKeyEvent>
#include <QLabel>
#include <QSet>
#include <QWheelEvent>

QEditMacroPage_Iner::QEditMacroPage_Iner(QWidget *parent)
    : QWidget(parent)
    , ui(new Ui::QEditMacroPage_Iner)
{
    ui->setupUi(this);

    mInsertIndicator = new QLabel(this);
    mInsertIndicator->resize(33, 33);
    QFont font(QStringLiteral("宋体"), 25);
    font.setWeight(75);
    mInsertIndicator->setFont(font);
    mInsertIndicator->setAlignment(Qt::AlignCenter);
    mInsertIndicator->setStyleSheet(QStringLiteral(
        "border: 1px solid #00a9e0;color:#ffffff;border-radius: 8px; background-color:rgba(0, 34, 200, 80);"));
    mInsertIndicator->hide();

    mItemThread = new ItemThread(this);
    connect(mItemThread, SIGNAL(DispInsetRect(QPoint)), this, SLOT(on_DispInsetRect(QPoint)));
    connect(mItemThread, SIGNAL(HideRect()), this, SLOT(on_HideRect()));
    connect(mItemThread, SIGNAL(InsetIndex(int)), this, SLOT(on_InsetIndex(int)));
    // A move that came while the search ran is searched for as soon as the thread is free.
    connect(mItemThread, &QThread::finished, this, [this] {
        if (mDragPointPending && mDragCopy) {
            mDragPointPending = false;
            startDropSearch(mPendingDragPoint);
        }
    });
}

QEditMacroPage_Iner::~QEditMacroPage_Iner()
{
    stopRecording();
    mItemThread->wait();
    for (QEditMacroItemBase *step : qAsConst(mSteps))
        delete step;
    mSteps.clear();
    delete ui;
}

QEditPage *QEditMacroPage_Iner::page() const
{
    for (QWidget *w = parentWidget(); w; w = w->parentWidget()) {
        if (auto *editPage = qobject_cast<QEditPage *>(w))
            return editPage;
    }
    return nullptr;
}

bool QEditMacroPage_Iner::editTimeLocked() const
{
    QEditPage *editPage = page();
    return editPage && editPage->isEditTimeChecked();
}

int QEditMacroPage_Iner::viewportHeight() const
{
    return parentWidget() ? parentWidget()->height() : height();
}

int QEditMacroPage_Iner::pageHeight() const
{
    QEditPage *editPage = page();
    return editPage ? editPage->height() : viewportHeight();
}

// ---- recording ----

void QEditMacroPage_Iner::resetRepeatFilter()
{
    mLastKeyPress = false;
    mLastKeyCode = 0;
    mLastKeyTime = 0;
}

bool QEditMacroPage_Iner::startRecording()
{
    resetRepeatFilter();
    mRecordClickButtons.clear();
    mRecordedHeld.clear();
    mRecording = true;
    QKeyHook *keys = QKeyHook::instance();
    if (!keys->isInstalled())
        keys->install();
    if (keys->isInstalled())
        connect(keys, SIGNAL(HookKeyCodeValue(bool,uint,uint)), this,
                SLOT(onHookKeyCodeValue(bool,uint,uint)), Qt::UniqueConnection);
    QMouseHook *mouse = QMouseHook::instance();
    if (!mouse->isInstalled())
        mouse->install();
    if (mouse->isInstalled())
        connect(mouse, SIGNAL(HookMouseValue(uint,uint,uint)), this,
                SLOT(onHookMouseValue(uint,uint,uint)), Qt::UniqueConnection);
    return keys->isInstalled() && mouse->isInstalled();
}

void QEditMacroPage_Iner::stopRecording()
{
    // Only the hooks of a recording: the create-macro dialog has the keyboard hook of its own.
    if (!mRecording)
        return;
    mRecording = false;
    QKeyHook *keys = QKeyHook::instance();
    disconnect(keys, nullptr, this, nullptr);
    if (keys->isInstalled())
        keys->uninstall();
    QMouseHook *mouse = QMouseHook::instance();
    disconnect(mouse, nullptr, this, nullptr);
    if (mouse->isInstalled())
        mouse->uninstall();
}

bool QEditMacroPage_Iner::stepLimitReached(const QSet<int> &split)
{
    if (mSteps.size() < kMaxSteps)
        return false;
    // While recording, the keys and buttons still held are the ones whose release is lost.
    const QSet<int> parted = mRecording ? mRecordedHeld : split;
    stopRecording();
    cutToReleasedBoundary(parted);
    if (QEditPage *editPage = page())
        editPage->recordLimitReached();
    // A stored macro with too many steps says so once, not once for every step left over.
    if (mLoading) {
        if (mLimitShown)
            return true;
        mLimitShown = true;
    }
    if (MainWidget *main = GETMAININSTANCE())
        main->showMessageBox(QColor(0, 169, 224), languageTableInstance()->codeById(147), true);
    return true;
}

namespace {

// What a key or mouse step presses or lets go (0 for a delay block), so that a press and its
// release can be matched.
int stepInput(const QEditMacroItemBase *step)
{
    if (step->ClassTyp() == 1)
        return 0x10000 | static_cast<const QMouseKeyItem *>(step)->buttonIndex();
    if (step->ClassTyp() == 2)
        return 0x20000 | int(step->codeValue());
    return 0;
}

} // namespace

// The limit can fall between a press and its release (`split` holds those keys and buttons). The
// keyboard would then play the press and leave the key or button held down after the macro, so the
// steps are cut back to the last point at which everything pressed had been let go again. A press
// that was let go nowhere before the limit either (the recording before was stopped with the key
// still down, or its release deleted) is the macro as it was: it neither moves that point back nor
// goes. Where no such point comes (a key held from the very first step) only the presses that are
// never let go are dropped, rather than the whole recording.
void QEditMacroPage_Iner::cutToReleasedBoundary(const QSet<int> &split)
{
    if (split.isEmpty())
        return;
    // The same cut as the keyboard and the mouse are sent (a stored macro over the limit).
    QVector<KeyMapUpload::StepInput> inputs(mSteps.size());
    for (int i = 0; i < mSteps.size(); ++i) {
        inputs[i].input = stepInput(mSteps.at(i));
        inputs[i].press = mSteps.at(i)->isPress();
    }
    const QVector<int> kept = KeyMapUpload::stepsKeptAtLimit(inputs, split);
    if (kept.size() == mSteps.size())
        return;
    if (!kept.isEmpty() && kept.last() == kept.size() - 1) {
        while (mSteps.size() > kept.size())
            discardStep(mSteps.takeLast());
        return;
    }
    for (int i = mSteps.size() - 1, k = kept.size() - 1; i >= 0; --i) {
        if (k >= 0 && kept.at(k) == i) {
            --k;
            continue;
        }
        discardStep(mSteps.takeAt(i));
    }
    layoutSteps();
}

void QEditMacroPage_Iner::onHookKeyCodeValue(bool Press, uint Keycode, uint subtime)
{
    if (Press == mLastKeyPress && Keycode == mLastKeyCode && subtime == mLastKeyTime)
        return;
    mLastKeyPress = Press;
    mLastKeyCode = Keycode;
    mLastKeyTime = subtime;
    if (stepLimitReached())
        return;
    addKeyStep(Press, Keycode, mStandardDelayOn ? uint(mStandardDelay) : subtime, true);
}

void QEditMacroPage_Iner::onHookMouseValue(uint Keycode, uint SideChain, uint subtime)
{
    // The click that ends the recording is not a step. The window may hear of the pointer coming
    // onto the button only after the click itself, so where the pointer is counts as well; and a
    // release goes with its press, so that no button is left held down or let go unpressed.
    bool press = false;
    const int button = mouseButtonIndex(Keycode, SideChain, &press);
    QEditPage *editPage = page();
    const bool onRecordButton = editPage && (editPage->recordButtonHover() || editPage->pointerOnRecordButton());
    if (button < 0) {
        if (onRecordButton)
            return;
    } else if (press) {
        if (onRecordButton) {
            mRecordClickButtons.insert(button);
            return;
        }
        mRecordClickButtons.remove(button);
    } else if (mRecordClickButtons.remove(button)) {
        return;
    }
    if (stepLimitReached())
        return;
    addMouseStep(Keycode, SideChain, mStandardDelayOn ? uint(mStandardDelay) : subtime, true);
}

void QEditMacroPage_Iner::on_Load_KeyCodeValue(bool Press, uint Keycode, uint subtime)
{
    if (stepLimitReached())
        return;
    addKeyStep(Press, Keycode, subtime, false);
}

void QEditMacroPage_Iner::on_Load_MouseValue(uint mValue, uint SideChain, uint subtime)
{
    if (stepLimitReached())
        return;
    addMouseStep(mValue, SideChain, subtime, false);
}

void QEditMacroPage_Iner::noteRecordedInput(int input, bool press)
{
    if (press)
        mRecordedHeld.insert(input);
    else
        mRecordedHeld.remove(input);
}

void QEditMacroPage_Iner::addKeyStep(bool press, uint keycode, uint delay, bool recorded)
{
    auto *step = new QKeyValueItem(this);
    appendStep(step);
    step->setValues(vkDisplayName(int(keycode)), press, int(keycode),
                    int(qMin<uint>(delay, MacroStepRecord::MaxDelay)));
    step->show();
    if (recorded)
        noteRecordedInput(stepInput(step), press);
    if (height() - step->y() < 330)
        growCanvas(200);
    if (recorded)
        emit setdatatendency(true);
}

void QEditMacroPage_Iner::addMouseStep(uint message, uint sideChain, uint delay, bool recorded)
{
    bool press = false;
    const int index = mouseButtonIndex(message, sideChain, &press);
    // A button the step records can't store would only make a broken record.
    if (index < 0)
        return;
    auto *step = new QMouseKeyItem(this);
    appendStep(step);
    step->setValues(QString(), press, index, int(qMin<uint>(delay, MacroStepRecord::MaxDelay)));
    step->show();
    if (recorded)
        noteRecordedInput(stepInput(step), press);
    if (height() - step->y() < 330)
        growCanvas(100);
    if (recorded)
        emit setdatatendency(true);
}

void QEditMacroPage_Iner::on_ActivatestudionTime(bool opn)
{
    mStandardDelayOn = opn;
}

void QEditMacroPage_Iner::on_ResetStudionTimeValue(short time)
{
    mStandardDelay = time;
}

// ---- placement ----

void QEditMacroPage_Iner::appendStep(QEditMacroItemBase *step)
{
    if (mSteps.isEmpty()) {
        step->move(40, 20);
    } else {
        const QEditMacroItemBase *last = mSteps.last();
        if (last->x() + last->width() + step->width() + 60 < width())
            step->move(last->x() + last->width() + 30, last->y());
        else
            step->move(40, last->y() + last->height() + 20);
    }
    mSteps.append(step);
    connect(step, SIGNAL(Rightchec(QEditMacroItemBase*)), this, SLOT(on_MacroRight(QEditMacroItemBase*)));
}

void QEditMacroPage_Iner::growCanvas(int n)
{
    resize(width(), height() + n);
    // Scrolls the view so that the last step lies n pixels below its top.
    if (!mSteps.isEmpty())
        emit setYPos(qMax(0, mSteps.last()->y() - n));
}

void QEditMacroPage_Iner::layoutSteps()
{
    if (mSteps.size() == 1)
        return;
    for (int i = 0; i < mSteps.size(); ++i) {
        QEditMacroItemBase *step = mSteps.at(i);
        if (i == 0) {
            step->move(40, 20);
            continue;
        }
        const QEditMacroItemBase *prev = mSteps.at(i - 1);
        if (width() < prev->x() + prev->width() + step->width() + 60)
            step->move(40, prev->y() + prev->height() + 20);
        else
            step->move(prev->x() + prev->width() + 30, prev->y());
    }
}

// ---- records ----

QVector<uchar> QEditMacroPage_Iner::serializeMacroSteps() const
{
    QVector<uchar> out;
    for (const QEditMacroItemBase *step : mSteps) {
        const int delay = int(qMin<uint>(step->delayValue(), MacroStepRecord::MaxDelay));
        switch (step->ClassTyp()) {
        case 1:
            out += encodeMouseStep(step->isPress(), static_cast<const QMouseKeyItem *>(step)->buttonIndex(), delay);
            break;
        case 2:
            out += encodeKeyStep(step->isPress(), int(step->codeValue()), delay);
            break;
        default:
            // Delay blocks add nothing: the delay travels in the step's own record.
            break;
        }
    }
    return out;
}

bool QEditMacroPage_Iner::loadMacroSteps(const QVector<uchar> &steps)
{
    mInsertIndicator->hide();
    resetRepeatFilter();
    const int count = steps.size() / MacroStepRecord::Size;
    if (count == 0)
        return true;
    mSelectAll = true;
    removeSteps();
    mSelectAll = false;

    QPointer<QEditMacroPage_Iner> self(this);
    mLoading = true;
    mLimitShown = false;
    for (int i = 0; i < count; ++i) {
        if (mSteps.size() >= kMaxSteps) {
            // The keys and buttons let go in the records left out.
            QSet<int> split;
            for (int j = i; j < count; ++j) {
                const MacroStepRecord left = decodeMacroStep(steps.mid(j * MacroStepRecord::Size, MacroStepRecord::Size));
                if (left.kind == MacroStepRecord::KeyStep && !left.press)
                    split.insert(0x20000 | int(left.keyCode));
                else if (left.kind == MacroStepRecord::MouseStep && !left.press)
                    split.insert(0x10000 | mouseButtonIndex(left.message, left.sideChain));
            }
            stepLimitReached(split);
            // The message waited with events: the canvas may be gone.
            if (!self)
                return false;
            break;
        }
        parseMacroStep(steps.mid(i * MacroStepRecord::Size, MacroStepRecord::Size));
    }
    mLoading = false;

    if (!mSteps.isEmpty()) {
        const int m = qMax(mSteps.last()->y(), 200);
        const int h = m + int(m * 0.2);
        resize(width(), h);
        emit setYMaxPos(h);
        emit setYPos(m);
    }
    return true;
}

void QEditMacroPage_Iner::parseMacroStep(const QVector<uchar> &record)
{
    const MacroStepRecord step = decodeMacroStep(record);
    switch (step.kind) {
    case MacroStepRecord::KeyStep:
        on_Load_KeyCodeValue(step.press, step.keyCode, step.delay);
        break;
    case MacroStepRecord::MouseStep:
        on_Load_MouseValue(step.message, step.sideChain, step.delay);
        break;
    case MacroStepRecord::Skipped:
        break;
    }
}

// ---- edit-time mode ----

bool QEditMacroPage_Iner::setEditTimeMode(bool on)
{
    if (mSteps.size() >= 2) {
        const QList<QEditMacroItemBase *> copy = mSteps;
        for (QEditMacroItemBase *step : copy) {
            const int type = step->ClassTyp();
            if (on) {
                if (type != 1 && type != 2 && type != 7)
                    continue;
                const int index = mSteps.indexOf(step);
                // Already has its block (the mode switched on twice).
                if (index > 0 && mSteps.at(index - 1)->ClassTyp() == 3
                    && static_cast<QSleepItem *>(mSteps.at(index - 1))->linkedItem() == step)
                    continue;
                auto *block = new QSleepItem(this);
                mSteps.insert(index, block);
                block->setLinkedItem(step);
                block->setValues(QString(), 0, 0, int(qMax<uint>(step->delayValue(), 10)));
                block->show();
            } else if (type == 3 || type == 4) {
                mSteps.removeOne(step);
                discardStep(step);
            }
        }
        layoutSteps();
    }
    if (!mSteps.isEmpty())
        resize(width(), mSteps.last()->y() + pageHeight() / 3);
    emit setYPos(0);
    return true;
}

// ---- selection and removal ----

void QEditMacroPage_Iner::setCurrentItem(QEditMacroItemBase *item)
{
    if (mCurrent && mCurrent != item)
        mCurrent->SetCheck(false);
    mCurrent = item;
}

void QEditMacroPage_Iner::noteStepChanged(int type)
{
    if (type != 3 && type != 4)
        emit setdatatendency(true);
}

void QEditMacroPage_Iner::noteDelayEdited()
{
    emit setdatatendency(true);
}

void QEditMacroPage_Iner::discardStep(QEditMacroItemBase *step)
{
    if (mCurrent == step)
        mCurrent = nullptr;
    // A step removed while it is dragged (Delete, or a right press, with the button still held)
    // hears no release: its drag ends here, or its picture would stay on the canvas as a step the
    // macro no longer holds, and follow the pointer in the next drag in place of the step dragged.
    if (step == mDragSource)
        cancelDrag();
    step->hide();
    // Deleted once control is back in the event loop: the step may be inside its own handler.
    step->close();
}

void QEditMacroPage_Iner::removeSteps()
{
    if (mSelectAll) {
        mSelectAll = false;
        if (mSteps.isEmpty())
            return;
        const QList<QEditMacroItemBase *> all = mSteps;
        mSteps.clear();
        for (QEditMacroItemBase *step : all)
            discardStep(step);
        mCurrent = nullptr;
        resize(width(), viewportHeight());
        emit setYPos(0);
        emit setdatatendency(true);
        return;
    }
    if (!mCurrent) {
        emit setdatatendency(true);
        return;
    }
    QEditMacroItemBase *step = mCurrent;
    mSteps.removeOne(step);
    if (step->ClassTyp() == 3) {
        static_cast<QSleepItem *>(step)->resetLinkedDelay();
    } else {
        // A step's delay block goes with it.
        for (QEditMacroItemBase *other : qAsConst(mSteps)) {
            if (other->ClassTyp() == 3 && static_cast<QSleepItem *>(other)->linkedItem() == step) {
                mSteps.removeOne(other);
                discardStep(other);
                break;
            }
        }
    }
    discardStep(step);
    mCurrent = nullptr;
    // The last step gone is a change too: unmarked, leaving the editor would keep it in the file.
    if (!mSteps.isEmpty())
        layoutSteps();
    emit setdatatendency(true);
}

void QEditMacroPage_Iner::on_MacroRight(QEditMacroItemBase *but)
{
    const bool selectAll = mSelectAll;
    mSelectAll = false;
    mCurrent = but;
    removeSteps();
    mSelectAll = selectAll;
}

void QEditMacroPage_Iner::on_ClearitemsAll()
{
    mSelectAll = true;
    removeSteps();
    emit setdatatendency(true);
}

void QEditMacroPage_Iner::clearSteps()
{
    mSelectAll = false;
    resetRepeatFilter();
    if (mSteps.isEmpty())
        return;
    const QList<QEditMacroItemBase *> all = mSteps;
    mSteps.clear();
    for (QEditMacroItemBase *step : all)
        discardStep(step);
    resize(width(), viewportHeight());
    emit setYPos(0);
    mCurrent = nullptr;
}

// ---- drag and drop ----

QVector<QRect> QEditMacroPage_Iner::stepRects() const
{
    QVector<QRect> rects;
    rects.reserve(mSteps.size());
    for (const QEditMacroItemBase *step : mSteps)
        rects.append(step->geometry());
    return rects;
}

QRect QEditMacroPage_Iner::shownRect() const
{
    // Inside the scroll area what the viewport shows is seen, the canvas and any room beside it.
    const QWidget *view = parentWidget();
    if (!view)
        return rect();
    return QRect(mapFrom(view, QPoint(0, 0)), view->size());
}

QPoint QEditMacroPage_Iner::dropPoint(const QPoint &point) const
{
    // Let go outside the steps in view (over the buttons under the list, or above it), the
    // pointer still lies over steps scrolled out of sight: the step would land among them,
    // unseen, where the user never meant to put it. Such a point is no place to drop.
    return shownRect().contains(point) ? point : QPoint(-1000000, -1000000);
}

void QEditMacroPage_Iner::startDropSearch(const QPoint &point)
{
    if (mItemThread->isRunning()) {
        mPendingDragPoint = point;
        mDragPointPending = true;
        return;
    }
    mItemThread->setDragPoint(stepRects(), point);
    mItemThread->start(QThread::InheritPriority);
}

void QEditMacroPage_Iner::PluginPressEvent(QWidget *plugin)
{
    if (editTimeLocked())
        return;
    mInsertIndicator->hide();
    auto *step = qobject_cast<QEditMacroItemBase *>(plugin);
    if (mDragCopy || !step || step->ClassTyp() == 4)
        return;
    QEditMacroItemBase *copy = step->clone();
    if (!copy)
        return;
    mDropIndex = -1;
    mDragPointPending = false;
    mDragCopy = copy;
    mDragSource = step;
    copy->setParent(this);
    copy->move(mapFromGlobal(QCursor::pos()) + QPoint(3, 3));
    copy->show();
    emit setdatatendency(true);
}

void QEditMacroPage_Iner::PluginMoveEvent(QMouseEvent *event)
{
    if (editTimeLocked() || !mDragCopy)
        return;
    const QPoint point = mapFromGlobal(event->globalPos());
    mDragCopy->move(point + QPoint(3, 3));
    mDragCopy->raise();
    startDropSearch(dropPoint(point));
}

void QEditMacroPage_Iner::PluginRepressEvent(QMouseEvent *event)
{
    if (editTimeLocked())
        return;
    if (!mDragCopy) {
        mInsertIndicator->hide();
        return;
    }
    cancelDrag();
    // Where the pointer is let go, found here rather than from the search thread, whose last
    // report may still be on its way.
    mDropIndex = ItemThread::locate(stepRects(), dropPoint(mapFromGlobal(event->globalPos()))).index;
    if (mDropIndex >= 0)
        moveCurrentItem(mDropIndex);
    mDropIndex = -1;
}

// Ends a drag without moving anything: the picture and the mark go. A release calls it before it
// drops the step; a hide, whose drag will get no release here, calls it alone.
void QEditMacroPage_Iner::cancelDrag()
{
    mInsertIndicator->hide();
    mDragPointPending = false;
    mDropIndex = -1;
    mDragSource = nullptr;
    if (!mDragCopy)
        return;
    mDragCopy->hide();
    mDragCopy->deleteLater();
    mDragCopy = nullptr;
}

void QEditMacroPage_Iner::on_DispInsetRect(QPoint pos)
{
    // A report that comes after the drop changes nothing.
    if (!mDragCopy)
        return;
    mInsertIndicator->move(pos);
    if (mInsertIndicator->isHidden())
        mInsertIndicator->show();
    mInsertIndicator->raise();
}

void QEditMacroPage_Iner::on_HideRect()
{
    if (mInsertIndicator->isVisible())
        mInsertIndicator->hide();
}

void QEditMacroPage_Iner::on_InsetIndex(int index)
{
    if (!mDragCopy)
        return;
    mDropIndex = index;
}

void QEditMacroPage_Iner::moveCurrentItem(int index)
{
    const int from = mCurrent ? mSteps.indexOf(mCurrent) : -1;
    // Dropped before itself or before its successor, it stays where it is.
    if (from < 0 || index == from || index == from + 1 || index < 0 || index > mSteps.size()) {
        layoutSteps();
        mInsertIndicator->hide();
        return;
    }
    QEditMacroItemBase *step = mCurrent;
    QEditMacroItemBase *before = index < mSteps.size() ? mSteps.at(index) : nullptr;
    mSteps.removeAt(from);
    if (before)
        mSteps.insert(mSteps.indexOf(before), step);
    else
        mSteps.append(step);
    step->SetCheck(false);
    step->repaint();
    mCurrent = nullptr;
    layoutSteps();
    emit setdatatendency(true);
}

// ---- events ----

void QEditMacroPage_Iner::keyPressEvent(QKeyEvent *event)
{
    if (editTimeLocked()) {
        QWidget::keyPressEvent(event);
        return;
    }
    if (event->modifiers() == Qt::ControlModifier && event->key() == Qt::Key_A) {
        mSelectAll = !mSelectAll;
        if (mSteps.size() >= 2) {
            for (QEditMacroItemBase *step : qAsConst(mSteps))
                step->SetCheck(mSelectAll);
            if (mCurrent)
                mCurrent->SetCheck(true);
        }
        return;
    }
    if (event->key() == Qt::Key_Delete) {
        removeSteps();
        emit setdatatendency(true);
        return;
    }
    QWidget::keyPressEvent(event);
}

void QEditMacroPage_Iner::keyReleaseEvent(QKeyEvent *event)
{
    if (mInsertIndicator->isVisible())
        mInsertIndicator->hide();
    QWidget::keyReleaseEvent(event);
}

void QEditMacroPage_Iner::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    if (mSteps.size() <= 10)
        return;
    layoutSteps();
    resize(width(), mSteps.last()->y() + pageHeight() / 3);
    emit setYPos(0);
}

void QEditMacroPage_Iner::wheelEvent(QWheelEvent *event)
{
    event->accept();
    if (event->angleDelta().y() > 0 && y() > 2)
        emit setYPos(0);
}

void QEditMacroPage_Iner::hideEvent(QHideEvent *event)
{
    // Hidden in the middle of a drag (the device left, the window went to the tray), the dragged
    // step gets no release: the drag would stay on the canvas for the next macro.
    cancelDrag();
    // A hidden editor records nothing; its steps stay until the page is reset.
    if (mRecording) {
        stopRecording();
        if (QEditPage *editPage = page())
            editPage->recordingEnded();
    }
    QWidget::hideEvent(event);
}
