#include "QLStyleKeybordTabWidget.h"

#include "MainWidget.h"

#include <QPointer>

namespace {
QPointer<QLStyleKeybordTabWidget> g_keyboardPage;
}

QLStyleKeybordTabWidget *keyboardPageInstance()
{
    return g_keyboardPage.data();
}

QLStyleKeybordTabWidget::QLStyleKeybordTabWidget(QWidget *parent)
    : QWidget(parent)
{
    g_keyboardPage = this;
}

QLStyleKeybordTabWidget::~QLStyleKeybordTabWidget() = default;

void QLStyleKeybordTabWidget::SetconfigUi(const QString &)
{
}

void QLStyleKeybordTabWidget::releaseKeyboardPage()
{
}

void QLStyleKeybordTabWidget::ButExit_on_clicked()
{
    if (MainWidget *main = GETMAININSTANCE())
        main->toDeviceListPage();
}

void QLStyleKeybordTabWidget::on_RefreshLangual()
{
}

void QLStyleKeybordTabWidget::on_MacroFileChangge(QString)
{
}
