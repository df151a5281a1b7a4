#include "BackdropShadow.h"

#include <QBrush>
#include <QGraphicsDropShadowEffect>
#include <QGraphicsPathItem>
#include <QGraphicsScene>
#include <QPainter>
#include <QPainterPath>

BackdropShadow::BackdropShadow(int radius, int blurRadius)
    : m_radius(radius)
    , m_blurRadius(blurRadius)
{
}

int BackdropShadow::margin() const
{
    // Qt's blur reaches about as far as its radius; keep some room beyond it.
    return m_blurRadius * 2;
}

const QImage &BackdropShadow::image(const QSize &size)
{
    if (size == m_size && !m_image.isNull())
        return m_image;
    m_size = size;
    const int m = margin();
    m_image = QImage(size.width() + 2 * m, size.height() + 2 * m, QImage::Format_ARGB32_Premultiplied);
    m_image.fill(Qt::transparent);
    if (size.isEmpty())
        return m_image;

    // The same effect the backdrop would carry, rendered once through a scene of its own.
    QGraphicsScene scene;
    QPainterPath path;
    path.addRoundedRect(QRectF(0, 0, size.width(), size.height()), m_radius, m_radius);
    auto *panel = new QGraphicsPathItem(path);
    panel->setPen(Qt::NoPen);
    panel->setBrush(QColor(0, 1, 2));
    auto *shadow = new QGraphicsDropShadowEffect;
    shadow->setOffset(0, 0);
    shadow->setColor(QColor(0, 0, 0, 255));
    shadow->setBlurRadius(m_blurRadius);
    panel->setGraphicsEffect(shadow);
    scene.addItem(panel);
    const QRectF source(-m, -m, m_image.width(), m_image.height());
    scene.setSceneRect(source);
    QPainter painter(&m_image);
    scene.render(&painter, QRectF(m_image.rect()), source);
    return m_image;
}
