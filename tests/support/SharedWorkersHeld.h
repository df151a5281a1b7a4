#pragma once

#include <QSemaphore>
#include <QThreadPool>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

// Holds every thread of Qt's shared worker pool busy for as long as it lives. Work queued to the
// pool meanwhile cannot start, so whoever waits for such work waits until the hold ends: a watchdog
// lets go after a while (far longer than any of the hub's own steps takes) and notes that it had to.
class SharedWorkersHeld
{
public:
    SharedWorkersHeld()
        : m_state(std::make_shared<State>())
    {
        QThreadPool *pool = QThreadPool::globalInstance();
        m_count = pool->maxThreadCount();
        // The semaphores live as long as the last thread that touches them.
        const std::shared_ptr<State> state = m_state;
        for (int i = 0; i < m_count; ++i)
            pool->start([state] {
                state->started.release();
                state->gate.acquire();
            });
        state->started.acquire(m_count);
        m_watchdog = std::thread([state, count = m_count] {
            std::unique_lock<std::mutex> lock(state->mutex);
            if (!state->ended.wait_for(lock, std::chrono::seconds(30), [&] { return state->over; })) {
                state->watchdogLetGo = true;
                state->gate.release(count);
            }
        });
    }
    ~SharedWorkersHeld()
    {
        {
            std::lock_guard<std::mutex> lock(m_state->mutex);
            m_state->over = true;
        }
        m_state->ended.notify_all();
        m_watchdog.join();
        if (!m_state->watchdogLetGo)
            m_state->gate.release(m_count);
        QThreadPool::globalInstance()->waitForDone();
    }

    // Whether the watchdog had to let go: somebody waited for the held workers.
    bool letGo() const
    {
        std::lock_guard<std::mutex> lock(m_state->mutex);
        return m_state->watchdogLetGo;
    }

private:
    struct State
    {
        QSemaphore started;
        QSemaphore gate;
        std::mutex mutex;
        std::condition_variable ended;
        bool over = false;
        bool watchdogLetGo = false;
    };
    std::shared_ptr<State> m_state;
    int m_count = 0;
    std::thread m_watchdog;
};
