#include "DeviceFixture.h"
// The key-map synchronisation of a receiver keyboard: three layers and a macro stream of about
// 3 KB, on the simulated receiver answering at once. Prints the time it took against the sum of the
// pauses the protocol prescribes (30 ms before and 10 ms after each layer chunk, 100 ms before and
// 10 ms after each macro chunk), and the CPU the process spent meanwhile (the simulator's included,
// so the hub's own share is at most that). Targets: time within 2 % of the pauses, CPU under 2 % of
// one core. VORTAN_BENCH_SCALE scales the clock (1 = real time, the default).

#include "device/DeviceRecord.h"
#include "device/KeyMapUpload.h"
#include "device/QHid_Report_Thread.h"
#include "device/files/ProductRecord.h"
#include "device/files/QJsonConfing.h"
#include "base/CommonHelpers.h"
#include "platform/Clock.h"
#include "platform/sim/SimHidBackend.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <cstdio>
#include <ctime>

namespace {

double cpuMs()
{
    timespec ts;
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return ts.tv_sec * 1000.0 + ts.tv_nsec / 1e6;
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const double scale = qEnvironmentVariableIsSet("VORTAN_BENCH_SCALE")
                             ? qEnvironmentVariable("VORTAN_BENCH_SCALE").toDouble()
                             : 1.0;
    QTemporaryDir folder;
    setAppDirPathForTests(folder.path());

    // Five macros that together make a stream of about 3 KB, each as long as a macro can be
    // (150 steps: a key pressed and let go 75 times), on five keys of layer 0.
    QVector<QVector<uchar>> macros;
    for (int m = 0; m < 5; ++m) {
        QVector<uchar> macro;
        macro << 4 << 'B' << 'I' << 'G' << uchar('0' + m);
        for (int step = 0; step < KeyMapUpload::MaxMacroSteps / 2; ++step)
            macro << 0x00 << 0x00 << 0x10 << 0x1E << 0x80 << 0x00 << 0x10 << 0x1E;
        QJsonConfing(folder.path()).writeMacroFile(QStringLiteral("BIG%1").arg(m), QJsonConfing::encodeMdfData(macro), 1, 1);
        macros << macro;
    }

    SimHidBackend sim;
    setHidBackend(&sim);
    const quint32 id = sim.plug(SimDeviceSetup::kbdReceiver(DeviceFixture::product(), true));
    auto record = DeviceRecord::open(&sim, sim.device(id)->path());
    record->reportId = 0x13;
    record->kind = YKEYBORD;
    record->link = LinkWirelessOnline;
    record->deviceId = id;

    QVector<KeyMapUpload::Layer> layers(3);
    for (int m = 0; m < macros.size(); ++m) {
        KeyMapUpload::KeyAssignment key;
        key.type = 3;
        key.keyName = QStringLiteral("KEY_%1").arg(m);
        key.text = QStringLiteral("BIG%1").arg(m);
        layers[0].insert(key.keyName, key);
    }
    KeyMapSyncContext context;
    context.productName = QStringLiteral("KB1");
    context.macroDir = folder.path();
    for (int m = 0; m < macros.size(); ++m)
        context.keyPos.insert(QStringLiteral("KEY_%1").arg(m), 16 + 4 * m);
    context.readLayers = [layers](const QString &) { return layers; };

    const QByteArray stream = KeyMapUpload::buildMacroStream(macros);
    const int layerChunks = (520 - 8 + 13) / 14;
    const int macroChunks = (stream.size() - 8 + 13) / 14;
    const double prescribedMs = (3 * layerChunks * (30 + 10) + macroChunks * (100 + 10)) * scale;

    Clock::setScale(scale);
    QHid_Report_Thread thread;
    thread.setDevice(record);
    thread.setDeviceId(id);
    const double cpu0 = cpuMs();
    QElapsedTimer wall;
    wall.start();
    const bool ok = thread.requestKeyMapSync(QStringLiteral("bench.xml"), 0, false, false, true, context);
    const double elapsedMs = wall.nsecsElapsed() / 1e6;
    const double cpu = cpuMs() - cpu0;
    thread.cancel();

    std::printf("receiver key-map sync: 3 layers (%d chunks each), macro stream %d bytes (%d chunks), %s\n",
                layerChunks, int(stream.size()), macroChunks, ok ? "ok" : "FAILED");
    std::printf("  time %.1f ms, prescribed pauses %.1f ms, over them %.2f %% (target < 2 %%)\n", elapsedMs,
                prescribedMs, prescribedMs > 0 ? (elapsedMs - prescribedMs) * 100.0 / prescribedMs : 0.0);
    std::printf("  CPU %.1f ms = %.2f %% of one core (target < 2 %%)\n", cpu, elapsedMs > 0 ? cpu * 100.0 / elapsedMs : 0.0);
    std::printf("  protocol errors counted by the device: %d\n", sim.device(id)->errors().total());
    setHidBackend(nullptr);
    return ok ? 0 : 1;
}
