#include "QLeftMenuPop.h"
#include "ui_QLeftMenuPop.h"

#include "AppFont.h"
#include "base/CommonHelpers.h"
#include "MainWidget.h"
#include "base/QXM_Process.h"

#include <QEvent>
#include <QPointer>
#include <QPropertyAnimation>

namespace {
QPointer<QLeftMenuPop> g_leftMenu;
}

QLeftMenuPop *leftMenuPopInstance()
{
    return g_leftMenu.data();
}

QLeftMenuPop::QLeftMenuPop(QWidget *parent)
    : QDialog(parent)
    , ui(new Ui::QLeftMenuPop)
{
    ui->setupUi(this);
    g_leftMenu = this;
    // No window type: the menu is a child inside the main window, not a window of its own.
    setWindowFlags(Qt::FramelessWindowHint | Qt::WindowMinimizeButtonHint);
    setAttribute(Qt::WA_TranslucentBackground);
    resize(5, height());
    mAnimation = new QPropertyAnimation(this, "geometry", this);
    on_LanguageChange();
    // The settings page stays usable beside the open menu: a language picked there reaches the
    // menu's entries too.
    connect(languageTableInstance(), &QXM_Process::LanguageChange, this, &QLeftMenuPop::on_LanguageChange);
    setAppFont(ui->ButMainWidget, 25);
    setAppFont(ui->ButSetwidget, 25);
    // The menu runs the window's height; the window system can maximise or restore the window
    // while it is open (the title bar's own controls are inert then).
    if (parent)
        parent->installEventFilter(this);
}

QLeftMenuPop::~QLeftMenuPop()
{
    if (g_leftMenu == this)
        g_leftMenu = nullptr;
    delete ui;
}

bool QLeftMenuPop::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == parentWidget() && event->type() == QEvent::Resize)
        followWindowHeight();
    return QDialog::eventFilter(watched, event);
}

void QLeftMenuPop::followWindowHeight()
{
    const int h = parentWidget()->height() - 10;
    // A slide under way ends at the new height; a menu at rest takes it at once.
    QRect from = mAnimation->startValue().toRect();
    QRect to = mAnimation->endValue().toRect();
    if (from.isValid() || to.isValid()) {
        from.setHeight(h);
        to.setHeight(h);
        mAnimation->setStartValue(from);
        mAnimation->setEndValue(to);
    }
    if (mAnimation->state() != QAbstractAnimation::Running)
        resize(width(), h);
}

QRadioButton *QLeftMenuPop::homeButton() const { return ui->ButMainWidget; }
QRadioButton *QLeftMenuPop::settingButton() const { return ui->ButSetwidget; }
QPushButton *QLeftMenuPop::exitButton() const { return ui->ButExit; }

void QLeftMenuPop::on_LanguageChange()
{
    ui->ButMainWidget->setText(languageTableInstance()->codeById(317));
    ui->ButSetwidget->setText(languageTableInstance()->codeById(161));
}

int QLeftMenuPop::popUp()
{
    const int h = parentWidget() ? parentWidget()->height() : height();
    show();
    raise();
    mAnimation->stop();
    mAnimation->setDuration(200);
    mAnimation->setLoopCount(1);
    mAnimation->setStartValue(QRect(5, 5, 5, h - 10));
    mAnimation->setEndValue(QRect(5, 5, 300, h - 10));
    mAnimation->start();
    return exec();
}

void QLeftMenuPop::slideOut()
{
    const int h = parentWidget() ? parentWidget()->height() : height();
    mAnimation->stop();
    mAnimation->setDuration(200);
    mAnimation->setLoopCount(1);
    mAnimation->setStartValue(QRect(5, 5, 300, h - 10));
    mAnimation->setEndValue(QRect(5, 5, 5, h - 10));
    mAnimation->start();
}

void QLeftMenuPop::closeMenu()
{
    slideOut();
    waitWithEvents(210);
    hide();
}

void QLeftMenuPop::on_ButExit_clicked()
{
    closeMenu();
}

void QLeftMenuPop::on_ButMainWidget_clicked()
{
    closeMenu();
    MainWidget *main = GETMAININSTANCE();
    if (!main)
        return;
    main->fadeOutBackground(300);
    waitWithEvents(210);
    main->on_TabChangeHID_API();
}

void QLeftMenuPop::on_ButSetwidget_clicked()
{
    closeMenu();
    MainWidget *main = GETMAININSTANCE();
    if (!main)
        return;
    main->fadeOutBackground(300);
    waitWithEvents(210);
    main->on_TabChangeGlobalSet();
}
