#pragma once

#include "MouseLightRecords.h"

#include <QImage>
#include <QRect>
#include <QVector>
#include <QWidget>

namespace Ui {
class QEditLightPage;
}

// The picture area of the mouse lighting page: the product's picture of the mouse and, over it,
// each LED zone of the shown light mode as a glowing disc in the zone's colour.
class QEditLightPage : public QWidget
{
    Q_OBJECT

public:
    explicit QEditLightPage(QWidget *parent = nullptr);
    ~QEditLightPage() override;

    // Takes the picture (a null image changes nothing): at its own size, centred, when it is
    // smaller than the widget (width + height), else stretched over the whole widget. Shown at the
    // next paint.
    void setLightImage(const QImage &image);
    // The zones of the shown mode, drawn while zone drawing is on (next paint).
    void setLightZones(const QVector<MouseLedZone> &zones);
    void setZonesVisible(bool visible);
    bool zonesVisible() const { return mZonesVisible; }
    QRect drawRect() const { return mDrawRect; }
    const QVector<MouseLedZone> &lightZones() const { return mZones; }

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    Ui::QEditLightPage *ui;
    QImage mImage;
    QRect mDrawRect;
    QVector<MouseLedZone> mZones;
    bool mZonesVisible = false;
};
