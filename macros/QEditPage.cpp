#include "QEditPage.h"
#include "ui_QEditPage.h"

#include "MacroStepRecord.h"
#include "QEditMacroPage_Iner.h"
#include "QSleepItem.h"
#include "base/QXM_Process.h"
#include "device/files/ProductFileNames.h"
#include "device/files/QJsonConfing.h"
#include "frame/AppFont.h"
#include "frame/MainWidget.h"
#include "pages/QLStyleKeybordTabWidget.h"

#include <QButtonGroup>
#include <QCursor>
#include <QIntValidator>
#include <QKeyEvent>
#include <QPointer>
#include <QScrollBar>

namespace {

QPointer<QEditPage> g_editPage;
bool g_editTimeMode = false;

const QString kStartCaption = QStringLiteral("开始录制");
const QString kStopCaption = QStringLiteral("停止录制");

} // namespace

QEditPage *editPageInstance()
{
    // The window builds its macro editor when something first asks for it.
    if (!g_editPage) {
        if (MainWidget *main = GETMAININSTANCE())
            main->mEditPage.get();
    }
    return g_editPage.data();
}

bool QEditPage::editTimeMode()
{
    return g_editTimeMode;
}

QEditPage::QEditPage(QWidget *parent)
    : QWidget(parent)
    , ui(new Ui::QEditPage)
{
    ui->setupUi(this);

    mCanvas = new QEditMacroPage_Iner;
    mCanvas->setObjectName(QStringLiteral("EditValueWidget"));
    ui->scrollArea->setWidget(mCanvas);
    mCanvas->setGeometry(0, 0, 1161, 524);
    // The steps stand on the main window's dark backdrop.
    ui->scrollArea->viewport()->setAutoFillBackground(false);
    mCanvas->setAutoFillBackground(false);

    connect(mCanvas, SIGNAL(setdatatendency(bool)), this, SLOT(on_setdatatendency(bool)));
    connect(mCanvas, SIGNAL(setYPos(int)), this, SLOT(on_setScrollBarValue(int)));
    connect(mCanvas, SIGNAL(setYMaxPos(int)), this, SLOT(on_setScrollBarMaxValue(int)));
    connect(ui->ExitButton, SIGNAL(clicked()), this, SLOT(on_ExitButton()));
    connect(ui->ButSeven, SIGNAL(clicked()), this, SLOT(on_ExitButton()));
    connect(this, SIGNAL(ClearitemsAll()), mCanvas, SLOT(on_ClearitemsAll()));

    ui->ButTool->installEventFilter(this);
    ui->EditStudionTime->installEventFilter(this);
    ui->scrollArea->verticalScrollBar()->setMinimumHeight(0);
    ui->scrollArea->verticalScrollBar()->setPageStep(5);

    mRunGroup = new QButtonGroup(this);
    mRunGroup->addButton(ui->RunNumBut, 0);
    mRunGroup->addButton(ui->Run_KeyRelese, 1);
    mRunGroup->addButton(ui->RunKeyDown, 2);
    connect(mRunGroup, SIGNAL(buttonClicked(QAbstractButton*)), this, SLOT(on_RunButtonCliced(QAbstractButton*)));

    ui->RunModelNumbel->setValidator(new QIntValidator(1, 99, ui->RunModelNumbel));
    ui->EditStudionTime->setValidator(new QIntValidator(10, 999, ui->EditStudionTime));

    setAppFont(ui->ButEditTime, 13);
    setAppFont(ui->ButSeSet, 18);
    setAppFont(ui->ButSeven, 18);
    setAppFont(ui->ButTool, 18);
    setAppFont(ui->PeojectNeme, 25);
    setAppFont(ui->RunModelNumbel, 10);
    for (QWidget *w : { static_cast<QWidget *>(ui->label), static_cast<QWidget *>(ui->label_2),
                        static_cast<QWidget *>(ui->label_3), static_cast<QWidget *>(ui->label_4),
                        static_cast<QWidget *>(ui->EditStudionTime), static_cast<QWidget *>(ui->label_Ms),
                        static_cast<QWidget *>(ui->ButCheckSleep) })
        setAppFont(w, 12);

    if (MainWidget *main = GETMAININSTANCE())
        connect(main, &MainWidget::LangualChange, this, &QEditPage::on_RefreshLangual);

    // Registered last: the main window waits for this to know the page is complete.
    g_editPage = this;
}

QEditPage::~QEditPage()
{
    g_editTimeMode = false;
    delete ui;
}

QString QEditPage::text(int id) const
{
    return languageTableInstance()->codeById(id);
}

void QEditPage::on_RefreshLangual()
{
    ui->ButEditTime->setText(text(ui->ButEditTime->isChecked() ? 294 : 106));
    for (QEditMacroItemBase *step : mCanvas->stepItems()) {
        if (auto *block = qobject_cast<QSleepItem *>(step))
            block->retranslate();
    }
}

// ---- what the main window and the canvas call ----

void QEditPage::setMacroName(const QString &name)
{
    // A page left without its exit button (its device went away) still holds the last macro.
    resetPage();
    showRecordButtonUp();
    ui->PeojectNeme->setText(name);
}

bool QEditPage::loadMacro(const QVector<uchar> &macro, int runWay, int runCount)
{
    if (macro.isEmpty()) {
        emit EditSeveAction(QString());
        return false;
    }
    QString name;
    QVector<uchar> records;
    // A buffer shorter than its own name comes from a damaged file.
    if (!splitMacroBuffer(macro, &name, &records))
        return false;
    if (name != ui->PeojectNeme->text())
        return false;
    mCanvas->loadMacroSteps(records);
    ui->ButSeven->setEnabled(false);
    if (runWay != RunWayCount && runWay != RunWayUntilOtherKey && runWay != RunWayWhileHeld) {
        // A mode the page has no button for (a file written elsewhere, or without one) is what the
        // keyboard is sent: no button shows as checked, rather than the one the last macro opened
        // here had, and saving keeps the file's mode until the user picks one.
        mRunGroup->setExclusive(false);
        for (QAbstractButton *button : mRunGroup->buttons())
            button->setChecked(false);
        mRunGroup->setExclusive(true);
        mRunWay = runWay;
        return true;
    }
    setRunWay(runWay, runCount);
    return true;
}

void QEditPage::setRunWay(int way, int count)
{
    switch (way) {
    case RunWayCount:
        ui->RunNumBut->setChecked(true);
        ui->RunModelNumbel->setText(QString::number(qBound(1, count, 99)));
        break;
    case RunWayUntilOtherKey:
        ui->RunKeyDown->setChecked(true);
        break;
    case RunWayWhileHeld:
        ui->Run_KeyRelese->setChecked(true);
        break;
    default:
        return;
    }
    mRunWay = way;
}

bool QEditPage::pointerOnRecordButton() const
{
    QWidget *button = ui->ButTool;
    return button->isVisible() && button->rect().contains(button->mapFromGlobal(QCursor::pos()));
}

bool QEditPage::isEditTimeChecked() const
{
    return ui->ButEditTime->isChecked();
}

void QEditPage::recordLimitReached()
{
    recordingEnded();
    ui->ButEditTime->setEnabled(true);
    ui->ButTool->repaint();
}

void QEditPage::recordingEnded()
{
    showRecordButtonUp();
}

void QEditPage::showRecordButtonUp()
{
    const QSignalBlocker quiet(ui->ButTool);
    ui->ButTool->setChecked(false);
    ui->ButTool->setText(kStartCaption);
}

// ---- the page's own controls ----

void QEditPage::on_ButTool_clicked(bool chicke)
{
    if (!chicke) {
        mCanvas->stopRecording();
        ui->ButTool->setText(kStartCaption);
        return;
    }
    ui->ButEditTime->setChecked(false);
    g_editTimeMode = false;
    mCanvas->setEditTimeMode(false);
    ui->ButEditTime->setText(text(106));
    if (!mCanvas->startRecording()) {
        // No X display, no recording service, or the input held by another program.
        mCanvas->stopRecording();
        showRecordButtonUp();
        if (MainWidget *main = GETMAININSTANCE())
            main->showPopMessage(text(121), text(297));
        return;
    }
    ui->ButTool->setText(kStopCaption);
}

void QEditPage::on_ButEditTime_clicked(bool checked)
{
    g_editTimeMode = checked;
    mCanvas->setEditTimeMode(checked);
    ui->ButEditTime->setText(text(checked ? 294 : 106));
}

void QEditPage::on_ButCheckSleep_clicked(bool checked)
{
    ui->EditStudionTime->setVisible(checked);
    ui->label_Ms->setVisible(checked);
    mCanvas->on_ActivatestudionTime(checked);
    if (checked)
        mCanvas->on_ResetStudionTimeValue(short(ui->EditStudionTime->text().toUInt()));
}

void QEditPage::on_RunButtonCliced(QAbstractButton *button)
{
    if (button == ui->RunNumBut) {
        mRunWay = RunWayCount;
        ui->RunModelNumbel->setText(QStringLiteral("1"));
    } else if (button == ui->RunKeyDown) {
        mRunWay = RunWayUntilOtherKey;
    } else if (button == ui->Run_KeyRelese) {
        mRunWay = RunWayWhileHeld;
    }
    setChanged(true);
}

void QEditPage::on_RunModelNumbel_textChanged(QString)
{
    setChanged(true);
}

void QEditPage::setChanged(bool changed)
{
    mModified = changed;
    ui->ButSeSet->setEnabled(true);
    ui->ButSeven->setEnabled(true);
}

void QEditPage::on_setdatatendency(bool tendency)
{
    setChanged(tendency);
}

void QEditPage::on_setScrollBarValue(int value)
{
    ui->scrollArea->verticalScrollBar()->setValue(value);
}

void QEditPage::on_setScrollBarMaxValue(int Maxvalue)
{
    ui->scrollArea->verticalScrollBar()->setMaximum(qMax(Maxvalue, height()));
}

bool QEditPage::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == ui->ButTool) {
        if (event->type() == QEvent::Enter)
            mRecordButtonHover = true;
        else if (event->type() == QEvent::Leave)
            mRecordButtonHover = false;
    } else if (watched == ui->EditStudionTime && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            uint value = ui->EditStudionTime->text().toUInt();
            if (value < 10) {
                value = 10;
                ui->EditStudionTime->setText(QStringLiteral("10"));
            } else if (value > 999) {
                value = 999;
                ui->EditStudionTime->setText(QStringLiteral("999"));
            }
            mCanvas->on_ResetStudionTimeValue(short(value));
        }
    }
    return QWidget::eventFilter(watched, event);
}

void QEditPage::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    mCanvas->resize(ui->scrollArea->width() - 15, ui->scrollArea->height());
}

// ---- reset, save, leave ----

void QEditPage::on_ButSeSet_clicked()
{
    MainWidget *main = GETMAININSTANCE();
    if (ui->ButEditTime->isChecked()) {
        if (main)
            main->showMessageBox(QColor(0, 169, 224), text(118), true);
        return;
    }
    if (!main)
        return;
    main->setTitleEnabled(false);
    QPointer<QEditPage> self(this);
    const bool clear = main->showMessageBox(QColor(0, 169, 224), text(334), false);
    // The question waited with events: the page or the window may have gone meanwhile.
    main = GETMAININSTANCE();
    if (!self) {
        if (main)
            main->setTitleEnabled(true);
        return;
    }
    if (clear) {
        emit ClearitemsAll();
        if (saveMacro()) {
            mResetSaved = true;
            ui->ButSeven->setEnabled(false);
        } else if (main) {
            main->showPopMessage(text(295), text(297));
        }
    }
    if (main)
        main->setTitleEnabled(true);
}

bool QEditPage::saveMacro()
{
    const QString name = ui->PeojectNeme->text();
    if (!ProductFileNames::isValidName(name))
        return false;
    const MacroBuffer buffer = makeMacroBuffer(name, mCanvas->serializeMacroSteps());
    if (buffer.isEmpty())
        return false;
    // An empty or zero count would make the keyboard run the macro no time at all.
    const int count = qBound(1, ui->RunModelNumbel->text().toInt(), 99);
    if (!QJsonConfing().writeMacroFile(name, QJsonConfing::encodeMdfData(buffer), mRunWay, count))
        return false;
    mModified = false;
    return true;
}

void QEditPage::on_ExitButton()
{
    QObject *from = sender();
    if (from != ui->ExitButton && from != ui->ButSeven)
        return;
    QPointer<QEditPage> self(this);
    const QString name = ui->PeojectNeme->text();
    // A macro emptied by the reset is already saved, so nothing is left to save on the way out,
    // but the keyboard must still hear of it.
    bool announce = mResetSaved;
    mResetSaved = false;
    takeTypedDelay();
    if (mModified) {
        const bool saved = saveMacro();
        MainWidget *main = GETMAININSTANCE();
        if (saved) {
            if (main)
                main->showPopMessage(text(295), name + QStringLiteral(".bin ") + text(296));
            emit EditSeveAction(name);
        } else if (main) {
            main->showPopMessage(text(295), text(297));
        }
        // Also a macro whose file is new: a key may still hold its name (its old file was deleted
        // from the list), and the keyboard would go on running the old steps. The keyboard page
        // asks only where one of its keys holds the macro.
        if (saved)
            announce = true;
    }
    // The keyboard page asks whether to send the changed macro: it waits with events.
    if (announce) {
        emit MacroFileChangge(name);
        if (!self)
            return;
    }
    resetPage();
    if (QLStyleKeybordTabWidget *keyboard = keyboardPageInstance()) {
        if (keyboard->metaObject()->indexOfMethod("refreshMacroList()") >= 0)
            QMetaObject::invokeMethod(keyboard, "refreshMacroList");
    }
    emit quitPage();
}

void QEditPage::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    // Hidden as a page, not with its window: the hub went to another page without the exit button,
    // as it does when the keyboard or mouse the macro was opened from leaves or falls asleep. The
    // macro belongs to the product, not to the device, so what was recorded is not thrown away.
    if (isHidden())
        keepMacroOnForcedLeave();
}

void QEditPage::keepMacroOnForcedLeave()
{
    mCanvas->stopRecording();
    showRecordButtonUp();
    takeTypedDelay();
    if (mModified) {
        const QString name = ui->PeojectNeme->text();
        const bool saved = saveMacro();
        if (MainWidget *main = GETMAININSTANCE()) {
            if (saved)
                main->showPopMessage(text(295), name + QStringLiteral(".bin ") + text(296));
            else
                main->showPopMessage(text(295), text(297));
        }
        if (saved)
            emit EditSeveAction(name);
    }
    // The steps stay on the page until the next macro is opened: a question the page is waiting
    // on (the reset's) still acts on this macro.
}

// A delay typed into a block reaches its step when its field is left. The exit and Save buttons
// take no focus, and the hub may leave the page by itself, so without this a delay the block
// already shows would be dropped on the way out and the devices would keep the old one.
void QEditPage::takeTypedDelay()
{
    for (QEditMacroItemBase *step : mCanvas->stepItems()) {
        if (auto *block = qobject_cast<QSleepItem *>(step))
            block->takeTypedDelay();
    }
}

void QEditPage::resetPage()
{
    if (ui->ButEditTime->isChecked()) {
        g_editTimeMode = false;
        mCanvas->setEditTimeMode(false);
        ui->ButEditTime->setText(text(106));
        ui->ButEditTime->setChecked(false);
    }
    mModified = false;
    mResetSaved = false;
    mCanvas->clearSteps();
    ui->PeojectNeme->setText(QStringLiteral("Object"));
    ui->ButSeven->setEnabled(false);
    mCanvas->stopRecording();
    QScrollBar *bar = ui->scrollArea->verticalScrollBar();
    bar->setValue(0);
    bar->setMaximum(height());
}
