#include "QAnimateInputWidget.h"
#include "ui_QAnimateInputWidget.h"

#include "MacroNameCheck.h"
#include "base/QXM_Process.h"
#include "frame/MainWidget.h"

#include <QKeyEvent>
#include <QPointer>

QAnimateInputWidget *animateInputWidgetInstance()
{
    static QPointer<QAnimateInputWidget> instance;
    if (!instance)
        instance = new QAnimateInputWidget(nullptr);
    return instance.data();
}

QAnimateInputWidget::QAnimateInputWidget(QWidget *parent)
    : QDialog(parent)
    , ui(new Ui::QAnimateInputWidget)
{
    ui->setupUi(this);
    setWindowFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowMinimizeButtonHint);
    installEventFilter(this);
}

QAnimateInputWidget::~QAnimateInputWidget()
{
    delete ui;
}

void QAnimateInputWidget::showEvent(QShowEvent *event)
{
    // A run gives a name only by accepting one: a name of an earlier run never comes back.
    mName.clear();
    ui->label_2->setText(textById(270));
    ui->label_3->setText(textById(271));
    ui->lineEdit->setPlaceholderText(textById(105));
    // A name kept from a run left with Esc keeps its hint, in the language of this run: a switch
    // in between left it in the old one until the cursor moved.
    if (ui->lineEdit->cursorPosition() > 0)
        ui->label->setText(textById(107));
    QDialog::showEvent(event);
    ui->lineEdit->setFocus();
}

bool QAnimateInputWidget::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == this) {
        if (event->type() == QEvent::MouseButtonPress) {
            ui->lineEdit->clearFocus();
            return false;
        }
        if (event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent *>(event)->key();
            if (key == Qt::Key_Escape) {
                // The field keeps what was typed for the next run.
                mName.clear();
                hide();
                return false;
            }
            if (key == Qt::Key_Return || key == Qt::Key_Enter) {
                tryAccept();
                return true;
            }
        }
    }
    return QDialog::eventFilter(watched, event);
}

void QAnimateInputWidget::tryAccept()
{
    const QString name = ui->lineEdit->text();
    if (const int refusal = macroNameRefusal(name)) {
        QPointer<QAnimateInputWidget> self(this);
        message(refusal);
        // The message took the keyboard with it: without it back, what the user types next to
        // correct the name reaches no window.
        if (self && isVisible()) {
            activateWindow();
            ui->lineEdit->setFocus();
        }
        return;
    }
    if (!name.isEmpty()) {
        emit GenerFile(name);
    }
    mName = name;
    ui->lineEdit->clear();
    ui->lineEdit->clearFocus();
    hide();
}

void QAnimateInputWidget::message(int textId)
{
    if (MainWidget *main = GETMAININSTANCE())
        main->showMessageBox(QColor(0, 169, 224), textById(textId), true);
}

void QAnimateInputWidget::on_lineEdit_cursorPositionChanged(int, int newPos)
{
    if (newPos <= 0) {
        ui->lineEdit->setStyleSheet(QLatin1String(MacroNameFieldEmpty));
        ui->label->setText(QStringLiteral(" "));
    } else {
        ui->lineEdit->setStyleSheet(QLatin1String(MacroNameFieldTyped));
        ui->label->setText(textById(107));
    }
}
