/*
 * Raises a busy flag for the guard's lifetime; a null window leaves no flag, so neither end
 * touches anything.
 */
#include "KeepBusyGuard.h"

#include "MainWidget.h"

KeepBusyGuard::KeepBusyGuard(MainWidget *window)
    : m_flag(window ? &window->mKeepBusy : nullptr)
{
    if (m_flag)
        m_flag->store(true);
}

KeepBusyGuard::KeepBusyGuard(std::atomic<bool> &flag)
    : m_flag(&flag)
{
    m_flag->store(true);
}

KeepBusyGuard::~KeepBusyGuard()
{
    if (m_flag)
        m_flag->store(false);
}
