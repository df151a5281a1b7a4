#include "QDpiEditPage.h"

QDpiEditPage::QDpiEditPage(QWidget *parent)
    : QWidget(parent)
{
}

QDpiEditPage::~QDpiEditPage() = default;

void QDpiEditPage::on_windowChange()
{
}
