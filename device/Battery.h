/*
 * Declares a gauge widget whose settings are Qt properties, readable and writable through the
 * meta-object system, with setters that are public slots so signals can drive them. The widget
 * holds a target level and a separate drawn level. A private timer moves the drawn level towards
 * the target, and `animating` and `shownValue` report how far that walk has got. `batteryRect` is
 * recomputed on every paint by the outline step and then read by the fill step.
 */
#pragma once

#include <QColor>
#include <QRectF>
#include <QWidget>

// A forward declaration is enough because the widget only holds a pointer to the timer.
class QTimer;

// A small battery gauge: an outline and a fill that moves towards the level in steps, red at or
// below the alarm level and green above it.
class Battery : public QWidget
{
    Q_OBJECT
    Q_PROPERTY(double minValue READ getMinValue WRITE setMinValue)
    Q_PROPERTY(double maxValue READ getMaxValue WRITE setMaxValue)
    Q_PROPERTY(double value READ getValue WRITE setValue)
    Q_PROPERTY(double alarmValue READ getAlarmValue WRITE setAlarmValue)
    Q_PROPERTY(double step READ getStep WRITE setStep)
    Q_PROPERTY(int borderWidth READ getBorderWidth WRITE setBorderWidth)
    Q_PROPERTY(int borderRadius READ getBorderRadius WRITE setBorderRadius)
    Q_PROPERTY(int bgRadius READ getBgRadius WRITE setBgRadius)
    Q_PROPERTY(int headRadius READ getHeadRadius WRITE setHeadRadius)
    Q_PROPERTY(QColor borderColorStart READ getBorderColorStart WRITE setBorderColorStart)
    Q_PROPERTY(QColor borderColorEnd READ getBorderColorEnd WRITE setBorderColorEnd)
    Q_PROPERTY(QColor alarmColorStart READ getAlarmColorStart WRITE setAlarmColorStart)
    Q_PROPERTY(QColor alarmColorEnd READ getAlarmColorEnd WRITE setAlarmColorEnd)
    Q_PROPERTY(QColor normalColorStart READ getNormalColorStart WRITE setNormalColorStart)
    Q_PROPERTY(QColor normalColorEnd READ getNormalColorEnd WRITE setNormalColorEnd)

public:
    // The constructor creates the animation timer as a child of the widget.
    explicit Battery(QWidget *parent = nullptr);
    ~Battery() override;

    double getMinValue() const { return minValue; }
    double getMaxValue() const { return maxValue; }
    // Returns the target, which may differ from what is drawn; shownValue gives the drawn level.
    double getValue() const { return value; }
    double getAlarmValue() const { return alarmValue; }
    double getStep() const { return step; }
    int getBorderWidth() const { return borderWidth; }
    int getBorderRadius() const { return borderRadius; }
    int getBgRadius() const { return bgRadius; }
    int getHeadRadius() const { return headRadius; }
    QColor getBorderColorStart() const { return borderColorStart; }
    QColor getBorderColorEnd() const { return borderColorEnd; }
    QColor getAlarmColorStart() const { return alarmColorStart; }
    QColor getAlarmColorEnd() const { return alarmColorEnd; }
    QColor getNormalColorStart() const { return normalColorStart; }
    QColor getNormalColorEnd() const { return normalColorEnd; }

    // The level drawn now; it walks towards `value` while the animation runs.
    double shownValue() const { return currentValue; }
    // True while the timer runs, that is, while the drawn level is still walking towards the
    // target.
    bool animating() const;
    // The fill colours for the level drawn now (alarm or normal pair).
    QColor fillColorStart() const;
    // Follows the same alarm rule as fillColorStart, for the gradient's other end.
    QColor fillColorEnd() const;

    // Prefers 150×80 and accepts down to 30×10.
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

public slots:
    // Bounds with min ≥ max are ignored; the int overloads convert to double and forward.
    void setRange(double minValue, double maxValue);
    void setRange(int minValue, int maxValue);
    void setMinValue(double minValue);
    void setMaxValue(double maxValue);
    // Clamps into [minValue, maxValue] and starts the walk when the result differs from the drawn
    // level.
    void setValue(double value);
    void setValue(int value);
    void setAlarmValue(double alarmValue);
    void setAlarmValue(int alarmValue);
    // The amount the drawn level moves on each 10 ms tick.
    void setStep(double step);
    void setStep(int step);
    void setBorderWidth(int borderWidth);
    void setBorderRadius(int borderRadius);
    void setBgRadius(int bgRadius);
    void setHeadRadius(int headRadius);
    void setBorderColorStart(const QColor &borderColorStart);
    void setBorderColorEnd(const QColor &borderColorEnd);
    void setAlarmColorStart(const QColor &alarmColorStart);
    void setAlarmColorEnd(const QColor &alarmColorEnd);
    void setNormalColorStart(const QColor &normalColorStart);
    void setNormalColorEnd(const QColor &normalColorEnd);

signals:
    // Carries the clamped target and is emitted only when that target differs from the drawn
    // level.
    void valueChanged(double value);

protected:
    void paintEvent(QPaintEvent *event) override;

private slots:
    // The timer slot that advances the drawn level by one step.
    void updateValue();

private:
    void clampValue();
    void drawBorder(QPainter *painter);
    void drawBg(QPainter *painter);

    // The defaults give a range of 0..100, an alarm level of 30 and a step of 5.
    double minValue = 0;
    double maxValue = 100;
    double value = 0;
    double alarmValue = 30;
    double step = 5;
    // A width of 0 makes the outline a cosmetic pen in Qt, one device pixel wide.
    int borderWidth = 0;
    int borderRadius = 3;
    int bgRadius = 2;
    int headRadius = 3;
    QColor borderColorStart{100, 100, 100};
    QColor borderColorEnd{80, 80, 80};
    QColor alarmColorStart{250, 118, 113};
    QColor alarmColorEnd{204, 38, 38};
    QColor normalColorStart{50, 205, 51};
    QColor normalColorEnd{60, 179, 133};

    // Starts equal to the target, so nothing animates before the first setValue.
    double currentValue = 0;
    bool isForward = false; // true while the shown level falls
    QRectF batteryRect;
    // Owned as a child of the widget.
    QTimer *timer = nullptr;
};
