#pragma once

#include "SimKeyboardCable.h"

// A keyboard behind the 2.4 GHz receiver: 20-byte output and input reports with checksums,
// chunked reads, echoed chunk writes, and unsolicited link, battery, DPI and code events. The
// receiver answers the link query itself, also while the keyboard sleeps. An interface that also
// lists 520-byte feature reports (a product whose receiver and cable share their ids) answers
// them as the keyboard on the cable does.
class SimKeyboardReceiver : public SimKeyboardCable
{
public:
    SimKeyboardReceiver(const SimDeviceSetup &setup, quint32 id, const QString &path);

protected:
    void outputLocked(const QByteArray &r) override;

private:
    struct Assembly
    {
        bool active = false;
        int count = 0;
        int next = 0;
        int layer = -1;
        QByteArray data;
        qint64 lastAtUs = 0; // when the chunk before came
        qint64 pauseUs = 0;  // the pause due after it, at the clock's scale then
    };

    void readReplyLocked(uchar cmd, int count, const QByteArray &source);
    // False when the chunk, or the transfer it completes, is refused.
    bool chunkLocked(const QByteArray &r);
    bool commitLocked(uchar cmd, const Assembly &a);

    Assembly m_assembly[256];
};
