#pragma once

#include "DpiAxis.h"

#include <QColor>
#include <QPointer>
#include <QRect>
#include <QVector>
#include <QWidget>

namespace Ui {
class EditDpiLine;
}
class QDpiPoint;
class QLabel;
class QTimer;

// The right half of the DPI page: a scale of DPI values on which the mouse's levels sit as up to
// five coloured points. A click on the scale adds a level, a drag along it changes one, a drag
// away from it removes one, a value typed above a level moves it there, and a right click makes a
// level the mouse's current one (the star). The levels are kept in value order and take the level
// colours by position; every finished change ends in DpiChangeEnd, on which the page writes all
// levels to the mouse.
class EditDpiLine : public QWidget
{
    Q_OBJECT

public:
    explicit EditDpiLine(QWidget *parent = nullptr);
    ~EditDpiLine() override;

    // A new scale; refused (logged, the previous one kept) when it cannot be mapped.
    bool setAxis(int MaxValue, const QVector<int> &MidValues);
    // The first five values become the active levels, in order; the other points go inactive.
    void setPointValues(const QVector<ushort> &values);
    // Level point n becomes the current level (the first active one for an index out of range).
    void setCurrentPoint(uchar n);
    QVector<QDpiPoint *> activePoints() const;
    QVector<QDpiPoint *> points() const { return m_points; }
    QDpiPoint *currentPoint() const { return m_currentPoint; }
    int pointIndex(const QDpiPoint *point) const { return m_points.indexOf(const_cast<QDpiPoint *>(point)); }
    const DpiAxis &axis() const { return m_axis; }
    bool editsLocked() const { return m_editsLocked; }
    // A level is being dragged or slides to a typed value.
    bool changing() const { return m_dragPoint || m_slidePoint; }
    bool removeMode() const { return m_removeMode; }
    QLabel *deleteIcon() const { return m_deleteIcon; }

signals:
    void PopPoint(uchar pindex, ushort dpivalue);
    void HidePoint(uchar pindex);
    void DpivalueChange(uchar index, ushort value);
    void RefreshValus(ushort *valus, uchar count);
    void DpiChangeEnd(int basevalue);

public slots:
    // The Delete key in the level list: level `pindex` goes, unless it is the last one.
    void on_RemoveListItem(uchar pindex);
    void on_windowChange();
    void on_inputMovePoint(QObject *child, ushort val);
    void on_SliderTimerOut();
    void on_outTiemr();

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void layoutPoints();
    // Puts a level being dragged back where it was, unsent.
    void cancelDrag();
    void reorderPoints();
    void applyOverlapRule();
    int crowdingDistance(const QDpiPoint *a, const QDpiPoint *b) const;
    void reportValues();
    void endChangeLater(int value);
    QDpiPoint *firstActive() const;

    Ui::EditDpiLine *ui;
    DpiAxis m_axis;
    QVector<QDpiPoint *> m_points;
    QDpiPoint *m_dragPoint = nullptr;
    uchar m_dragIndex = 0;
    // The dragged level's value when its drag began: what the mouse has.
    ushort m_dragStartValue = 0;
    bool m_moved = false;
    bool m_removeMode = false;
    QLabel *m_deleteIcon = nullptr;
    QTimer *m_riseTimer = nullptr;
    uchar m_riseCounter = 0;
    bool m_editsLocked = false;
    QTimer *m_slideTimer = nullptr;
    QDpiPoint *m_slidePoint = nullptr;
    int m_slideX = 0;
    int m_slideTarget = 0;
    QRect m_starRect;
    QDpiPoint *m_currentPoint = nullptr;
};
