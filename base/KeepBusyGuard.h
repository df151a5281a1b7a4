#pragma once

#include <atomic>

// Holds the main window's busy overlay for as long as it lives: sets its keep-busy flag on construction
// and, when leaving its scope whichever way, releases its own hold only. Holds are counted per
// flag: the flag clears when the last holder ends, so a reset running on the dispatcher's thread
// and a page's hold on the GUI thread never end each other's. Any thread may hold one.
class KeepBusyGuard
{
public:
    explicit KeepBusyGuard(std::atomic<bool> &flag);
    // Null holds nothing.
    explicit KeepBusyGuard(std::atomic<bool> *flag);
    // The flag of a window (its `mKeepBusy`); a null window holds nothing.
    template <class Window>
    explicit KeepBusyGuard(Window *window)
        : KeepBusyGuard(window ? &window->mKeepBusy : static_cast<std::atomic<bool> *>(nullptr))
    {
    }
    ~KeepBusyGuard();

    KeepBusyGuard(const KeepBusyGuard &) = delete;
    KeepBusyGuard &operator=(const KeepBusyGuard &) = delete;

    // The holders of `flag` alive now.
    static int holders(const std::atomic<bool> &flag);

private:
    void take();

    std::atomic<bool> *m_flag = nullptr;
};
