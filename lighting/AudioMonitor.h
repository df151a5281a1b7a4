#pragma once

#include <QThread>

// The audio capture thread behind music lighting. For now only what the frame reaches.
class AudioMonitor : public QThread
{
    Q_OBJECT

public:
    explicit AudioMonitor(QObject *parent = nullptr);
    ~AudioMonitor() override;

public slots:
    bool stopGrab();
};

// The audio monitor, or null when there is none.
AudioMonitor *audioMonitorInstance();
