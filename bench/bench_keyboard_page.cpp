// Opening the keyboard page of the largest layout (PRD3, 99 keys) on a simulated cable keyboard:
// from the moment the card click's configuration read has ended to the page shown (laid out and
// painted once), as a card click does it. Measured with the hub's clock at 0, so the flow's fixed
// waits take no time and what is left is the host's own work; printed for the first open and the
// median and worst of the next ones, in wall time and the process's CPU time, against the target
// of 80 ms. The page's own memory is the heap the loaded page holds over the empty page (glibc's
// count of bytes in use), target under 10 MB; repeated opens must not make it grow.
// VORTAN_BENCH_OPENS sets the number of opens after the first (default 20).

#include "TestSupport.h"

#include "device/HID_API.h"
#include "device/QKeyLableItem.h"
#include "device/files/ProductRecord.h"
#include "frame/MainWidget.h"
#include "pages/QLStyleKeybordTabWidget.h"
#include "pages/QMultifunKeyBoard.h"
#include "platform/AudioLoopback.h"
#include "platform/Clock.h"
#include "platform/DeviceBackends.h"
#include "platform/sim/SimAudioLoopback.h"
#include "platform/sim/SimHidBackend.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTabWidget>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <malloc.h>

namespace {

double processCpuMs()
{
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return double(ts.tv_sec) * 1e3 + double(ts.tv_nsec) / 1e6;
}

// Heap bytes in use, after the deferred deletions have run.
qint64 heapInUse()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    malloc_trim(0);
    const struct mallinfo2 info = mallinfo2();
    return qint64(info.uordblks) + qint64(info.hblkhd);
}

struct Open
{
    double wallMs = 0;
    double cpuMs = 0;
};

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
    TestSupport::TestInstall install;
    if (!install.isValid()) {
        std::fprintf(stderr, "bench_keyboard_page: no installation data\n");
        return 1;
    }
    const int opens = qEnvironmentVariableIsSet("VORTAN_BENCH_OPENS")
                          ? qMax(3, qEnvironmentVariableIntValue("VORTAN_BENCH_OPENS"))
                          : 20;

    const ProductRecord prd3 = TestSupport::shippedProduct(QStringLiteral("PRD3"));
    auto *sim = new SimHidBackend;
    setHidBackend(sim);
    setDeviceNotifier(sim->notifier());
    // An output to capture from: the page opens without the no-audio message.
    setAudioLoopbackFactory([] { return SimAudioLoopback::idle(); });
    const quint32 id = sim->plug(SimDeviceSetup::kbdCable(prd3));

    // The device side's waits at a twentieth of real time until the read has ended.
    Clock::setScale(0.05);
    auto *main = new MainWidget;
    main->resize(1500, 904);
    main->show();
    HID_API *api = main->mHID_API;
    QLStyleKeybordTabWidget *page = main->mKeybordTabWidget;
    QKeyLableItem *card = api->deviceCards().value(id).data();
    if (!card) {
        std::fprintf(stderr, "bench_keyboard_page: the simulated PRD3 has no card\n");
        return 1;
    }

    // The click itself, up to the end of the configuration read.
    bool online = true;
    bool readResult = false;
    MouseDpiState mouse;
    api->on_ItemList_itemClicked(card, online, mouse, readResult);
    if (!api->waitForConfigRead(id) || !api->deviceById(id)->configRead.load()) {
        std::fprintf(stderr, "bench_keyboard_page: the configuration read failed\n");
        return 1;
    }
    page->releaseKeyboardPage();
    Clock::setScale(0.0);
    const qint64 emptyHeap = heapInUse();

    const auto openOnce = [&] {
        Open o;
        QElapsedTimer wall;
        const double cpu0 = processCpuMs();
        wall.start();
        main->toKeybordEditPage(QStringLiteral("PRD3"));
        // Shown: laid out and painted once.
        main->repaint();
        QCoreApplication::processEvents();
        o.wallMs = double(wall.nsecsElapsed()) / 1e6;
        o.cpuMs = processCpuMs() - cpu0;
        return o;
    };

    const Open first = openOnce();
    const int keys = page->keyBoard()->keys().size();
    const qint64 loadedHeap = heapInUse();
    QVector<Open> next;
    for (int i = 0; i < opens; ++i)
        next.append(openOnce());
    const qint64 loadedHeapLater = heapInUse();

    QVector<double> wall, cpu;
    for (const Open &o : next) {
        wall.append(o.wallMs);
        cpu.append(o.cpuMs);
    }
    std::sort(wall.begin(), wall.end());
    std::sort(cpu.begin(), cpu.end());
    const double medianWall = wall.at(wall.size() / 2);
    const double medianCpu = cpu.at(cpu.size() / 2);
    const double worstWall = wall.last();
    const double pageMb = double(loadedHeap - emptyHeap) / (1024.0 * 1024.0);
    const double growthKb = double(loadedHeapLater - loadedHeap) / 1024.0;

    std::printf("Keyboard page of PRD3 (%d keys) on a simulated cable keyboard, from the configuration read's end\n"
                "to the page shown; the hub's clock at 0 (its fixed waits take no time)\n\n",
                keys);
    std::printf("%-22s %10s %10s\n", "open", "wall ms", "CPU ms");
    std::printf("%-22s %10.1f %10.1f\n", "first", first.wallMs, first.cpuMs);
    std::printf("%-22s %10.1f %10.1f\n", "median of the next", medianWall, medianCpu);
    std::printf("%-22s %10.1f %10.1f\n", "worst of the next", worstWall, cpu.last());
    std::printf("\npage shown in %.1f ms (first %.1f ms), target < 80 ms: %s\n", medianWall, first.wallMs,
                qMax(medianWall, first.wallMs) < 80.0 ? "within target" : "OVER TARGET");
    std::printf("page's own heap %.2f MB over the empty page, target < 10 MB: %s\n", pageMb,
                pageMb < 10.0 ? "within target" : "OVER TARGET");
    std::printf("heap after %d more opens: %+.1f KB\n", opens, growthKb);

    delete main;
    setAudioLoopbackFactory(nullptr);
    setDeviceNotifier(nullptr);
    setHidBackend(nullptr);
    delete sim;
    return 0;
}
