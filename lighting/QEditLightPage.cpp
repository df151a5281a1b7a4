/*
 * Draws a product picture and, when zone drawing is on, one radial-gradient disc for each LED zone
 * over it. setLightImage works out the target rectangle once, from the widget's size at the time
 * of the call, and paintEvent reuses that rectangle.
 */
#include "QEditLightPage.h"
#include "ui_QEditLightPage.h"

#include <QMouseEvent>
#include <QPainter>
#include <QRadialGradient>

QEditLightPage::QEditLightPage(QWidget *parent)
    : QWidget(parent)
    , ui(new Ui::QEditLightPage)
{
    ui->setupUi(this);
}

QEditLightPage::~QEditLightPage()
{
    delete ui;
}

void QEditLightPage::setLightImage(const QImage &image)
{
    if (image.isNull())
        return;
    const int W = width();
    const int H = height();
    const int w = image.width();
    const int h = image.height();
    // For a 400x300 widget and a 200x150 picture, 350 is less than 700, so the picture is drawn at
    // (100, 75, 200, 150).
    if (w + h < W + H)
        mDrawRect = QRect((W - w) / 2, (H - h) / 2, w, h);
    else
        mDrawRect = rect();
    mImage = image;
}

void QEditLightPage::setLightZones(const QVector<MouseLedZone> &zones)
{
    mZones = zones;
}

void QEditLightPage::setZonesVisible(bool visible)
{
    mZonesVisible = visible;
}

// A press on the picture is taken here and goes no further.
void QEditLightPage::mousePressEvent(QMouseEvent *event)
{
    event->accept();
}

void QEditLightPage::paintEvent(QPaintEvent *)
{
    if (mImage.isNull())
        return;
    QPainter painter(this);
    painter.drawImage(mDrawRect, mImage);
    if (!mZonesVisible)
        return;
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    for (const MouseLedZone &zone : qAsConst(mZones)) {
        const QRect &r = zone.rect;
        // The radius comes from the zone's width alone, so the disc's centre is (x + w/2, y +
        // w/2).
        const int radius = r.width() / 2;
        const int R = zone.colour.red();
        const int G = zone.colour.green();
        const int B = zone.colour.blue();
        QRadialGradient gradient(QPointF(r.x() + radius, r.y() + radius), radius);
        // Brightness falls from the full colour at 10% of the radius to half at 80% and a third at
        // the edge: (255, 120, 0) goes to (127, 60, 0), then (85, 40, 0).
        gradient.setColorAt(0.1, QColor(R, G, B));
        gradient.setColorAt(0.8, QColor(R / 2, G / 2, B / 2));
        gradient.setColorAt(1.0, QColor(R / 3, G / 3, B / 3));
        painter.setBrush(gradient);
        painter.drawEllipse(r);
    }
}
