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

QImage BackdropShadow::render(const QSize &size) const
{
    const int margin = this->margin();
    QImage image(size.width() + 2 * margin, size.height() + 2 * margin, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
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
    const QRectF source(-margin, -margin, image.width(), image.height());
    scene.setSceneRect(source);
    QPainter painter(&image);
    scene.render(&painter, QRectF(image.rect()), source);
    return image;
}

void BackdropShadow::paint(QPainter &painter, const QRect &panel)
{
    if (panel.isEmpty())
        return;
    const int m = margin();
    // Blurring a window-sized panel costs most of a start-up and a window-sized image of memory;
    // away from the corners the shadow does not change along an edge, so a small panel's shadow is
    // kept, its corners drawn as they are, its one-pixel middle rows and columns stretched along the
    // edges, and its centre filled in. A corner reaches `radius` into the panel and the blur twice
    // its reach beyond that. Qt blurs a half-scaled copy, so the small panel keeps the parity of the
    // real one's sides for its far corners to fall on the same pixels.
    const int corner = m_radius + 2 * m;
    const QSize size = panel.size();
    const QSize small(2 * corner + 2 - size.width() % 2, 2 * corner + 2 - size.height() % 2);
    const QPoint origin = panel.topLeft() - QPoint(m, m);
    if (size.width() <= small.width() || size.height() <= small.height()) {
        if (m_tileFor != size) {
            m_tile = render(size);
            m_tileFor = size;
        }
        painter.drawImage(origin, m_tile);
        return;
    }
    if (m_tileFor != small) {
        m_tile = render(small);
        m_tileFor = small;
    }
    const int c = corner + m; // the corner square's side in the tile, margin included
    const int w = size.width() + 2 * m, h = size.height() + 2 * m;
    const int tw = m_tile.width(), th = m_tile.height();
    painter.save();
    painter.translate(origin);
    painter.drawImage(QPoint(0, 0), m_tile, QRect(0, 0, c, c));
    painter.drawImage(QPoint(w - c, 0), m_tile, QRect(tw - c, 0, c, c));
    painter.drawImage(QPoint(0, h - c), m_tile, QRect(0, th - c, c, c));
    painter.drawImage(QPoint(w - c, h - c), m_tile, QRect(tw - c, th - c, c, c));
    painter.drawImage(QRect(c, 0, w - 2 * c, c), m_tile, QRect(c, 0, 1, c));
    painter.drawImage(QRect(c, h - c, w - 2 * c, c), m_tile, QRect(c, th - c, 1, c));
    painter.drawImage(QRect(0, c, c, h - 2 * c), m_tile, QRect(0, c, c, 1));
    painter.drawImage(QRect(w - c, c, c, h - 2 * c), m_tile, QRect(tw - c, c, c, 1));
    painter.fillRect(QRect(c, c, w - 2 * c, h - 2 * c), QColor::fromRgba(m_tile.pixel(c, c)));
    painter.restore();
}
