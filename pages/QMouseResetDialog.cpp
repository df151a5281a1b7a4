/*
 * A small popup with two buttons, kept as one instance behind a guarded pointer and made on first
 * request. Entering a button makes a 10 ms timer step its text from white down to grey 150 in
 * steps of 5; leaving steps it back up to 255. A click emits buttonstatic (1 for default; 2 only
 * in mode 2) and hides the popup. The pointer leaving the popup hides it and emits
 * MouseLeaveEvent.
 */
#include "QMouseResetDialog.h"
#include "ui_QMouseResetDialog.h"

#include "AppFont.h"
#include "base/QXM_Process.h"

#include <QEvent>
#include <QPointer>
#include <QTimer>

namespace {
QPointer<QMouseResetDialog> g_resetDialog;
constexpr int FadeIntervalMs = 10;
constexpr int FadeStep = 5;
constexpr int DimLevel = 150;
} // namespace

QMouseResetDialog *resetDialogInstance()
{
    // The constructor stores itself in g_resetDialog, so the new object is not kept here; the
    // QPointer turns null if the dialog is deleted, and the next call makes another.
    if (!g_resetDialog)
        new QMouseResetDialog(nullptr);
    return g_resetDialog.data();
}

QMouseResetDialog::QMouseResetDialog(QWidget *parent)
    : QWidget(parent)
    , ui(new Ui::QMouseResetDialog)
    , m_defaultTimer(new QTimer(this))
    , m_disabledTimer(new QTimer(this))
{
    ui->setupUi(this);
    setAttribute(Qt::WA_StyledBackground);
    ui->ButDeFault->installEventFilter(this);
    ui->ButDisabled->installEventFilter(this);
    installEventFilter(this);
    setWindowFlags(Qt::FramelessWindowHint | Qt::WindowMinimizeButtonHint);
    m_defaultTimer->setInterval(FadeIntervalMs);
    m_disabledTimer->setInterval(FadeIntervalMs);
    connect(m_defaultTimer, &QTimer::timeout, this, &QMouseResetDialog::TimerOut);
    connect(m_disabledTimer, &QTimer::timeout, this, &QMouseResetDialog::TimerOut2);
    // resetDialogInstance relies on this registration to return the new dialog.
    g_resetDialog = this;
    hide();
    setAppFont(ui->ButDisabled, 15);
    setAppFont(ui->ButDeFault, 15);
}

QMouseResetDialog::~QMouseResetDialog()
{
    delete ui;
}

QPushButton *QMouseResetDialog::disabledButton() const
{
    return ui->ButDisabled;
}

QPushButton *QMouseResetDialog::defaultButton() const
{
    return ui->ButDeFault;
}

void QMouseResetDialog::setMode(uchar mode)
{
    if (mode == 2) {
        QXM_Process *texts = languageTableInstance();
        ui->ButDisabled->setText(texts->codeById(250));
        ui->ButDeFault->setText(texts->codeById(259));
    }
    m_mode = mode;
}

void QMouseResetDialog::on_ButDeFault_clicked()
{
    emit buttonstatic(1);
    hide();
}

void QMouseResetDialog::on_ButDisabled_clicked()
{
    // In any other mode this button only hides the popup.
    if (m_mode == 2)
        emit buttonstatic(2);
    hide();
}

void QMouseResetDialog::fadeTick(QTimer *timer, bool &dimming, int &level, QPushButton *button)
{
    if (dimming) {
        // A dim steps 255, 250, …, 150 (21 ticks, about 210 ms), and the next tick stops the
        // timer.
        if (level > DimLevel)
            level -= FadeStep;
        else
            timer->stop();
    } else {
        // A brighten steps 150 to 250 in 20 ticks; the tick after that sets 255 and stops.
        if (level < 250) {
            level += FadeStep;
        } else {
            timer->stop();
            level = 255;
        }
    }
    // Only a new colour restyles the button: a restyle is itself an event of the button, which
    // would start the timer again and keep it ticking.
    const QString style = QStringLiteral("color: rgb(%1, %1, %1);").arg(level);
    if (button->styleSheet() != style)
        button->setStyleSheet(style);
}

void QMouseResetDialog::TimerOut()
{
    fadeTick(m_defaultTimer, m_defaultDimming, m_defaultLevel, ui->ButDeFault);
}

void QMouseResetDialog::TimerOut2()
{
    fadeTick(m_disabledTimer, m_disabledDimming, m_disabledLevel, ui->ButDisabled);
}

bool QMouseResetDialog::eventFilter(QObject *watched, QEvent *event)
{
    // Enter and Leave reset the start level, so every fade runs its full range; any other event of
    // the button only restarts the timer, whose next tick stops it again at the limit.
    const auto fade = [event](QTimer *timer, bool &dimming, int &level) {
        if (event->type() == QEvent::Enter) {
            dimming = true;
            level = 255;
        } else if (event->type() == QEvent::Leave) {
            dimming = false;
            level = DimLevel;
        }
        timer->start();
    };
    if (watched == ui->ButDeFault) {
        fade(m_defaultTimer, m_defaultDimming, m_defaultLevel);
    } else if (watched == ui->ButDisabled) {
        fade(m_disabledTimer, m_disabledDimming, m_disabledLevel);
    } else if (watched == this && event->type() == QEvent::Leave) {
        hide();
        emit MouseLeaveEvent();
    }
    // Events are only watched, never consumed, so the buttons still get their clicks.
    return false;
}
