#pragma once

#include <QDialog>
#include <QPoint>
#include <QRect>

// A frameless, translucent dialog that paints its style-sheet background, moves with a left drag
// and resizes from eight 4-pixel zones along its border.
class BasicWindow : public QDialog
{
    Q_OBJECT

public:
    enum EdgeZone { None = 0, TopLeft, Top, TopRight, Right, BottomRight, Bottom, BottomLeft, Left };

    explicit BasicWindow(QWidget *parent = nullptr);

    int edgeZone() const { return m_zone; }
    bool isPressed() const { return m_pressed; }
    int edgeZoneAt(const QPoint &p) const;

public slots:
    void onShowClose(bool);
    void onShowMin(bool);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

    void updateEdgeZones();
    int updateEdgeCursor(const QPoint &p);
    void resizeByEdge();

private:
    void moveClientTo(const QPoint &topLeft);

    bool m_pressed = false;
    int m_zone = None;
    QRect m_zoneRects[9];
    QPoint m_dragOffset;
    QRect m_dragGeometry;
    QPoint m_pointer;
    QPoint m_windowOrigin; // where the window stands, as the last mouse event told
    bool m_movedByDrag = false; // the window moved or resized under a drag since the last press
};
