/*
 * The new-configuration button fades like the macro button, but by 5 per tick. A left press asks
 * for a file name under the product's UserConfig folder. It then writes the page's current line
 * layout and groups to that file and adds a row for it to the page.
 */
#include "QCreateUserConfigButton.h"

#include "ListMessage.h"
#include "QGenderConfigInput.h"
#include "QLStyleBoraWidget.h"
#include "base/CurrentProduct.h"
#include "device/files/QUserKeyBordConfig.h"

#include <QMouseEvent>
#include <QPainter>
#include <QTimer>

QCreateUserConfigButton::QCreateUserConfigButton(QWidget *parent)
    : QConfigListItemBase(parent)
    , m_timer(new QTimer(this))
{
    m_timer->setInterval(5);
    connect(m_timer, &QTimer::timeout, this, &QCreateUserConfigButton::on_timeout);
}

QCreateUserConfigButton::~QCreateUserConfigButton() = default;

int QCreateUserConfigButton::itemKind()
{
    return 8;
}

void QCreateUserConfigButton::on_timeout()
{
    // From 255 down to 150 takes 21 steps of 5.
    stepGreyLevel(m_hovered, m_greyLevel, 5, m_timer);
    update();
}

void QCreateUserConfigButton::enterEvent(QEvent *)
{
    m_hovered = true;
    m_timer->start();
}

void QCreateUserConfigButton::leaveEvent(QEvent *)
{
    m_hovered = false;
    m_timer->start();
}

void QCreateUserConfigButton::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return;
    // The click is reported before any of the checks below, so listeners hear it even when nothing
    // is saved.
    emit clicked();
    const QString product = productFolderPath(currentProductName());
    // Without a product folder no dialog opens and nothing is written.
    if (product.isEmpty())
        return;
    const QString path = QGenderConfigInput::askConfigFileName(product + QStringLiteral("/UserConfig"),
                                                              QStringLiteral(".xml"));
    if (path.isEmpty())
        return;
    // The dialog ran its own event loop: the page is looked up again, and this row is not used.
    QLStyleBoraWidget *page = boraWidgetInstance();
    if (!page)
        return;
    // Layout and groups are read from the page after the dialog closes, so what it shows then is
    // stored; on failure the message is shown and no row is added.
    if (!QUserKeyBordConfig().writeUserKeyConfig(path, page->lineLayoutInfo(), page->lineGroups())) {
        ListMessage::show(ListMessage::ChangeFailed);
        return;
    }
    // Looked up once more before the row is added; with no page at that point the file stays
    // written but no row shows it.
    if ((page = boraWidgetInstance()))
        page->addUserConfigRow(path);
}

void QCreateUserConfigButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    paintButtonCaption(painter, m_greyLevel);
}
