#include "QEditPage.h"

#include <QPointer>

namespace {
QPointer<QEditPage> g_editPage;
}

QEditPage *editPageInstance()
{
    return g_editPage.data();
}

QEditPage::QEditPage(QWidget *parent)
    : QWidget(parent)
{
    // Registered last: the main window waits for this to know the page is complete.
    g_editPage = this;
}

QEditPage::~QEditPage() = default;

void QEditPage::setMacroName(const QString &)
{
}

bool QEditPage::loadMacro(const QVector<uchar> &macro, int, int)
{
    if (macro.isEmpty())
        emit EditSeveAction(QString());
    return false;
}

void QEditPage::setRunWay(int, int)
{
}
