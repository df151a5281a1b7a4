// Cost of the lighting preview as a user meets it: the largest keyboard (PRD3, 99 keys) on a
// simulated cable keyboard, its page open in the main window on the lighting view, each built-in
// effect at top speed and full brightness, multicolour on, for a few seconds. The preview thread
// hands its frames over to the on-screen keyboard, which repaints at most once per screen frame.
// Measured twice: at the window's own size (1100 x 904), where the board is fitted to its area,
// and in a wider window, where the board shows the picture at its own size (scale 1, the most
// pixels a frame can touch).
// Printed per effect: the process's CPU per second of preview (generator, hand-over and paint),
// frames handed over per second against the effect's own rate, the board's paints per second and
// the paints per second of the board's parents (every widget the window paints under the board:
// a board that leaves its parents to paint again under each frame pays for their backgrounds too).
// The CPU figure is the median of one-second windows, with the mean of the whole run beside it,
// and the GUI thread's CPU per paint of the board after them.
// VORTAN_BENCH_SECONDS sets the seconds per effect (default 5); VORTAN_BENCH_EFFECTS a comma list of
// effect codes to run (default all); VORTAN_BENCH_SIZES "fitted", "full" or both (default both).

#include "TestSupport.h"

#include "device/HID_API.h"
#include "device/QHid_Threads_Manage.h"
#include "device/QKeyLableItem.h"
#include "device/files/ProductRecord.h"
#include "frame/MainWidget.h"
#include "lighting/QBaseEffctThread.h"
#include "pages/QLStyleKeybordTabWidget.h"
#include "pages/QMultifunKeyBoard.h"
#include "platform/AudioLoopback.h"
#include "platform/Clock.h"
#include "platform/DeviceBackends.h"
#include "platform/sim/SimAudioLoopback.h"
#include "platform/sim/SimHidBackend.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QPointer>
#include <QRadioButton>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <vector>

namespace {

constexpr double TargetPercent = 2.0;

double processCpuMs()
{
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return double(ts.tv_sec) * 1e3 + double(ts.tv_nsec) / 1e6;
}

double threadCpuUs()
{
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return double(ts.tv_sec) * 1e6 + double(ts.tv_nsec) / 1e3;
}

// Counts the paint events of the board and of the widgets that hold it, and times the board's:
// the CPU of a paint alone, which the machine's other load sways far less than the process's
// share of a core, with its wake-ups.
class PaintCounter : public QObject
{
public:
    QObject *board = nullptr;
    int boardPaints = 0;
    int parentPaints = 0;
    double boardPaintUs = 0;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint) {
            if (watched == board || watched->parent() == board) {
                ++boardPaints;
                // Handled here, timed, in place of the rest of the delivery.
                const double t0 = threadCpuUs();
                watched->event(event);
                boardPaintUs += threadCpuUs() - t0;
                return true;
            }
            ++parentPaints;
        }
        return QObject::eventFilter(watched, event);
    }
};

struct Effect
{
    int code;
    const char *name;
    int pauseMs; // the effect's rest per tick at speed 4
};

void idle(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

bool waitFor(const std::function<bool()> &done, int ms)
{
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > ms)
            return false;
        idle(10);
    }
    return true;
}

} // namespace

int main(int argc, char **argv)
{
    // The figures only: the forms' and platform's warnings say nothing about them.
    qInstallMessageHandler([](QtMsgType type, const QMessageLogContext &, const QString &message) {
        if (type == QtCriticalMsg || type == QtFatalMsg)
            std::fprintf(stderr, "%s\n", qPrintable(message));
    });
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("QT_LOGGING_RULES", "*.debug=false;qt.qpa.*=false");
    TestSupport::isolateUserFolders();
    QApplication app(argc, argv);
    app.setAttribute(Qt::AA_Use96Dpi, true);
    TestSupport::TestInstall install;
    if (!install.isValid()) {
        std::fprintf(stderr, "bench_lighting_preview: no installation data\n");
        return 1;
    }
    const int seconds = qEnvironmentVariableIsSet("VORTAN_BENCH_SECONDS")
                            ? qMax(1, qEnvironmentVariableIntValue("VORTAN_BENCH_SECONDS"))
                            : 5;
    const QStringList only = qEnvironmentVariable("VORTAN_BENCH_EFFECTS").split(QLatin1Char(','), Qt::SkipEmptyParts);
    const QString sizes = qEnvironmentVariable("VORTAN_BENCH_SIZES");

    const ProductRecord prd3 = TestSupport::shippedProduct(QStringLiteral("PRD3"));
    auto *sim = new SimHidBackend;
    setHidBackend(sim);
    setDeviceNotifier(sim->notifier());
    // A sound output that stays silent: the page opens without the no-sound message, and the
    // capture runs only on the music tab, which the benchmark leaves alone.
    setAudioLoopbackFactory([] { return SimAudioLoopback::idle(); });
    const quint32 id = sim->plug(SimDeviceSetup::kbdCable(prd3));

    // The flow's own waits (card click, effect changes) at a twentieth of real time; the animation
    // runs in real time.
    Clock::setScale(0.05);
    auto *main = new MainWidget;
    main->show();
    const QSize ownSize = main->size();
    HID_API *api = main->mHID_API;
    QLStyleKeybordTabWidget *page = main->mKeybordTabWidget;
    const auto settle = [&] { return waitFor([&] { return api->threadsManage()->isIdle(); }, 10000); };
    for (int attempt = 0; attempt < 3 && main->pageContainer()->currentIndex() != 2; ++attempt) {
        if (!waitFor([&] { return !api->deviceCards().value(id).isNull(); }, 10000) || !settle())
            break;
        if (QKeyLableItem *card = api->deviceCards().value(id).data())
            card->on_test();
    }
    if (main->pageContainer()->currentIndex() != 2) {
        std::fprintf(stderr, "bench_lighting_preview: the keyboard page of the simulated PRD3 did not open\n");
        return 1;
    }
    settle();
    page->findChild<QRadioButton *>(QStringLiteral("ButLight"))->click();
    settle();
    QPointer<QMultifunKeyBoard> board = page->keyBoard();
    if (!board || board->pageMode != 1 || board->keys().isEmpty()) {
        std::fprintf(stderr, "bench_lighting_preview: the lighting view did not open\n");
        return 1;
    }

    // The board's paints are its own and those of the widgets it holds (the keys draw nothing in
    // the lighting view).
    PaintCounter counter;
    counter.board = board;
    board->installEventFilter(&counter);
    for (QWidget *w : board->findChildren<QWidget *>())
        w->installEventFilter(&counter);
    for (QWidget *w = board->parentWidget(); w; w = w->parentWidget())
        w->installEventFilter(&counter);

    QBaseEffctThread &preview = *effectThreadInstance();
    // Counted on the preview thread as they leave it: a counter on the GUI thread would add a
    // queued call of its own to every frame.
    std::atomic<int> frames{0};
    QObject::connect(&preview, &QBaseEffctThread::DispTicks, &counter,
                     [&](const PreviewTicks &ticks) { frames += ticks.size(); }, Qt::DirectConnection);

    // What one wake-up of a thread costs this machine: a bare 60 Hz timer, for comparison.
    preview.On_StopThread();
    idle(300);
    double baseline = 0;
    {
        QTimer beat;
        beat.setTimerType(Qt::PreciseTimer);
        beat.start(16);
        const double base0 = processCpuMs();
        QElapsedTimer baseWall;
        baseWall.start();
        idle(1000);
        baseline = (processCpuMs() - base0) * 100.0 / double(baseWall.elapsed());
    }

    const Effect list[] = {{81, "FIXED_ON", 200},          {82, "RESPIRE", 30},        {83, "RAINBOW", 30},
                           {85, "RAINDROPS", 30},          {90, "RETRO_SNAKE", 30},    {91, "NEON_STREAM", 30},
                           {93, "SINE_WAVE", 70},          {94, "ROTATING_WINDMILL", 10},
                           {95, "COLORFUL_WATERFALL", 90}, {96, "BLOSSOMING", 10}};
    std::printf("Lighting preview, PRD3 (%d keys) on the keyboard page of the main window, speed 4, brightness 4, "
                "multicolour on, %d s per effect\n",
                int(board->keys().size()), seconds);
    std::printf("a bare 60 Hz timer costs this machine %.2f %% of one core (not subtracted below)\n", baseline);

    struct Where
    {
        const char *name;
        QSize window;
    };
    // Wide enough for the picture at its own size.
    const QSize wide(ownSize.width() + 800, ownSize.height());
    std::vector<Where> wheres;
    if (sizes.isEmpty() || sizes.contains(QLatin1String("fitted")))
        wheres.push_back({"fitted", ownSize});
    if (sizes.isEmpty() || sizes.contains(QLatin1String("full")))
        wheres.push_back({"full", wide});

    double worst = 0;
    QString worstName;
    for (const Where &where : wheres) {
        main->resize(where.window);
        idle(300);
        if (!board) {
            std::fprintf(stderr, "bench_lighting_preview: the board went away\n");
            return 1;
        }
        std::printf("\nwindow %d x %d, board %d x %d at scale %.3f\n", main->width(), main->height(), board->width(),
                    board->height(), board->displayScale());
        std::printf("%-20s %8s %8s %10s %12s %9s %14s %9s\n", "effect", "CPU %", "mean", "frames/s", "effect rate",
                    "paints/s", "parent paints/s", "us/paint");
        for (const Effect &e : list) {
            if (!only.isEmpty() && !only.contains(QString::number(e.code)))
                continue;
            preview.on_ChangLightModel(e.code, 1, 4, 4, 255, 0, 0);
            idle(300); // settle
            frames = 0;
            counter.boardPaints = 0;
            counter.parentPaints = 0;
            counter.boardPaintUs = 0;
            // One-second windows: the median stands for the effect, the whole run's mean is shown
            // beside it. A shared machine's bursts (other builds, the host) land in a few windows.
            std::vector<double> windows;
            const double cpu0 = processCpuMs();
            QElapsedTimer wall;
            wall.start();
            for (int w = 0; w < seconds; ++w) {
                const double c0 = processCpuMs();
                const qint64 t0 = wall.elapsed();
                idle(1000);
                windows.push_back((processCpuMs() - c0) * 100.0 / double(wall.elapsed() - t0));
            }
            const double ms = double(wall.elapsed());
            const double mean = (processCpuMs() - cpu0) * 100.0 / ms;
            std::sort(windows.begin(), windows.end());
            const double cpu = windows.size() % 2
                                   ? windows[windows.size() / 2]
                                   : (windows[windows.size() / 2 - 1] + windows[windows.size() / 2]) / 2;
            const double fps = frames.load() * 1000.0 / ms;
            const double paints = counter.boardPaints * 1000.0 / ms;
            const double parentPaints = counter.parentPaints * 1000.0 / ms;
            preview.On_StopThread();
            const double usPerPaint = counter.boardPaints ? counter.boardPaintUs / counter.boardPaints : 0.0;
            std::printf("%-20s %7.2f%% %7.2f%% %10.1f %12.1f %9.1f %14.1f %9.1f\n", e.name, cpu, mean, fps,
                        1000.0 / e.pauseMs, paints, parentPaints, usPerPaint);
            std::fflush(stdout);
            if (cpu > worst) {
                worst = cpu;
                worstName = QStringLiteral("%1 (%2)").arg(QLatin1String(e.name), QLatin1String(where.name));
            }
        }
    }
    std::printf("\nCPU %%: the median of one-second windows; mean: over the whole run; us/paint: the GUI thread's\n"
                "CPU per paint of the board (its part with the keys included).\n");
    std::printf("most costly: %s at %.2f %% of one core (target < %.0f %%): %s\n", qPrintable(worstName), worst,
                TargetPercent, worst < TargetPercent ? "within target" : "OVER TARGET");
    std::fflush(stdout);
    preview.On_StopThread();
    delete main;
    setDeviceNotifier(nullptr);
    setHidBackend(nullptr);
    delete sim;
    setAudioLoopbackFactory(nullptr);
    return 0;
}
