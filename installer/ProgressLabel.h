#pragma once

#include <QLabel>
#include <QString>

class QTimer;

// The install progress: a white panel with a thin track, a gradient bar that creeps towards the
// latest value in steps of 0.04 every 5 ms, and the state text under it.
class ProgressLabel : public QLabel
{
    Q_OBJECT

public:
    explicit ProgressLabel(QWidget *parent = nullptr);

    void setProgress(double value);
    void setStateText(const QString &text);

    double currentProgress() const { return m_current; }
    double targetProgress() const { return m_target; }
    QString stateText() const { return m_stateText; }
    bool isStepping() const;

signals:
    void signalLoadFinished();

public slots:
    void updateGraph();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QRect trackRect() const;

    QString m_stateText;
    double m_current = 0;
    double m_target = 0;
    QTimer *m_stepTimer;
};
