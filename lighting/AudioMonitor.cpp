#include "AudioMonitor.h"

#include "MainWidget.h"

#include <QPointer>

namespace {
QPointer<AudioMonitor> g_audioMonitor;
}

AudioMonitor *audioMonitorInstance()
{
    return g_audioMonitor.data();
}

AudioMonitor::AudioMonitor(QObject *parent)
    : QThread(parent)
{
    g_audioMonitor = this;
    if (MainWidget *main = GETMAININSTANCE())
        connect(main, SIGNAL(W_Close()), this, SLOT(stopGrab()));
}

AudioMonitor::~AudioMonitor()
{
    quit();
    wait();
}

bool AudioMonitor::stopGrab()
{
    quit();
    return true;
}
