#include "HidBackend.h"

#include "linux/HidBackendLinux.h"

#include <atomic>

namespace {

std::atomic<HidBackend *> g_installed { nullptr };

// The Linux backend is made on first use, so that a hub running on the simulator never
// initialises hidapi.
HidBackend *linuxBackend()
{
    static HidBackendLinux backend;
    return &backend;
}

} // namespace

HidBackend *hidBackend()
{
    HidBackend *installed = g_installed.load();
    return installed ? installed : linuxBackend();
}

void setHidBackend(HidBackend *backend)
{
    g_installed.store(backend);
}
