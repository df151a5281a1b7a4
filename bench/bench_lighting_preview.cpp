// Cost of the lighting preview: each built-in effect of the largest keyboard (PRD3, 99 keys) runs
// at top speed and full brightness, multicolour on, for a few seconds. The preview thread hands
// over one frame per tick to the on-screen keyboard itself, shown on the offscreen screen in the
// lighting mode: its keys take the colours and repaint at most once per screen frame. Printed per
// effect: the process's CPU per second of preview (generator, hand-over and paint), frames handed
// over per second against the effect's own rate, and the board's repaints per second.
// The CPU figure is the median of one-second windows, with the mean of the whole run beside it.
// VORTAN_BENCH_SECONDS sets the seconds per effect (default 5); VORTAN_BENCH_EFFECTS a comma list of
// effect codes to run (default all).

#include "TestSupport.h"

#include "base/CurrentProduct.h"
#include "device/files/By_KeyBord_Key_Info_toXml.h"
#include "lighting/QBaseEffctThread.h"
#include "pages/QMultifunKeyBoard.h"
#include "platform/AudioLoopback.h"
#include "platform/Clock.h"
#include "platform/sim/SimAudioLoopback.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QImage>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <vector>

namespace {

double processCpuMs()
{
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return double(ts.tv_sec) * 1e3 + double(ts.tv_nsec) / 1e6;
}

// Counts the board window's repaints (one per update request that finds something to paint).
class RepaintCounter : public QObject
{
public:
    int repaints = 0;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::UpdateRequest)
            ++repaints;
        return QObject::eventFilter(watched, event);
    }
};

struct Effect
{
    int code;
    const char *name;
    int pauseMs; // the effect's rest per tick at speed 4
};

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("QT_LOGGING_RULES", "*.debug=false");
    TestSupport::isolateUserFolders();
    QApplication app(argc, argv);
    TestSupport::TestInstall install({QStringLiteral("Products/PRD3")});
    if (!install.isValid()) {
        std::fprintf(stderr, "bench_lighting_preview: no installation data\n");
        return 1;
    }
    setCurrentProductSource([] { return QStringLiteral("PRD3"); });
    Clock::setScale(0.05); // only the effect change's own waits; the animation runs in real time
    const int seconds = qEnvironmentVariableIsSet("VORTAN_BENCH_SECONDS")
                            ? qMax(1, qEnvironmentVariableIntValue("VORTAN_BENCH_SECONDS"))
                            : 5;

    QString infoName, infoId, images, audio, layers;
    short typ = 0;
    uchar diyNum = 0, model = 0;
    QMap<uchar, KeyEffectRecord> effects;
    auto layout = By_KeyBord_Key_Info_toXml().readKeyboardLayout(
        install.filePath(QStringLiteral("Products/PRD3/PRD3_KeyBoed.xml")), &infoName, &infoId, &images, &audio,
        &layers, &typ, &effects, &diyNum, &model);
    const QImage picture(install.filePath(QStringLiteral("Products/PRD3/") + images.section(QLatin1Char('|'), 0, 0)));
    if (picture.isNull() || layout.value(0).isEmpty()) {
        std::fprintf(stderr, "bench_lighting_preview: PRD3's layout or picture is missing\n");
        return 1;
    }
    // The on-screen keyboard as the keyboard page holds it, in the lighting mode.
    setAudioLoopbackFactory([] { return SimAudioLoopback::failing(AudioLoopback::NoDevice); });
    QMultifunKeyBoard board;
    board.buildKeyButtons(layout.value(0), true);
    By_KeyBord_Key_Info_toXml::freeKeyLayoutMap(layout);
    board.setKeyboardImage(install.filePath(QStringLiteral("Products/PRD3/") + images.section(QLatin1Char('|'), 0, 0)));
    board.setPageMode(1);
    board.show();
    RepaintCounter counter;
    board.installEventFilter(&counter);

    QBaseEffctThread &preview = *effectThreadInstance();
    // Counted on the preview thread as they leave it: a counter on the GUI thread would add a
    // queued call of its own to every frame.
    std::atomic<int> frames{0};
    QObject::connect(&preview, &QBaseEffctThread::DispTicks, &counter,
                     [&](const PreviewTicks &ticks) { frames += ticks.size(); }, Qt::DirectConnection);

    const auto idle = [&](int ms) {
        QEventLoop loop;
        QTimer::singleShot(ms, &loop, &QEventLoop::quit);
        loop.exec();
    };

    // What one wake-up of a thread costs this machine: a bare 60 Hz timer, for comparison.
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
    std::printf("Lighting preview, PRD3 (%d keys) on the on-screen keyboard, speed 4, brightness 4, multicolour on, "
                "%d s per effect\n",
                int(board.keys().size()), seconds);
    std::printf("a bare 60 Hz timer costs this machine %.2f %% of one core (not subtracted below)\n\n", baseline);
    std::printf("%-20s %8s %8s %10s %12s %9s\n", "effect", "CPU %", "mean", "frames/s", "effect rate", "paints/s");
    double worst = 0;
    const char *worstName = "";
    const QStringList only = qEnvironmentVariable("VORTAN_BENCH_EFFECTS").split(QLatin1Char(','), Qt::SkipEmptyParts);
    for (const Effect &e : list) {
        if (!only.isEmpty() && !only.contains(QString::number(e.code)))
            continue;
        preview.on_ChangLightModel(e.code, 1, 4, 4, 255, 0, 0);
        idle(300); // settle
        frames = 0;
        counter.repaints = 0;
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
        const double cpu = windows.size() % 2 ? windows[windows.size() / 2]
                                              : (windows[windows.size() / 2 - 1] + windows[windows.size() / 2]) / 2;
        const double fps = frames.load() * 1000.0 / ms;
        const double paints = counter.repaints * 1000.0 / ms;
        preview.On_StopThread();
        std::printf("%-20s %7.2f%% %7.2f%% %10.1f %12.1f %9.1f\n", e.name, cpu, mean, fps, 1000.0 / e.pauseMs, paints);
        if (cpu > worst) {
            worst = cpu;
            worstName = e.name;
        }
    }
    std::printf("\nCPU %%: the median of one-second windows; mean: over the whole run.\n");
    std::printf("most costly: %s at %.2f %% of one core (target < 3 %%): %s\n", worstName, worst,
                worst < 3.0 ? "within target" : "OVER TARGET");
    board.hide();
    setCurrentProductSource(nullptr);
    setAudioLoopbackFactory(nullptr);
    return 0;
}
