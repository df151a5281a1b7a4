#include "QGlobalSetWidget.h"
#include "ui_QGlobalSetWidget.h"

#include "base/CommonHelpers.h"
#include "InerWidget.h"
#include "QTitleWin.h"
#include "platform/Clock.h"

#include <QPointer>

QGlobalSetWidget::QGlobalSetWidget(QWidget *parent)
    : QWidget(parent)
    , ui(new Ui::QGlobalSetWidget)
{
    ui->setupUi(this);
    setAttribute(Qt::WA_DeleteOnClose);
    connect(ui->widget, SIGNAL(MLan(uchar)), this, SLOT(on_MLan(uchar)));
}

QGlobalSetWidget::~QGlobalSetWidget()
{
    delete ui;
}

bool QGlobalSetWidget::closeToTray() const
{
    return ui->widget->closeToTray;
}

InerWidget *QGlobalSetWidget::body() const
{
    return ui->widget;
}

void QGlobalSetWidget::on_MLan(uchar lan)
{
    emit SetCurrLanguage(lan);
    ui->widget->RefreshLangual();
}

void QGlobalSetWidget::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // After half a second, on the hub's clock; the page's own show event never runs a nested loop
    // (the page deletes itself when closed).
    Clock::singleShot(500, this, [] {
        if (QTitleWin *title = titleWinInstance())
            title->setTitleiconHidden(false);
    });
}
