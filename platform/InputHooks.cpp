#include "InputHooks.h"

#include "linux/InputHooksLinux.h"

#include <QCoreApplication>
#include <QPointer>

namespace {

// Set and read on the GUI thread only, like every use of the hooks.
QPointer<InputHooks> g_installed;

} // namespace

InputHooks *inputHooks()
{
    if (g_installed)
        return g_installed.data();
    // One set of hooks for the process, owned by the application so that its socket notifiers
    // die on the GUI thread; its display connections open only when a hook is installed.
    static QPointer<InputHooks> linuxHooks;
    if (!linuxHooks && QCoreApplication::instance())
        linuxHooks = new InputHooksLinux(QCoreApplication::instance());
    return linuxHooks.data();
}

void setInputHooks(InputHooks *hooks)
{
    g_installed = hooks;
}
