/*
 * Keeps at most one translucent dark veil, held weakly in g_veil. Disp creates it over the given
 * parent only when none exists, then shows it. UnDisp forgets it and then closes it, and
 * WA_DeleteOnClose makes the close delete it.
 */
#include "QDarkScreenWidget.h"

#include <QPainter>
#include <QPointer>

namespace {
// The veil is a child of a page that can delete it: held weakly.
QPointer<QDarkScreenWidget> g_veil;
}

QDarkScreenWidget *QDarkScreenWidget::instance()
{
    return g_veil.data();
}

QDarkScreenWidget::QDarkScreenWidget(QWidget *parent)
    : QWidget(parent)
{
    setAttribute(Qt::WA_DeleteOnClose);
    hide();
    if (parent)
        setGeometry(0, 0, parent->width(), parent->height());
}

void QDarkScreenWidget::Disp(QWidget *Parent)
{
    if (!g_veil)
        g_veil = new QDarkScreenWidget(Parent);
    g_veil->show();
    g_veil->update();
}

void QDarkScreenWidget::UnDisp()
{
    if (!g_veil)
        return;
    QDarkScreenWidget *veil = g_veil.data();
    // Cleared before the close so that instance() is null at once, not only when the deletion
    // happens.
    g_veil = nullptr;
    veil->hide();
    veil->close();
}

void QDarkScreenWidget::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setBrush(QColor(0, 1, 2, 200));
    painter.drawRect(rect());
}
