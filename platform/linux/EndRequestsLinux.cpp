#include "EndRequests.h"

#include <QCoreApplication>
#include <QSocketNotifier>

#include <cerrno>
#include <csignal>
#include <sys/socket.h>
#include <unistd.h>

namespace EndRequests {

namespace {

const int EndSignals[] = {SIGTERM, SIGHUP, SIGINT};

// The handler may only write to a descriptor: the GUI thread reads the other end.
int g_pipe[2] = {-1, -1};
QSocketNotifier *g_notifier = nullptr;
std::function<void()> g_onRequest;
bool g_installed = false;
struct sigaction g_previous[3];

extern "C" void onEndSignal(int sig)
{
    const int saved = errno;
    const char byte = char(sig);
    if (g_pipe[1] >= 0) {
        ssize_t written = ::write(g_pipe[1], &byte, 1);
        (void)written;
    }
    errno = saved;
}

void readRequests()
{
    char bytes[16];
    while (::read(g_pipe[0], bytes, sizeof bytes) > 0) {
    }
    if (g_onRequest)
        g_onRequest();
}

} // namespace

void install(std::function<void()> onRequest)
{
    uninstall();
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, g_pipe) != 0) {
        g_pipe[0] = g_pipe[1] = -1;
        return;
    }
    g_onRequest = std::move(onRequest);
    g_notifier = new QSocketNotifier(g_pipe[0], QSocketNotifier::Read, QCoreApplication::instance());
    QObject::connect(g_notifier, &QSocketNotifier::activated, g_notifier, [] { readRequests(); });
    for (int i = 0; i < 3; ++i) {
        const int sig = EndSignals[i];
        struct sigaction action = {};
        action.sa_handler = onEndSignal;
        sigemptyset(&action.sa_mask);
        // The first signal asks; a second of the same kind ends the process at once.
        action.sa_flags = SA_RESTART | SA_RESETHAND;
        ::sigaction(sig, &action, &g_previous[i]);
        // A signal the hub was started ignoring (nohup) stays ignored.
        if (g_previous[i].sa_handler == SIG_IGN)
            ::sigaction(sig, &g_previous[i], nullptr);
    }
    g_installed = true;
}

void uninstall()
{
    // What was there before comes back, also where a first signal already put the default back.
    if (g_installed) {
        for (int i = 0; i < 3; ++i)
            ::sigaction(EndSignals[i], &g_previous[i], nullptr);
        g_installed = false;
    }
    delete g_notifier;
    g_notifier = nullptr;
    g_onRequest = nullptr;
    for (int &fd : g_pipe) {
        if (fd >= 0)
            ::close(fd);
        fd = -1;
    }
}

} // namespace EndRequests
