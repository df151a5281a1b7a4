/*
 * Builds the capture backend under a lock: an installed factory if there is one, else
 * AudioLoopbackPulse. It also supplies the steady clock in nanoseconds and a zero-byte test.
 */
#include "AudioLoopback.h"

#include "linux/AudioLoopbackPulse.h"

#include <QMutex>
#include <QMutexLocker>

#include <chrono>

namespace {

QMutex &factoryLock()
{
    // Function-local statics are built on first use, safely across threads.
    static QMutex lock;
    return lock;
}

std::function<std::unique_ptr<AudioLoopback>()> &installedFactory()
{
    static std::function<std::unique_ptr<AudioLoopback>()> factory;
    return factory;
}

} // namespace

qint64 audioClockNs()
{
    return qint64(std::chrono::duration_cast<std::chrono::nanoseconds>(
                      std::chrono::steady_clock::now().time_since_epoch())
                      .count());
}

std::unique_ptr<AudioLoopback> createAudioLoopback()
{
    std::function<std::unique_ptr<AudioLoopback>()> factory;
    {
        QMutexLocker guard(&factoryLock());
        // The factory is copied under the lock and called outside it. A factory that installs
        // another factory would otherwise deadlock on the non-recursive mutex.
        factory = installedFactory();
    }
    if (factory)
        return factory();
    return std::unique_ptr<AudioLoopback>(new AudioLoopbackPulse);
}

void setAudioLoopbackFactory(std::function<std::unique_ptr<AudioLoopback>()> factory)
{
    QMutexLocker guard(&factoryLock());
    installedFactory() = std::move(factory);
}

bool isSilentAudio(const QByteArray &data)
{
    for (char c : data)
        if (c != 0)
            return false;
    return true;
}
