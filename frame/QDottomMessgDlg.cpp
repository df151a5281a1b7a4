#include "QDottomMessgDlg.h"
#include "MainWidget.h"
#include "ui_QDottomMessgDlg.h"

#include "base/CommonHelpers.h"
#include "base/QXM_Process.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPointer>
#include <QPropertyAnimation>

QDottomMessgDlg::QDottomMessgDlg(QWidget *parent, QColor colour, QString text, bool oneButton,
                                 int width)
    : QDialog(parent)
    , ui(new Ui::QDottomMessgDlg)
{
    ui->setupUi(this);
    setWindowFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowMinimizeButtonHint);
    setAttribute(Qt::WA_TranslucentBackground);
    mAnswer = false;

    // The rule is closed here: left open, the whole sheet is dropped and the colour never shows.
    setStyleSheet(QStringLiteral("#Dottom_Inerwidget{background-color: rgb(%1, %2, %3);"
                                 "border-bottom-right-radius:10px;border-top-right-radius:10px}")
                      .arg(colour.red())
                      .arg(colour.green())
                      .arg(colour.blue()));

    connect(this, SIGNAL(Starte_Animat()), ui->Dottom_Inerwidget, SLOT(on_Starte_Animat()));
    connect(this, SIGNAL(Stop_Animat()), ui->Dottom_Inerwidget, SLOT(on_Stop_Animat()));
    connect(ui->Dottom_Inerwidget, SIGNAL(end_Animat()), this, SLOT(on_end_Animat()));

    // The buttons answer clicks only. With the keyboard focus, the first of them (cancel) took
    // Enter and Return as its own click and Space as well, so a question confirmed with Enter was
    // answered no: keys go to the dialog, where Enter and Return are yes and the rest does nothing.
    for (QPushButton *button : {ui->But_Cancel, ui->But_Yes}) {
        button->setFocusPolicy(Qt::NoFocus);
        button->setAutoDefault(false);
    }

    ui->Messgeinfo->setText(text);
    ui->But_Yes->setText(languageTableInstance()->codeById(1));
    ui->But_Cancel->setText(languageTableInstance()->codeById(2));
    if (oneButton) {
        ui->But_Cancel->hide();
        ui->But_Yes->setText(languageTableInstance()->codeById(133));
    }

    ui->Dottom_Inerwidget->move(ui->Dottom_Inerwidget->x(), height());
    resize(width, height());

    // The panel rises from the bottom edge.
    mPanelAnimation = new QPropertyAnimation(ui->Dottom_Inerwidget, "geometry", this);
    mPanelAnimation->setDuration(180);
    mPanelAnimation->setStartValue(QRect(10, height(), width, 0));
    mPanelAnimation->setEndValue(QRect(10, 0, width, 110));
    mPanelAnimation->start();

    QApplication::beep();
    QPointer<QDottomMessgDlg> self(this);
    waitWithEvents(600);
    if (!self)
        return;
    emit Starte_Animat();
}

QDottomMessgDlg::~QDottomMessgDlg()
{
    mPanelAnimation->stop();
    delete ui;
}

QDottom_Inerwidget *QDottomMessgDlg::panel() const { return ui->Dottom_Inerwidget; }
QPushButton *QDottomMessgDlg::yesButton() const { return ui->But_Yes; }
QPushButton *QDottomMessgDlg::cancelButton() const { return ui->But_Cancel; }
QLabel *QDottomMessgDlg::messageLabel() const { return ui->Messgeinfo; }

QRect QDottomMessgDlg::placeFor(const QRect &window, const QRect &area)
{
    // The form's fixed height.
    constexpr int DialogHeight = 110;
    return MainWidget::keptInside(QRect(window.x(), window.y() + window.height() / 3, window.width(), DialogHeight),
                                  area);
}

void QDottomMessgDlg::finish(bool yes)
{
    // One ending only: a second click during the closing wait changes nothing.
    if (mClosing)
        return;
    mClosing = true;
    mAnswer = yes;
    QPointer<QDottomMessgDlg> self(this);
    onShakeWindow();
    if (!self)
        return;
    emit Stop_Animat();
    close();
}

void QDottomMessgDlg::on_But_Yes_clicked()
{
    finish(true);
}

void QDottomMessgDlg::on_But_Cancel_clicked()
{
    finish(false);
}

void QDottomMessgDlg::on_end_Animat()
{
    if (mClosing)
        return;
    mClosing = true;
    emit Stop_Animat();
    close();
}

void QDottomMessgDlg::onShakeWindow()
{
    QWidget *panel = ui->Dottom_Inerwidget;
    const QRect from = panel->geometry();
    mPanelAnimation->stop();
    mPanelAnimation->setDuration(200);
    mPanelAnimation->setStartValue(from);
    mPanelAnimation->setEndValue(QRect(from.x(), height() + 10, from.width(), from.height()));
    mPanelAnimation->start();
    waitWithEvents(300);
}

void QDottomMessgDlg::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Enter || event->key() == Qt::Key_Return) {
        on_But_Yes_clicked();
        return;
    }
    // Every other key, Escape included, leaves the dialog open and goes nowhere else.
    event->accept();
}
