#pragma once

#include <QColor>
#include <QObject>

class QLineEdit;
class QPainter;

// One DPI level of the line editor: a coloured square on the scale that paints itself, with a
// small edit above it that shows its value and takes a typed one.
class QDpiPoint : public QObject
{
    Q_OBJECT

public:
    // `parent` is the editor; the edit becomes one of its child widgets.
    explicit QDpiPoint(QObject *parent = nullptr);
    ~QDpiPoint() override;

    void setColor(const QColor &colour);
    void setValue(ushort value);
    void setRange(int min, int max);
    void setX(int x);
    void setY(int y);
    void setLabelLevel(uchar level);
    // Puts the edit where the point's position and label level say (unless the editor holds the
    // edits still).
    void placeEdit();

    QColor color() const { return m_colour; }
    ushort value() const { return m_value; }
    int x() const { return m_x; }
    int y() const { return m_y; }
    uchar size() const { return m_size; }
    uchar labelLevel() const { return m_labelLevel; }
    QLineEdit *edit() const { return m_edit; }

    bool active = false;

signals:
    void inputMove(QObject *point, ushort val);

public slots:
    void on_DispCorr(QPainter *painter);
    void on_returnPressed();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    bool editsLocked() const;
    void restoreText();

    QColor m_colour{255, 2, 147};
    uchar m_size = 25;
    int m_x = 0;
    int m_y = 0;
    ushort m_value = 800;
    QLineEdit *m_edit = nullptr;
    uchar m_labelLevel = 0;
};
