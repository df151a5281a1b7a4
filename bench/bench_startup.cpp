// Start-up of the real hub on the simulated devices: the time from starting "VORTAN HUB --simulate"
// to its main window being shown, and its memory once the window (with the three device cards, which
// the window builds before it is shown) is up. Runs under the X server of $DISPLAY, or an Xvfb of its
// own when there is none. Each run uses a private copy of the installation and private user folders.
//
// The time is measured twice: on the hub's real clock, and with the clock scaled to 0.1, which makes
// every wait the hub prescribes last a tenth of itself; the second is the hub's own work plus a tenth
// of its waits (target: 400 ms). A smaller scale would shorten the device threads' listen time-outs so
// far that they turn round busily and take the CPU the start-up is measured on. Each figure is given
// as the median and the least of the runs: on a machine that is busy with other work, the least is the
// nearer to what the hub itself takes.
// Memory: resident and proportional set size one second after the window shows (target: resident
// under 55 MB).

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <algorithm>
#include <cstdio>
#include <unistd.h>
#include <vector>

namespace {

bool copyTree(const QString &from, const QString &to)
{
    QDir src(from);
    if (!QDir().mkpath(to))
        return false;
    for (const QFileInfo &fi : src.entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden)) {
        const QString target = to + QLatin1Char('/') + fi.fileName();
        if (fi.isDir()) {
            if (!copyTree(fi.filePath(), target))
                return false;
        } else if (!QFile::copy(fi.filePath(), target)) {
            return false;
        }
    }
    return true;
}

// Whether a viewable top-level window of `pid` at least `minWidth` wide exists.
bool windowShown(Display *dpy, qint64 pid, int minWidth)
{
    const Atom pidAtom = XInternAtom(dpy, "_NET_WM_PID", True);
    if (pidAtom == None)
        return false;
    Window root = DefaultRootWindow(dpy), parent = 0, *children = nullptr;
    unsigned int count = 0;
    if (!XQueryTree(dpy, root, &root, &parent, &children, &count))
        return false;
    bool found = false;
    for (unsigned int i = 0; i < count && !found; ++i) {
        Atom type = None;
        int format = 0;
        unsigned long items = 0, after = 0;
        unsigned char *data = nullptr;
        if (XGetWindowProperty(dpy, children[i], pidAtom, 0, 1, False, XA_CARDINAL, &type, &format, &items,
                               &after, &data) == Success && data) {
            if (items == 1 && format == 32 && qint64(*reinterpret_cast<unsigned long *>(data)) == pid) {
                XWindowAttributes attrs;
                if (XGetWindowAttributes(dpy, children[i], &attrs) && attrs.map_state == IsViewable
                    && attrs.width >= minWidth)
                    found = true;
            }
            XFree(data);
        }
    }
    if (children)
        XFree(children);
    return found;
}

// One field of /proc/<pid>/status or smaps_rollup, in kB.
long procKb(qint64 pid, const char *file, const char *field)
{
    QFile f(QStringLiteral("/proc/%1/%2").arg(pid).arg(QLatin1String(file)));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    const QList<QByteArray> lines = f.readAll().split('\n');
    for (const QByteArray &line : lines) {
        if (line.startsWith(field)) {
            const QList<QByteArray> parts = line.simplified().split(' ');
            if (parts.size() >= 2)
                return parts.at(1).toLong();
        }
    }
    return -1;
}

// CPU time (user + system) the process has used so far, in ms.
double procCpuMs(qint64 pid)
{
    QFile f(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray stat = f.readAll();
    // The fields after the command name, which is in parentheses and may hold spaces.
    const QList<QByteArray> fields = stat.mid(stat.lastIndexOf(')') + 2).split(' ');
    if (fields.size() < 13)
        return -1;
    const double ticks = double(fields.at(11).toLongLong() + fields.at(12).toLongLong());
    return ticks * 1000.0 / double(sysconf(_SC_CLK_TCK));
}

struct Run
{
    double shownMs = -1;
    double cpuMs = -1;
    long rssKb = -1;
    long pssKb = -1;
};

Run startOnce(const QString &install, const QString &display, double clockScale)
{
    Run run;
    QTemporaryDir home;
    QTemporaryDir runtime;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DISPLAY"), display);
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    env.insert(QStringLiteral("HOME"), home.path());
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home.path() + QStringLiteral("/.config"));
    env.insert(QStringLiteral("XDG_DATA_HOME"), home.path() + QStringLiteral("/.local/share"));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime.path());
    env.insert(QStringLiteral("VORTAN_CLOCK_SCALE"), QString::number(clockScale));
    env.remove(QStringLiteral("QT_XCB_GL_INTEGRATION"));

    Display *dpy = XOpenDisplay(display.toLocal8Bit().constData());
    if (!dpy)
        return run;
    QProcess hub;
    hub.setProcessEnvironment(env);
    hub.setWorkingDirectory(install);
    hub.setStandardOutputFile(QProcess::nullDevice());
    hub.setStandardErrorFile(QProcess::nullDevice());
    QElapsedTimer timer;
    timer.start();
    hub.start(install + QStringLiteral("/VORTAN HUB"), {QStringLiteral("--simulate")});
    if (!hub.waitForStarted(5000)) {
        XCloseDisplay(dpy);
        return run;
    }
    while (timer.elapsed() < 20000 && hub.state() == QProcess::Running) {
        if (windowShown(dpy, hub.processId(), 400)) {
            run.shownMs = double(timer.nsecsElapsed()) / 1e6;
            run.cpuMs = procCpuMs(hub.processId());
            break;
        }
        QThread::usleep(1000);
    }
    if (run.shownMs >= 0) {
        QThread::msleep(1000);
        run.rssKb = procKb(hub.processId(), "status", "VmRSS:");
        run.pssKb = procKb(hub.processId(), "smaps_rollup", "Pss:");
    }
    hub.terminate();
    if (!hub.waitForFinished(5000)) {
        hub.kill();
        hub.waitForFinished(5000);
    }
    XCloseDisplay(dpy);
    return run;
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? -1 : v[v.size() / 2];
}

double least(const std::vector<double> &v)
{
    return v.empty() ? -1 : *std::min_element(v.begin(), v.end());
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);

    QString display = qEnvironmentVariable("DISPLAY");
    QProcess xvfb;
    if (display.isEmpty()) {
        const QString server = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
        if (server.isEmpty()) {
            std::fprintf(stderr, "bench_startup: no DISPLAY and no Xvfb\n");
            return 1;
        }
        display = QStringLiteral(":%1").arg(90 + int(QCoreApplication::applicationPid() % 400));
        xvfb.start(server, {display, QStringLiteral("-screen"), QStringLiteral("0"), QStringLiteral("1920x1080x24"),
                            QStringLiteral("-nolisten"), QStringLiteral("tcp")});
        xvfb.waitForStarted(5000);
        bool up = false;
        for (int i = 0; i < 100 && !up; ++i) {
            QThread::msleep(50);
            if (Display *dpy = XOpenDisplay(display.toLocal8Bit().constData())) {
                XCloseDisplay(dpy);
                up = true;
            }
        }
        if (!up) {
            std::fprintf(stderr, "bench_startup: Xvfb did not start\n");
            return 1;
        }
    }

    QTemporaryDir install;
    if (!copyTree(QStringLiteral(VORTAN_BIN_DIR), install.path())) {
        std::fprintf(stderr, "bench_startup: could not copy the installation\n");
        return 1;
    }

    const int runs = 5;
    std::printf("start-up of \"VORTAN HUB --simulate\" (median of %d runs, display %s)\n", runs,
                qPrintable(display));
    for (double scale : {1.0, 0.1}) {
        const bool real = scale == 1.0;
        std::vector<double> shown, cpu, rss, pss;
        startOnce(install.path(), display, scale); // warm the file cache
        for (int i = 0; i < runs; ++i) {
            const Run r = startOnce(install.path(), display, scale);
            if (r.shownMs < 0) {
                std::fprintf(stderr, "bench_startup: the window did not show\n");
                return 1;
            }
            shown.push_back(r.shownMs);
            cpu.push_back(r.cpuMs);
            rss.push_back(r.rssKb / 1024.0);
            pss.push_back(r.pssKb / 1024.0);
        }
        if (real) {
            std::printf("  real clock: window shown after %.0f ms, least %.0f ms (CPU used by then: %.0f ms)\n",
                        median(shown), least(shown), median(cpu));
            std::printf("  memory once shown: resident %.1f MB (target < 55 MB), proportional %.1f MB\n",
                        median(rss), median(pss));
        } else {
            // Every wait the hub prescribes lasts a tenth of itself: what is left is the hub's own
            // work and little more. (Memory is read on the real clock only: shortened listener
            // time-outs make the idle threads turn round faster than they do.)
            std::printf("  clock scaled to 0.1: window shown after %.0f ms, least %.0f ms (the hub's own work, "
                        "target < 400 ms; CPU used by then: %.0f ms)\n",
                        median(shown), least(shown), median(cpu));
        }
    }

    if (xvfb.state() == QProcess::Running) {
        xvfb.terminate();
        if (!xvfb.waitForFinished(3000))
            xvfb.kill();
        xvfb.waitForFinished(3000);
    }
    return 0;
}
