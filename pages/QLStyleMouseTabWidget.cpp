#include "QLStyleMouseTabWidget.h"

#include "MainWidget.h"
#include "QDpiEditPage.h"

QLStyleMouseTabWidget::QLStyleMouseTabWidget(QWidget *parent)
    : QWidget(parent)
{
    mDpiEditPage = new QDpiEditPage(this);
    mDpiEditPage->setObjectName(QStringLiteral("mDpiEditPage"));
}

QLStyleMouseTabWidget::~QLStyleMouseTabWidget() = default;

void QLStyleMouseTabWidget::loadProductPage(const QString &)
{
}

void QLStyleMouseTabWidget::setDpiLevels(const QVector<DpiLevelRecord> &, int)
{
}

void QLStyleMouseTabWidget::releaseMousePage()
{
    emit Cleartabs();
    emit Exit();
}

void QLStyleMouseTabWidget::ButExit_on_clicked()
{
    if (MainWidget *main = GETMAININSTANCE())
        main->toDeviceListPage();
    emit Cleartabs();
    emit Exit();
}

void QLStyleMouseTabWidget::on_RefreshLangual()
{
}
