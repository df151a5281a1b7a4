#include "DeviceFixture.h"
// Host-side cost of the device exchanges, on the simulated devices with the clock unscaled and
// every reply available at once: what the hub adds to the pauses the protocol prescribes. Prints
// one line per exchange. VORTAN_BENCH_SCALE=0 drops the pauses altogether, leaving the host's own work.

#include "device/DeviceRecord.h"
#include "device/HID_API.h"
#include "device/KeyboardLink.h"
#include "device/files/ProductRecord.h"
#include "platform/Clock.h"
#include "platform/sim/SimHidBackend.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QPair>
#include <QVector>

#include <cstdio>
#include <ctime>
#include <functional>

namespace {

qint64 threadCpuNs()
{
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return qint64(ts.tv_sec) * 1000000000LL + ts.tv_nsec;
}

struct Figures
{
    double wallMs = 0;
    double cpuMs = 0;
};

Figures measure(int runs, const std::function<void()> &exchange)
{
    exchange(); // warm-up
    QElapsedTimer wall;
    const qint64 cpu0 = threadCpuNs();
    wall.start();
    for (int i = 0; i < runs; ++i)
        exchange();
    Figures f;
    f.wallMs = double(wall.nsecsElapsed()) / 1e6 / runs;
    f.cpuMs = double(threadCpuNs() - cpu0) / 1e6 / runs;
    return f;
}

// How much longer than asked the operating system keeps a thread asleep: it belongs to neither
// the protocol nor the hub, so it is measured apart and reported apart.
double overshootMs(int ms)
{
    const int runs = 20;
    QElapsedTimer wall;
    wall.start();
    for (int i = 0; i < runs; ++i)
        Clock::sleep(ms);
    return double(wall.nsecsElapsed()) / 1e6 / runs - ms;
}

// pauses: the prescribed pauses of one exchange, as (length in ms, count).
void report(const char *name, const Figures &f, const QVector<QPair<int, int>> &pauses)
{
    double nominal = 0, overshoot = 0;
    for (const auto &pause : pauses) {
        nominal += pause.first * pause.second;
        overshoot += overshootMs(pause.first) * pause.second;
    }
    const double hostMs = f.wallMs - nominal - overshoot;
    std::printf("%-26s wall %9.3f ms  pauses %7.1f ms  sleep overshoot %6.3f ms  host %7.3f ms", name, f.wallMs,
                nominal, overshoot, hostMs);
    if (nominal > 0)
        std::printf(" (%5.2f %% of the pauses)", 100.0 * hostMs / nominal);
    std::printf("\n");
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    Clock::setScale(qEnvironmentVariableIsSet("VORTAN_BENCH_SCALE") ? qEnvironmentVariable("VORTAN_BENCH_SCALE").toDouble() : 1.0);

    SimHidBackend sim;
    auto cable = DeviceFixture::open(sim, sim.plug(SimDeviceSetup::kbdCable(DeviceFixture::product())), YKEYBORD, LinkWired);
    auto receiver = DeviceFixture::open(sim, sim.plug(SimDeviceSetup::kbdReceiver(DeviceFixture::product())), YKEYBORD, LinkWirelessOnline);
    KeyboardLink cableLink(cable);
    KeyboardLink receiverLink(receiver);

    std::printf("host-side cost per exchange (simulated devices, clock unscaled, replies at once)\n");
    // A cable read: request, the prescribed 20 ms, reply.
    report("cable config read", measure(20, [&] { cableLink.readConfigBlock(); }), {{20, 1}});
    report("cable base map read", measure(20, [&] { cableLink.readBaseColorMap(); }), {{20, 1}});
    // A receiver read has no fixed pause: every chunk is there at once.
    report("receiver config read", measure(50, [&] { receiverLink.readConfigBlock(); }), {});
    report("receiver base map read", measure(50, [&] { receiverLink.readBaseColorMap(); }), {});
    // A receiver write: 30 ms before each chunk and 10 ms before its echo is read.
    uchar image[520] = {};
    image[514] = 0x5A; // the base map's trailer, which the keyboard checks
    image[515] = 0xA5;
    report("receiver config write", measure(3, [&] { receiverLink.writeChunked(image, 136, 0x04); }),
           {{30, 10}, {10, 10}});
    report("receiver base map write", measure(2, [&] { receiverLink.writeChunked(image, 520, 0x09); }),
           {{30, 37}, {10, 37}});

    // A music frame: header and hand-off to the backend, from the GUI thread.
    HID_API api;
    api.setCurrentDeviceForTests(cable);
    uchar frame[520] = {};
    const int frames = 20000;
    const Figures music = measure(frames, [&] {
        frame[8] = uchar(frame[8] + 1);
        api.on_Usb_DispAudio(frame);
    });
    std::printf("%-28s cpu %7.2f us per frame (target < 50 us)\n", "music frame (520 bytes)", music.cpuMs * 1000.0);
    std::printf("protocol errors counted by the simulator: %d\n", sim.totalErrors());
    return sim.totalErrors() == 0 ? 0 : 1;
}
