// Start-up of the real hub on the simulated devices: the time from starting "VORTAN HUB --simulate"
// to its main window being shown, and its memory once the window (with the three device cards, which
// the window builds before it is shown) is up. Runs under the X server of $DISPLAY, or an Xvfb of its
// own when there is none. Each run uses a private copy of the installation and private user folders.
//
// The time is measured twice: on the hub's real clock (target: 120 ms), and with the clock scaled to
// 0.1, which makes every wait the hub prescribes last a tenth of itself; the second is the hub's own
// work plus a tenth of its waits (target: 400 ms). A smaller scale would shorten the device threads'
// listen time-outs so far that they turn round busily and take the CPU the start-up is measured on.
// Each figure is given as the median and the least of the runs: on a machine that is busy with other
// work, the least is the nearer to what the hub itself takes. The load average is printed before and
// after, so a figure can be judged by how busy the machine was.
// Memory: resident and proportional set size one second after the window shows (target: resident
// under 48 MB).
//
// Other programs named on the command line are started the same way, one run of each after every
// run of the hub (same display, same fresh user folders, the same wait for a window at least
// --min-width pixels wide), and printed beside it:
//
//   bench_startup [--runs N] [--min-width PIXELS] ["PROGRAM [ARGUMENTS]"]...
//
// for example  bench_startup designer "/opt/other/configurator --no-splash"  . Each program is one
// argument, split like a shell splits a command line (quotes group). A window is the program's when
// its _NET_WM_PID is the program's process or one of its children, or, for a client that names no
// process, when it appeared after the program started. Memory is summed over the program's process
// and its children.

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QProcess>
#include <QSet>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <algorithm>
#include <cstdio>
#include <poll.h>
#include <signal.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr double TargetShownMs = 120.0;
constexpr double TargetScaledMs = 400.0;
constexpr double TargetResidentMb = 48.0;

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

// A window can go away between listing it and reading it (a peer's splash screen, say): Xlib's
// default handler would end the benchmark on the error that follows.
int ignoreXErrors(Display *, XErrorEvent *)
{
    return 0;
}

QString loadAverage()
{
    QFile f(QStringLiteral("/proc/loadavg"));
    if (!f.open(QIODevice::ReadOnly))
        return QStringLiteral("?");
    const QList<QByteArray> parts = f.readAll().split(' ');
    return parts.size() >= 3 ? QString::fromLatin1(parts.at(0) + ' ' + parts.at(1) + ' ' + parts.at(2))
                             : QStringLiteral("?");
}

// The process and every process below it.
QSet<qint64> processTree(qint64 root)
{
    QHash<qint64, qint64> parentOf;
    const QStringList entries = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString &entry : entries) {
        bool ok = false;
        const qint64 pid = entry.toLongLong(&ok);
        if (!ok)
            continue;
        QFile f(QStringLiteral("/proc/%1/stat").arg(pid));
        if (!f.open(QIODevice::ReadOnly))
            continue;
        const QByteArray stat = f.readAll();
        const QList<QByteArray> fields = stat.mid(stat.lastIndexOf(')') + 2).split(' ');
        if (fields.size() > 1)
            parentOf.insert(pid, fields.at(1).toLongLong());
    }
    QSet<qint64> tree{root};
    bool grew = true;
    while (grew) {
        grew = false;
        for (auto it = parentOf.cbegin(); it != parentOf.cend(); ++it) {
            if (!tree.contains(it.key()) && tree.contains(it.value())) {
                tree.insert(it.key());
                grew = true;
            }
        }
    }
    return tree;
}

// The top-level windows: the children of the root and, under a window manager that frames its
// clients, their children.
QList<Window> topLevelWindows(Display *dpy)
{
    QList<Window> windows;
    Window root = DefaultRootWindow(dpy), parent = 0, *children = nullptr;
    unsigned int count = 0;
    if (!XQueryTree(dpy, root, &root, &parent, &children, &count))
        return windows;
    for (unsigned int i = 0; i < count; ++i) {
        windows.append(children[i]);
        Window r = 0, p = 0, *inner = nullptr;
        unsigned int n = 0;
        if (XQueryTree(dpy, children[i], &r, &p, &inner, &n)) {
            for (unsigned int j = 0; j < n; ++j)
                windows.append(inner[j]);
            if (inner)
                XFree(inner);
        }
    }
    if (children)
        XFree(children);
    return windows;
}

// The process a window names in _NET_WM_PID, or 0.
qint64 windowPid(Display *dpy, Window window, Atom pidAtom)
{
    if (pidAtom == None)
        return 0;
    Atom type = None;
    int format = 0;
    unsigned long items = 0, after = 0;
    unsigned char *data = nullptr;
    qint64 pid = 0;
    if (XGetWindowProperty(dpy, window, pidAtom, 0, 1, False, XA_CARDINAL, &type, &format, &items, &after, &data)
            == Success
        && data) {
        if (items == 1 && format == 32)
            pid = qint64(*reinterpret_cast<unsigned long *>(data));
        XFree(data);
    }
    return pid;
}

// Whether a viewable top-level window of the program at least `minWidth` wide exists: one whose
// _NET_WM_PID is in `tree`, or one naming no process that was not there before the start.
bool windowShown(Display *dpy, const QSet<qint64> &tree, const QSet<Window> &before, int minWidth)
{
    const Atom pidAtom = XInternAtom(dpy, "_NET_WM_PID", True);
    for (const Window window : topLevelWindows(dpy)) {
        const qint64 pid = windowPid(dpy, window, pidAtom);
        if (pid ? !tree.contains(pid) : before.contains(window))
            continue;
        XWindowAttributes attrs;
        if (XGetWindowAttributes(dpy, window, &attrs) && attrs.map_state == IsViewable && attrs.width >= minWidth)
            return true;
    }
    return false;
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

struct Program
{
    QString label;
    QString executable;
    QStringList arguments;
    QString workingDirectory;
};

struct Run
{
    double shownMs = -1;
    double cpuMs = -1;
    long rssKb = -1;
    long pssKb = -1;
};

Run startOnce(const Program &program, const QString &display, double clockScale, int minWidth)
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
    env.insert(QStringLiteral("XDG_CACHE_HOME"), home.path() + QStringLiteral("/.cache"));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime.path());
    env.insert(QStringLiteral("VORTAN_CLOCK_SCALE"), QString::number(clockScale));
    env.remove(QStringLiteral("QT_XCB_GL_INTEGRATION"));

    Display *dpy = XOpenDisplay(display.toLocal8Bit().constData());
    if (!dpy) {
        std::fprintf(stderr, "bench_startup: the display %s cannot be opened\n", qPrintable(display));
        return run;
    }
    QSet<Window> before;
    for (const Window window : topLevelWindows(dpy))
        before.insert(window);
    XSelectInput(dpy, DefaultRootWindow(dpy), SubstructureNotifyMask);
    XSync(dpy, False);

    QProcess process;
    process.setProcessEnvironment(env);
    process.setWorkingDirectory(program.workingDirectory);
    process.setStandardOutputFile(QProcess::nullDevice());
    process.setStandardErrorFile(QProcess::nullDevice());
    QElapsedTimer timer;
    timer.start();
    process.start(program.executable, program.arguments);
    if (!process.waitForStarted(5000)) {
        std::fprintf(stderr, "bench_startup: %s did not start (%s)\n", qPrintable(program.executable),
                     qPrintable(process.errorString()));
        XCloseDisplay(dpy);
        return run;
    }
    const qint64 pid = process.processId();
    QSet<qint64> tree{pid};
    QElapsedTimer treeAge;
    treeAge.start();
    QElapsedTimer lastCheck;
    // The bench waits for the server to tell it of a window being mapped or resized rather than
    // asking it over and over: questions every millisecond took the server's time from the program
    // being started. A check every 20 ms covers what this does not see (a map inside a window
    // manager's frame).
    const int connection = ConnectionNumber(dpy);
    bool check = true;
    while (timer.elapsed() < 20000 && process.state() == QProcess::Running) {
        if (check) {
            lastCheck.start();
            // Children are looked for now and then: the program's own process is the usual owner.
            if (treeAge.elapsed() >= 50) {
                tree = processTree(pid);
                treeAge.restart();
            }
            if (windowShown(dpy, tree, before, minWidth)) {
                run.shownMs = double(timer.nsecsElapsed()) / 1e6;
                run.cpuMs = procCpuMs(pid);
                break;
            }
        }
        if (!XPending(dpy)) {
            pollfd wait{connection, POLLIN, 0};
            ::poll(&wait, 1, 20);
        }
        check = lastCheck.elapsed() >= 20;
        while (XPending(dpy)) {
            XEvent event;
            XNextEvent(dpy, &event);
            check = check || event.type == MapNotify || event.type == ConfigureNotify;
        }
    }
    if (run.shownMs < 0) {
        const QByteArray label = QFileInfo(program.executable).fileName().toLocal8Bit();
        if (process.state() == QProcess::NotRunning)
            std::fprintf(stderr, "bench_startup: %s ended (exit code %d) before showing a window\n", label.constData(),
                         process.exitCode());
        else
            std::fprintf(stderr, "bench_startup: %s showed no window within 20 s\n", label.constData());
    } else {
        QThread::msleep(1000);
        run.rssKb = 0;
        run.pssKb = 0;
        for (const qint64 member : processTree(pid)) {
            run.rssKb += qMax(0L, procKb(member, "status", "VmRSS:"));
            run.pssKb += qMax(0L, procKb(member, "smaps_rollup", "Pss:"));
        }
    }
    for (const qint64 member : processTree(pid)) {
        if (member != pid)
            ::kill(pid_t(member), SIGTERM);
    }
    process.terminate();
    if (!process.waitForFinished(5000)) {
        process.kill();
        process.waitForFinished(5000);
    }
    // The X server frees what the program left (its windows, their pixmaps) after the program has
    // gone, which takes it a tenth of a second or so. The next run starts on a server that is done
    // with that: its start would otherwise wait on the cleaning of another program's window.
    QThread::msleep(100);
    XSync(dpy, False);
    QThread::msleep(100);
    XSync(dpy, False);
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

struct Series
{
    std::vector<double> shown, cpu, rss, pss;
    int failed = 0;

    void add(const Run &r)
    {
        if (r.shownMs < 0) {
            ++failed;
            return;
        }
        shown.push_back(r.shownMs);
        cpu.push_back(r.cpuMs);
        rss.push_back(r.rssKb / 1024.0);
        pss.push_back(r.pssKb / 1024.0);
    }
};

const char *verdict(bool met)
{
    return met ? "met" : "NOT MET";
}

int usage()
{
    std::fprintf(stderr, "usage: bench_startup [--runs N] [--min-width PIXELS] [\"PROGRAM [ARGUMENTS]\"]...\n");
    return 2;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);

    int runs = 5;
    int minWidth = 400;
    QList<Program> peers;
    const QStringList args = app.arguments().mid(1);
    for (int i = 0; i < args.size(); ++i) {
        const QString &arg = args.at(i);
        if (arg == QLatin1String("--runs") || arg == QLatin1String("--min-width")) {
            bool ok = false;
            const int value = i + 1 < args.size() ? args.at(i + 1).toInt(&ok) : 0;
            if (!ok || value < 1)
                return usage();
            (arg == QLatin1String("--runs") ? runs : minWidth) = value;
            ++i;
            continue;
        }
        if (arg.startsWith(QLatin1String("--")))
            return usage();
        const QStringList words = QProcess::splitCommand(arg);
        if (words.isEmpty())
            return usage();
        Program peer;
        peer.label = arg;
        peer.executable = QStandardPaths::findExecutable(words.first());
        if (peer.executable.isEmpty() && QFileInfo(words.first()).isExecutable())
            peer.executable = QFileInfo(words.first()).absoluteFilePath();
        if (peer.executable.isEmpty()) {
            std::fprintf(stderr, "bench_startup: no program %s\n", qPrintable(words.first()));
            return 1;
        }
        peer.arguments = words.mid(1);
        peer.workingDirectory = QDir::tempPath();
        peers.append(peer);
    }

    XSetErrorHandler(ignoreXErrors);
    QString display = qEnvironmentVariable("DISPLAY");
    QProcess xvfb;
    if (display.isEmpty()) {
        const QString server = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
        if (server.isEmpty()) {
            std::fprintf(stderr, "bench_startup: no DISPLAY and no Xvfb\n");
            return 1;
        }
        // The server picks a display number no other server uses and writes it to its output: a
        // number of our own choosing could be another program's server, which runs then went to and
        // lost when it ended.
        xvfb.start(server, {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"),
                            QStringLiteral("0"), QStringLiteral("1920x1080x24"), QStringLiteral("-nolisten"),
                            QStringLiteral("tcp")});
        xvfb.waitForStarted(5000);
        QByteArray number;
        for (int i = 0; i < 100 && !number.endsWith('\n') && xvfb.state() == QProcess::Running; ++i) {
            xvfb.waitForReadyRead(50);
            number += xvfb.readAllStandardOutput();
        }
        bool up = false;
        if (!number.trimmed().isEmpty()) {
            display = QStringLiteral(":") + QString::fromLatin1(number.trimmed());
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
    Program hub;
    hub.label = QStringLiteral("VORTAN HUB --simulate");
    hub.executable = install.path() + QStringLiteral("/VORTAN HUB");
    hub.arguments = QStringList{QStringLiteral("--simulate")};
    hub.workingDirectory = install.path();

    std::printf("start-up of \"VORTAN HUB --simulate\" (median of %d runs, display %s, load average %s)\n", runs,
                qPrintable(display), qPrintable(loadAverage()));

    // Real clock, the peers interleaved run by run so that a change in the machine's load meets
    // every program alike.
    Series hubReal;
    QList<Series> peerSeries;
    for (int p = 0; p < peers.size(); ++p)
        peerSeries.append(Series());
    startOnce(hub, display, 1.0, minWidth); // warm the file cache
    for (const Program &peer : peers)
        startOnce(peer, display, 1.0, minWidth);
    for (int i = 0; i < runs; ++i) {
        hubReal.add(startOnce(hub, display, 1.0, minWidth));
        for (int p = 0; p < peers.size(); ++p)
            peerSeries[p].add(startOnce(peers.at(p), display, 1.0, minWidth));
    }
    if (hubReal.failed) {
        std::fprintf(stderr, "bench_startup: the window did not show\n");
        return 1;
    }
    const double shown = median(hubReal.shown);
    const double resident = median(hubReal.rss);
    std::printf("  real clock: window shown after %.0f ms, least %.0f ms (CPU used by then: %.0f ms), "
                "target < %.0f ms: %s\n",
                shown, least(hubReal.shown), median(hubReal.cpu), TargetShownMs, verdict(shown < TargetShownMs));
    std::printf("  memory once shown: resident %.1f MB, proportional %.1f MB, target resident < %.0f MB: %s\n",
                resident, median(hubReal.pss), TargetResidentMb, verdict(resident < TargetResidentMb));

    // Every wait the hub prescribes lasts a tenth of itself: what is left is the hub's own work and
    // little more. (Memory is read on the real clock only: shortened listener time-outs make the
    // idle threads turn round faster than they do.)
    Series hubScaled;
    startOnce(hub, display, 0.1, minWidth);
    for (int i = 0; i < runs; ++i)
        hubScaled.add(startOnce(hub, display, 0.1, minWidth));
    if (hubScaled.failed) {
        std::fprintf(stderr, "bench_startup: the window did not show\n");
        return 1;
    }
    const double scaled = median(hubScaled.shown);
    std::printf("  clock scaled to 0.1: window shown after %.0f ms, least %.0f ms (the hub's own work; CPU used "
                "by then: %.0f ms), target < %.0f ms: %s\n",
                scaled, least(hubScaled.shown), median(hubScaled.cpu), TargetScaledMs, verdict(scaled < TargetScaledMs));

    if (!peers.isEmpty()) {
        std::printf("side by side, started the same way (median of %d runs each, interleaved with the hub's):\n", runs);
        std::printf("  %-40s shown %6.0f ms (least %4.0f, CPU %4.0f), resident %6.1f MB, proportional %6.1f MB\n",
                    "VORTAN HUB --simulate", shown, least(hubReal.shown), median(hubReal.cpu), resident,
                    median(hubReal.pss));
        bool ahead = true;
        for (int p = 0; p < peers.size(); ++p) {
            const Series &s = peerSeries.at(p);
            const QByteArray label = peers.at(p).label.left(40).toLocal8Bit();
            if (s.shown.empty()) {
                std::printf("  %-40s showed no window at least %d pixels wide\n", label.constData(), minWidth);
                continue;
            }
            const double peerShown = median(s.shown);
            std::printf("  %-40s shown %6.0f ms (least %4.0f, CPU %4.0f), resident %6.1f MB, proportional %6.1f MB%s\n",
                        label.constData(), peerShown, least(s.shown), median(s.cpu), median(s.rss), median(s.pss),
                        s.failed ? " (some runs showed no window)" : "");
            ahead = ahead && shown < peerShown;
        }
        std::printf("  the hub's window is up before every peer's: %s\n", ahead ? "yes" : "NO");
    }
    std::printf("load average at the end: %s\n", qPrintable(loadAverage()));

    if (xvfb.state() == QProcess::Running) {
        xvfb.terminate();
        if (!xvfb.waitForFinished(3000))
            xvfb.kill();
        xvfb.waitForFinished(3000);
    }
    return 0;
}
