/*
 * Draws an animated install progress bar. setProgress only records the target and starts a 5 ms
 * timer. On each tick, updateGraph moves the shown value up by 0.04 until it reaches the target.
 * paintEvent draws the panel, the track, the gradient bar at the shown fraction and the state
 * text. updateGraph emits signalLoadFinished once the shown value has reached 1.
 */
#include "ProgressLabel.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QTimer>

ProgressLabel::ProgressLabel(QWidget *parent) : QLabel(parent), m_stepTimer(new QTimer(this))
{
    m_stepTimer->setInterval(5);
    connect(m_stepTimer, &QTimer::timeout, this, &ProgressLabel::updateGraph);
}

QRect ProgressLabel::trackRect() const
{
    // The track has a 16 px margin on each side, sits 10 px from the top and is 6 px tall;
    // paintEvent repeats these numbers for the bar and the gradient, so they must change together.
    return QRect(16, 10, width() - 32, 6);
}

bool ProgressLabel::isStepping() const
{
    return m_stepTimer->isActive();
}

void ProgressLabel::setProgress(double value)
{
    m_target = value;
    m_stepTimer->start();
    // Only the track is repainted here; the text relies on the full update in setStateText.
    update(trackRect());
}

void ProgressLabel::setStateText(const QString &text)
{
    m_stateText = text;
    update();
}

void ProgressLabel::updateGraph()
{
    // Summing 0.04 steps can land just either side of 1.0, so a value above 0.999 is snapped to
    // exactly 1 and the end test below can hold.
    if (m_current > 0.999) {
        m_current = 1.0;
        m_target = 1.0;
    }
    // Steps can overshoot by up to 0.04: from 0 towards 0.5 the value goes 0.48, then 0.52, and
    // stops there. A target below the current value stops the timer at once, so the bar never
    // moves back.
    if (m_current >= m_target) {
        m_stepTimer->stop();
        if (m_current >= 1.0)
            emit signalLoadFinished();
        return;
    }
    m_current += 0.04;
    update(trackRect());
}

void ProgressLabel::paintEvent(QPaintEvent *event)
{
    QLabel::paintEvent(event);

    const int w = width();
    const int h = height();
    QPainter painter(this);
    // Smooth pixmap transformation and the old high-quality antialiasing flag (12); plain
    // antialiasing stays off.
    painter.setRenderHints(QPainter::RenderHints(12));
    painter.setPen(Qt::NoPen);

    // Square top corners, rounded bottom corners.
    QPainterPath clip;
    clip.setFillRule(Qt::WindingFill);
    clip.addRect(0, 0, w, 8);
    clip.addRoundedRect(0, 0, w, h, 4, 4);
    painter.setClipPath(clip, Qt::ReplaceClip);

    painter.save();
    painter.fillRect(QRect(0, 0, w, h), QColor(255, 255, 255, 200));
    painter.restore();

    painter.save();
    painter.setBrush(QColor(QStringLiteral("#eeeeee")));
    painter.drawRoundedRect(trackRect(), 3, 3);
    painter.restore();

    painter.save();
    QLinearGradient gradient(0, 0, w - 32, 6);
    gradient.setColorAt(0, QColor(QStringLiteral("#655CFF")));
    gradient.setColorAt(0.25, QColor(QStringLiteral("#4277FF")));
    gradient.setColorAt(0.5, QColor(QStringLiteral("#01ADFF")));
    gradient.setColorAt(0.75, QColor(QStringLiteral("#00CBDB")));
    gradient.setColorAt(1, QColor(QStringLiteral("#00DABD")));
    QPainterPath trackClip;
    trackClip.addRoundedRect(trackRect(), 3, 3);
    painter.setClipPath(trackClip, Qt::ReplaceClip);
    painter.setBrush(gradient);
    // The bar's width is the track width times m_current, and it is drawn inside the track's
    // rounded clip.
    painter.drawRoundedRect(QRect(16, 10, int((w - 32) * m_current), 6), 3, 3);
    painter.restore();

    painter.save();
    painter.setPen(QColor(QStringLiteral("#333333")));
    painter.setBrush(Qt::NoBrush);
    painter.drawText(QRect(QPoint(16, 18), QPoint(w + 15, h - 1)), Qt::AlignLeft | Qt::AlignTop, m_stateText);
    painter.restore();
}
