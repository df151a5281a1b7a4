#pragma once

#include "lighting/AudioMonitor.h"

#include <QCoreApplication>
#include <QObject>
#include <QPointer>
#include <QVector>

#include <atomic>

// Stands where the on-screen keyboard stands: receives the monitor's spectra (and frees them, as
// their receiver must) and counts its other signals. Like the keyboard, which deletes its monitor
// before it goes, a test stops the monitor before its sink goes: a spectrum sent to nobody is lost.
class SpectrumSink : public QObject
{
    Q_OBJECT

public:
    explicit SpectrumSink(AudioMonitor *monitor)
    {
        connect(monitor, SIGNAL(AudionBuff_double(double*,uint,uchar)), this,
                SLOT(on_AudionBuff_double(double*,uint,uchar)));
        connect(monitor, SIGNAL(AudionClearBuff()), this, SLOT(on_AudionClearBuff()));
        connect(monitor, SIGNAL(ClearKeyBarodKeys()), this, SLOT(on_NoAudionBuff()));
        m_monitor = monitor;
    }

    // Spectra still queued for a receiver that goes are dropped with their buffers: take no more,
    // and free those on the way.
    ~SpectrumSink() override
    {
        if (m_monitor)
            disconnect(m_monitor, nullptr, this, nullptr);
        QCoreApplication::sendPostedEvents(this, QEvent::MetaCall);
    }

    QVector<uint> lengths;
    QVector<int> peaks; // strongest bin of 1 .. len / 2
    QVector<uchar> selects;
    QVector<double> lastSpectrum;
    int clears = 0;
    int keyClears = 0;

public slots:
    void on_AudionBuff_double(double *buff, uint len, uchar select)
    {
        int peak = 1;
        for (uint k = 1; k <= len / 2; ++k)
            if (buff[k] > buff[peak])
                peak = int(k);
        lengths.append(len);
        peaks.append(len > 1 ? peak : -1);
        selects.append(select);
        lastSpectrum = QVector<double>(buff, buff + len);
        delete[] buff;
    }
    void on_AudionClearBuff() { ++clears; }
    void on_NoAudionBuff() { ++keyClears; }

private:
    QPointer<AudioMonitor> m_monitor;
};
