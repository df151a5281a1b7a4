#pragma once

#include <QColor>
#include <QPoint>
#include <QRect>
#include <QString>
#include <QWidget>

class QLineLabelHead;
class QTimer;

// One leader line of a layer page: a short straight or bent line from a mouse button to its label,
// with a ring and a dot at the button. It holds the button's address in the mouse's button map, its
// default function and the function the user assigned. The line grows from its bend when the layer
// is shown.
class QLineInfo : public QWidget
{
    Q_OBJECT

public:
    explicit QLineInfo(QWidget *parent = nullptr);

    // Places the line at (x, y, width, height) of its page as it is shown.
    void setLine(int x, int y, int width, int height, const QString &title, uchar bendSide, uchar lineShape,
                 quint16 sendAddress, const QString &defaultCode);
    // Places the line at `rect` of the leader-line layout; on a layer page that is shown smaller than
    // the layout, the line takes the page's scale of it. The layout's rectangle is what identifies
    // the line in stored assignments and new configurations.
    void setLine(const QRect &rect, const QString &title, uchar bendSide, uchar lineShape, quint16 sendAddress,
                 const QString &defaultCode);

    QString keyDefCode() const { return defaultCode; }
    QString keyReCode() const { return changedCode; }
    QString effectiveKeyCode() const { return changedCode.isEmpty() ? defaultCode : changedCode; }
    QString defaTitle() const { return defaultTitle; }
    QString reTitle() const { return changedTitle; }
    // Whether the user gave the button a function other than its default.
    bool isAssigned() const { return !changedCode.isEmpty() || valueType != 0; }
    // Whether the button is switched off ("disabled").
    bool isDisabledLine() const;

    // The selected (or drop target) and idle colour sets.
    void setSelectedColours();
    void setIdleColours();

    QLineLabelHead *head = nullptr;
    // The line's rectangle in the leader-line layout (unscaled).
    QRect layoutRect;
    QPoint startPoint;
    QPoint bendPoint;
    QPoint endPoint;
    quint16 sendAddress = 8;
    uchar valueType = 0;
    QString defaultCode;
    QString changedCode;
    QString defaultTitle;
    QString changedTitle;
    quint16 defaultTitleId = 0;
    quint16 changedTitleId = 0;
    bool change = false;
    uchar lineShape = 3;
    uchar bendSide = 0;
    bool pressed = false;

    QColor lineColour{255, 255, 255};
    QColor dotColour{255, 255, 255};
    QColor ringColour{200, 200, 200};
    uchar ringRadius = 8;
    bool ringFilled = true;
    qint16 ringPenWidth = 1;

    bool animating = false;
    int animPos = 1;
    QTimer *animationTimer() const { return m_timer; }

signals:
    void enterWidget(QWidget *widget);
    void leaveWidget(QWidget *widget);
    void LineInfo_select_Manage(QWidget *widget);
    void SetLineSelectstatic(QLineInfo *line, bool open);

public slots:
    void on_DispLineAnimation();
    void on_TimeOut();
    void on_SetLineDarkColor();
    void on_SetLineBrightColor();
    void on_RefreshLangual();

protected:
    void enterEvent(QEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    bool growsAlongX() const;
    bool growsForward() const;
    int animationEnd() const;

    QTimer *m_timer = nullptr;
};
