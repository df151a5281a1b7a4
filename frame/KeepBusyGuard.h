#pragma once

#include <atomic>

class MainWidget;

// Holds the main window's busy overlay for as long as it lives: sets `mKeepBusy` on construction
// and clears it when leaving its scope, whichever way that happens. Any thread may hold one.
class KeepBusyGuard
{
public:
    explicit KeepBusyGuard(MainWidget *window);
    explicit KeepBusyGuard(std::atomic<bool> &flag);
    ~KeepBusyGuard();

    KeepBusyGuard(const KeepBusyGuard &) = delete;
    KeepBusyGuard &operator=(const KeepBusyGuard &) = delete;

private:
    std::atomic<bool> *m_flag = nullptr;
};
