/*
 * Shows a frameless dialog over the main window where the user types a new macro name and picks
 * one of three run modes, then hands the result back from a modal run. execGetMacro starts exec().
 * Enter goes through tryAccept, which checks the name, emits GenerFile and leaves. Esc from the
 * global key hook empties the field and leaves. leave() hides the dialog, which ends exec(), but
 * during showEvent's 200 ms wait it only sets mLeaveWhenShown, and showEvent hides the dialog
 * afterwards. mAccepted is reset at each run and tells execGetMacro whether the name was taken.
 */
#include "QGenerateFile.h"
#include "ui_QGenerateFile.h"

#include "MacroNameCheck.h"
#include "QKeyHook.h"
#include "base/CommonHelpers.h"
#include "base/QXM_Process.h"
#include "frame/AppFont.h"
#include "frame/MainWidget.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPointer>
#include <QTimer>

namespace {

const char kUnderlineOff[] = "QLineEdit{border:none;color:#999999;background-color:#00000000;"
                             "border-bottom:2px solid rgba(111, 112, 113,0);}}";
const char kUnderlineOn[] = "QLineEdit{border:none;color:#999999;background-color:#00000000;"
                            "border-bottom:2px solid rgb(111, 112, 113);}";

} // namespace

QGenerateFile::QGenerateFile(QWidget *parent)
    : QDialog(parent)
    , ui(new Ui::QGenerateFile)
{
    ui->setupUi(this);
    // The dialog filters its own events, so Enter and mouse presses that reach it pass through
    // eventFilter first.
    installEventFilter(this);
    setWindowFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowMinimizeButtonHint);
    setAttribute(Qt::WA_TranslucentBackground);

    // Drives the blinking underline of the empty name field: each 600 ms timeout flips it on or
    // off.
    mBlinkTimer = new QTimer(this);
    mBlinkTimer->setInterval(600);
    connect(ui->ButRunOne, SIGNAL(clicked()), this, SLOT(on_butcliked()));
    connect(ui->But_Othr, SIGNAL(clicked()), this, SLOT(on_butcliked()));
    connect(ui->ButRePress, SIGNAL(clicked()), this, SLOT(on_butcliked()));
    connect(mBlinkTimer, SIGNAL(timeout()), this, SLOT(on_timeout()));

    // Listening only: the keys still reach the windows, and nothing is taken from them.
    QKeyHook *hook = QKeyHook::instance();
    // Set before install so the hook starts without swallowing; the destructor puts back
    // swallowing, the hook's default.
    hook->setSwallow(false);
    hook->install();
    connect(hook, SIGNAL(HookKeyCodeValue(bool,uint,uint)), this, SLOT(on_HookKeyCodeValue(bool,uint,uint)));

    setAppFont(ui->label_2, 25);
    setAppFont(ui->label_4, 12);
    setAppFont(ui->label_5, 12);
    setAppFont(ui->label_6, 12);
    setAppFont(ui->label_7, 20);
}

QGenerateFile::~QGenerateFile()
{
    QKeyHook *hook = QKeyHook::instance();
    hook->setSwallow(true);
    hook->uninstall();
    delete ui;
}

bool QGenerateFile::execGetMacro(QString *name, int *runWay)
{
    // Cleared at each run, so an accept left over from an earlier run is not counted again.
    mAccepted = false;
    exec();
    const QString typed = ui->lineEdit->text();
    // Mode 1 is the fallback, also when no mode button is checked.
    if (runWay)
        *runWay = 1;
    if (!mAccepted || typed.isEmpty()) {
        if (name)
            name->clear();
        return false;
    }
    if (name)
        *name = typed;
    if (runWay) {
        if (ui->ButRunOne->isChecked())
            *runWay = 1;
        else if (ui->But_Othr->isChecked())
            *runWay = 2;
        else if (ui->ButRePress->isChecked())
            *runWay = 4;
    }
    return true;
}

void QGenerateFile::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (MainWidget *main = GETMAININSTANCE())
        setGeometry(placeFor(main->geometry(), main->screenArea()));
    ui->lineEdit->setPlaceholderText(textById(303));
    mBlinkTimer->start();

    // While set, leave() only records the request in mLeaveWhenShown instead of hiding.
    mShowing = true;
    QPointer<QGenerateFile> self(this);
    waitWithEvents(200);
    // Returns early if the dialog was destroyed during the wait, so no member of a deleted object
    // is touched.
    if (!self)
        return;
    mShowing = false;
    if (mLeaveWhenShown) {
        // Left while it was being shown: the run has not started yet, so end it once it has.
        mLeaveWhenShown = false;
        QTimer::singleShot(0, this, [this] { hide(); });
        return;
    }
    // The press at the field's corner is sent to the dialog itself, so it goes through
    // eventFilter, which clears the field's focus and restarts the blink; focus is then given back
    // to the field.
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(ui->lineEdit->mapTo(this, QPoint(1, 1))),
                      Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(this, &press);
    ui->lineEdit->setFocus();
}

QRect QGenerateFile::placeFor(const QRect &window, const QRect &area)
{
    // It covers the window; only on a screen too small for the window (or with the window dragged
    // past an edge) is it kept on the screen, or its name field and buttons lie where no one can
    // reach them.
    return MainWidget::keptInside(window, area);
}

bool QGenerateFile::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == this) {
        if (event->type() == QEvent::MouseButtonPress) {
            // A click anywhere on the dialog takes the focus from the field and restarts the
            // blink; returning false lets the press go on to the dialog.
            ui->lineEdit->clearFocus();
            mBlinkTimer->start();
            return false;
        }
        if (event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent *>(event)->key();
            if (key == Qt::Key_Return || key == Qt::Key_Enter) {
                // Returning true keeps the Enter from QDialog's own handling, so only tryAccept
                // decides whether the dialog closes.
                tryAccept();
                return true;
            }
        }
    }
    return QDialog::eventFilter(watched, event);
}

void QGenerateFile::tryAccept()
{
    const QString name = ui->lineEdit->text();
    // A nonzero result is the text id of the reason the name is refused, and the dialog stays
    // open.
    if (const int refusal = macroNameRefusal(name)) {
        QPointer<QGenerateFile> self(this);
        message(refusal);
        // The message took the keyboard with it: without it back, what the user types next to
        // correct the name reaches no window.
        if (self && isVisible()) {
            activateWindow();
            ui->lineEdit->setFocus();
        }
        return;
    }
    // An empty name passes the check but is not accepted: the dialog just leaves, and execGetMacro
    // returns false.
    if (!name.isEmpty()) {
        mAccepted = true;
        emit GenerFile(name);
    }
    leave();
}

void QGenerateFile::leave()
{
    // Hiding here would end the modal run before showEvent has finished its wait.
    if (mShowing) {
        mLeaveWhenShown = true;
        return;
    }
    hide();
}

void QGenerateFile::message(int textId)
{
    if (MainWidget *main = GETMAININSTANCE())
        main->showMessageBox(QColor(0, 169, 224), textById(textId), true);
}

void QGenerateFile::on_butcliked()
{
    auto *clicked = qobject_cast<QPushButton *>(sender());
    // Works like a radio group: the clicked button ends up checked and the other two unchecked,
    // also when the clicked one was already checked.
    for (QPushButton *button : { ui->ButRunOne, ui->But_Othr, ui->ButRePress })
        button->setChecked(button == clicked);
}

void QGenerateFile::on_lineEdit_cursorPositionChanged(int, int newPos)
{
    // Position 0 gets the empty-field look with the blinking underline. Any later position gets
    // the typed look and the text with id 107 in the label, and stops the blink.
    if (newPos <= 0) {
        ui->lineEdit->setStyleSheet(QLatin1String(MacroNameFieldEmpty));
        ui->label->setText(QStringLiteral(" "));
        mBlinkTimer->start();
    } else {
        ui->lineEdit->setStyleSheet(QLatin1String(MacroNameFieldTyped));
        ui->label->setText(textById(107));
        mBlinkTimer->stop();
    }
}

void QGenerateFile::on_timeout()
{
    // With mUnderline true, the tick applies kUnderlineOff, whose bottom border is fully
    // transparent; the next tick applies kUnderlineOn.
    const bool wasOn = mUnderline;
    mUnderline = !mUnderline;
    ui->lineEdit->setStyleSheet(QLatin1String(wasOn ? kUnderlineOff : kUnderlineOn));
}

void QGenerateFile::on_HookKeyCodeValue(bool, uint Keycode, uint)
{
    // Esc, pressed or released, wherever the focus is.
    if (Keycode != 27)
        return;
    // Emptying the field first makes execGetMacro return false even if a name was typed.
    ui->lineEdit->clear();
    leave();
}
