#include "QTitleWin.h"
#include "ui_QTitleWin.h"

#include "base/CommonHelpers.h"
#include "QLeftMenuPop.h"

#include <QMouseEvent>
#include <QPointer>
#include <QSettings>

namespace {
QPointer<QTitleWin> g_titleWin;
}

QTitleWin *titleWinInstance()
{
    return g_titleWin.data();
}

QTitleWin::QTitleWin(QWidget *parent)
    : QWidget(parent)
    , ui(new Ui::QTitleWin)
{
    ui->setupUi(this);
    ui->widgetTitle->installEventFilter(this);
    g_titleWin = this;

    QSettings build(QStringLiteral("%1/SysBuild.ini").arg(appDirPath()), QSettings::IniFormat);
    build.setIniCodec("utf-8");
    if (!build.value(QStringLiteral("Systime/Display_version"), false).toBool())
        ui->label_Title->clear();
}

QTitleWin::~QTitleWin()
{
    delete ui;
}

QWidget *QTitleWin::titleArea() const { return ui->widgetTitle; }
QPushButton *QTitleWin::menuButton() const { return ui->Titleicon; }
QPushButton *QTitleWin::maxButton() const { return ui->But_Max_noma; }
QPushButton *QTitleWin::closeButton() const { return ui->But_Close2; }
QPushButton *QTitleWin::minButton() const { return ui->But_Hide2; }
QLabel *QTitleWin::versionLabel() const { return ui->label_Title; }

void QTitleWin::showMaximisedState(bool maximised)
{
    ui->But_Max_noma->setChecked(maximised);
}

void QTitleWin::setTitleiconHidden(bool hidden)
{
    ui->Titleicon->setHidden(hidden);
}

QWidget *QTitleWin::mainWindow() const
{
    QWidget *p = parentWidget();
    if (p && p->parentWidget())
        p = p->parentWidget();
    // The title bar sits inside the window's content; whatever the nesting, move the window.
    return p ? p->window() : const_cast<QTitleWin *>(this)->window();
}

bool QTitleWin::eventFilter(QObject *watched, QEvent *event)
{
    // A window minimised or hidden with the button held never gets the release (the window system
    // drops the pointer grab): the drag ends here, or the next drag with any other button, or a
    // move the window system makes meanwhile, would move the window from the old press.
    if (watched == ui->widgetTitle && event->type() == QEvent::Hide)
        mDragging = false;
    if (watched != ui->widgetTitle || leftMenuPopInstance())
        return QWidget::eventFilter(watched, event);
    QWidget *window = mainWindow();
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        auto *me = static_cast<QMouseEvent *>(event);
        if (me->button() == Qt::LeftButton) {
            if (window->isMaximized()) {
                mDragging = false;
            } else {
                mDragging = true;
                mPressPos = me->globalPos();
                mWindowOrigin = window->frameGeometry().topLeft();
            }
        }
        break;
    }
    case QEvent::MouseMove:
        if (mDragging) {
            auto *me = static_cast<QMouseEvent *>(event);
            // The left button is up: its release went elsewhere (a modal dialog opened under the
            // drag took it), so the drag is over.
            if (!(me->buttons() & Qt::LeftButton)) {
                mDragging = false;
                break;
            }
            window->move(me->globalPos() - mPressPos + mWindowOrigin);
        }
        break;
    case QEvent::MouseButtonRelease:
        if (static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton)
            mDragging = false;
        break;
    case QEvent::MouseButtonDblClick:
        if (static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton) {
            if (window->isMaximized()) {
                emit _Resize(false);
                ui->But_Max_noma->setChecked(false);
            } else {
                emit _Resize(true);
                ui->But_Max_noma->setChecked(true);
            }
        }
        break;
    default:
        break;
    }
    return QWidget::eventFilter(watched, event);
}

void QTitleWin::on_But_Close2_clicked()
{
    if (leftMenuPopInstance())
        return;
    emit _quit();
}

void QTitleWin::on_But_Hide2_clicked()
{
    if (leftMenuPopInstance())
        return;
    emit _min();
}

void QTitleWin::on_But_Max_noma_clicked(bool checked)
{
    if (leftMenuPopInstance()) {
        // The click toggled the button; the window did not change.
        ui->But_Max_noma->setChecked(!checked);
        return;
    }
    emit _Resize(checked);
}

void QTitleWin::on_Titleicon_clicked()
{
    if (leftMenuPopInstance())
        return;
    QPointer<QLeftMenuPop> menu = new QLeftMenuPop(mainWindow());
    menu->popUp();
    delete menu.data();
}
