// Music lighting's capture on a test source, for 10 s at the capture's own pace: a 1 kHz sine is
// captured, turned into a spectrum on the capture thread and handed to the GUI thread. Prints the
// spectra per second, the CPU the whole process used per second, the delay from a packet's arrival
// in the hub to its spectrum's hand-off (the signal on the capture thread) and to its receipt on the
// GUI thread, and the age of the sound at receipt. The transform alone is measured apart.
//
// VORTAN_BENCH_SECONDS sets the length (default 10), VORTAN_BENCH_GRABTIME the pause before each
// packet in ms (default: the music effect's own "GrabAudioTime" of the shipped lighting tables, the
// pace the lighting page gives the capture; 20 when the effect has none).
//
// The later stages hook in through CaptureBench::consume, which runs on the GUI thread for every
// spectrum: the music visualiser draws the key colour frame of a music effect (VORTAN_BENCH_EFFECT,
// default 169, with the shipped key groups of the largest keyboard) and the device list page sends it
// to a simulated cable keyboard. They add the delay from a packet's arrival to its frame's send and
// the age of the sound in each frame at its send. As the on-screen keyboard does, the stages set the
// monitor to compute only the spectrum bins the visualiser reads; the bins computed are printed.

#include "DeviceFixture.h"
#include "TestSupport.h"

#include "base/CommonHelpers.h"
#include "device/HID_API.h"
#include "device/LinkState.h"
#include "device/files/ProductRecord.h"
#include "lighting/AudioMonitor.h"
#include "lighting/AudioAnalysis.h"
#include "lighting/LightEffectCode.h"
#include "pages/MusicVisualiser.h"
#include "platform/AudioLoopback.h"
#include "platform/sim/SimAudioLoopback.h"
#include "platform/sim/SimHidBackend.h"

#include <QApplication>
#include <QEventLoop>
#include <QHash>
#include <QMutex>
#include <QSettings>
#include <QElapsedTimer>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <pthread.h>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace {

qint64 cpuNs(clockid_t clock)
{
    timespec ts{};
    clock_gettime(clock, &ts);
    return qint64(ts.tv_sec) * 1000000000LL + ts.tv_nsec;
}

qint64 processCpuNs()
{
    return cpuNs(CLOCK_PROCESS_CPUTIME_ID);
}

// A test source that remembers the times of the packet it handed on last. The capture thread emits
// a packet's spectrum before it takes the next packet, so the times belong to that spectrum.
class TimedSource : public AudioLoopback
{
public:
    explicit TimedSource(std::unique_ptr<AudioLoopback> inner)
        : m_inner(std::move(inner))
    {
    }

    OpenResult open() override { return m_inner->open(); }
    AudioFormat deviceFormat() const override { return m_inner->deviceFormat(); }
    bool start() override { return m_inner->start(); }
    void stop() override { m_inner->stop(); }
    bool waitForPacket(int timeoutMs) override { return m_inner->waitForPacket(timeoutMs); }
    bool takePacket(AudioPacket &packet) override
    {
        if (!m_inner->takePacket(packet))
            return false;
        capturedNs = packet.capturedNs;
        arrivalNs = packet.arrivalNs;
        return true;
    }

    std::atomic<qint64> capturedNs{0};
    std::atomic<qint64> arrivalNs{0};

private:
    std::unique_ptr<AudioLoopback> m_inner;
};

// The time points of one spectrum, filled as it goes.
struct SpectrumTimes
{
    qint64 capturedNs = 0; // its newest sound was played
    qint64 arrivalNs = 0;  // its packet reached the hub
    qint64 handOffNs = 0;  // the capture thread handed it on
    qint64 receiptNs = 0;  // the GUI thread received it
};

// A named series of milliseconds, printed as mean, median, 99th percentile and maximum.
class Series
{
public:
    explicit Series(std::string name, double targetMs = 0)
        : m_name(std::move(name))
        , m_targetMs(targetMs)
    {
    }
    void add(double ms) { m_values.push_back(ms); }
    void print() const
    {
        std::vector<double> v = m_values;
        if (v.empty()) {
            std::printf("%-36s no values\n", m_name.c_str());
            return;
        }
        std::sort(v.begin(), v.end());
        double sum = 0;
        for (double x : v)
            sum += x;
        const auto at = [&v](double q) { return v[std::min(v.size() - 1, size_t(q * double(v.size())))]; };
        std::printf("%-36s mean %8.3f  p50 %8.3f  p99 %8.3f  max %8.3f ms", m_name.c_str(), sum / double(v.size()),
                    at(0.5), at(0.99), v.back());
        if (m_targetMs > 0)
            std::printf("  (target < %.0f ms)", m_targetMs);
        std::printf("\n");
    }

private:
    std::string m_name;
    double m_targetMs;
    std::vector<double> m_values;
};

class CaptureBench : public QObject
{
public:
    CaptureBench(int seconds, uint grabTime)
        : m_seconds(seconds)
        , m_grabTime(grabTime)
    {
    }

    // What the GUI thread does with each spectrum; the default only frees it. Stages built on the
    // spectrum replace it and record their own series.
    std::function<void(double *buff, uint len, const SpectrumTimes &times)> consume =
        [](double *buff, uint, const SpectrumTimes &) { delete[] buff; };
    // Prints the stages' own figures at the end of the run.
    std::function<void(double seconds)> report;

    // Whether the spectrum being consumed falls in the measured run.
    bool measuring() const { return m_measuring.load(); }

    // The spectrum bins the capture computes (the monitor's setting; 0 = all), set by the stages
    // as the on-screen keyboard sets them.
    int spectrumBins = 0;

    void run()
    {
        TimedSource *source = nullptr;
        setAudioLoopbackFactory([&source] {
            auto timed = std::make_unique<TimedSource>(SimAudioLoopback::sine(1000.0));
            source = timed.get();
            return std::unique_ptr<AudioLoopback>(std::move(timed));
        });
        AudioMonitor monitor;
        if (monitor.Initialization() != 1) {
            std::printf("the test source did not open\n");
            return;
        }
        // Hand-off, on the capture thread, as the signal goes out.
        connect(&monitor, &AudioMonitor::AudionBuff_double, &monitor,
                [this, source](double *buff, uint, uchar) {
                    SpectrumTimes t;
                    t.capturedNs = source->capturedNs.load();
                    t.arrivalNs = source->arrivalNs.load();
                    t.handOffNs = audioClockNs();
                    // The capture thread's CPU clock, read from the GUI thread at the start and the
                    // end of the run (reading it costs a system call: not once per spectrum).
                    if (!m_captureClockKnown.load()) {
                        clockid_t clock;
                        if (pthread_getcpuclockid(pthread_self(), &clock) == 0) {
                            m_captureClock = clock;
                            m_captureClockKnown = true;
                        }
                    }
                    QMutexLocker guard(&m_lock);
                    m_inFlight.insert(buff, t);
                    if (m_measuring)
                        ++m_captureSpectra;
                },
                Qt::DirectConnection);
        // Receipt, on the GUI thread.
        connect(&monitor, &AudioMonitor::AudionBuff_double, this, [this](double *buff, uint len, uchar) {
            const qint64 now = audioClockNs();
            SpectrumTimes t;
            {
                QMutexLocker guard(&m_lock);
                t = m_inFlight.take(buff);
            }
            t.receiptNs = now;
            if (m_measuring && t.arrivalNs > 0) {
                ++m_spectra;
                m_binsLow = std::min(m_binsLow, len);
                m_binsHigh = std::max(m_binsHigh, len);
                m_handOff.add(double(t.handOffNs - t.arrivalNs) / 1e6);
                m_receipt.add(double(t.receiptNs - t.arrivalNs) / 1e6);
                m_age.add(double(t.receiptNs - t.capturedNs) / 1e6);
            }
            consume(buff, len, t);
        });

        monitor.on_SetGrabTime(m_grabTime);
        monitor.setSpectrumBins(spectrumBins);
        monitor.startGrab();
        // Half a second to settle, then the measured run.
        QEventLoop loop;
        QTimer::singleShot(500, &loop, &QEventLoop::quit);
        loop.exec();
        const bool captureClock = m_captureClockKnown.load();
        const qint64 captureCpu0 = captureClock ? cpuNs(m_captureClock) : 0;
        m_measuring = true;
        const qint64 cpu0 = processCpuNs();
        const qint64 wall0 = audioClockNs();
        QTimer::singleShot(m_seconds * 1000, &loop, &QEventLoop::quit);
        loop.exec();
        const double wallS = double(audioClockNs() - wall0) / 1e9;
        const double cpuMs = double(processCpuNs() - cpu0) / 1e6;
        m_measuring = false;
        const qint64 captureCpu1 = captureClock ? cpuNs(m_captureClock) : 0;
        monitor.stopGrab();
        monitor.wait();
        QCoreApplication::processEvents();
        setAudioLoopbackFactory(nullptr);

        std::printf("capture (1 kHz test sine, pause %u ms) -> spectrum, %.1f s\n", m_grabTime, wallS);
        std::printf("%-36s %8.1f per second\n", "spectra", double(m_spectra) / wallS);
        if (m_spectra > 0)
            std::printf("%-36s %8u (to %u; setting %d, 0 = all) of each 480-frame packet\n", "bins computed",
                        m_binsLow, m_binsHigh, spectrumBins);
        std::printf("%-36s %8.3f ms per second = %.3f %% of one core (target < 1 %%)\n", "CPU, whole process",
                    cpuMs / wallS, cpuMs / wallS / 10.0);
        if (captureClock && m_captureSpectra > 0)
            std::printf("%-36s %8.3f ms per spectrum (%.3f %% of one core)\n", "CPU, capture thread",
                        double(captureCpu1 - captureCpu0) / 1e6 / double(m_captureSpectra),
                        double(captureCpu1 - captureCpu0) / 1e7 / wallS);
        m_handOff.print();
        m_receipt.print();
        m_age.print();
        if (report)
            report(wallS);
    }

private:
    int m_seconds;
    uint m_grabTime;
    std::atomic<bool> m_measuring{false};
    int m_spectra = 0;
    uint m_binsLow = ~0u; // lengths of the spectra received in the run
    uint m_binsHigh = 0;
    std::atomic<bool> m_captureClockKnown{false};
    clockid_t m_captureClock{}; // set before m_captureClockKnown
    int m_captureSpectra = 0;   // guarded by m_lock
    QMutex m_lock;
    QHash<double *, SpectrumTimes> m_inFlight;
    Series m_handOff{"arrival -> spectrum handed off", 5};
    Series m_receipt{"arrival -> spectrum on GUI thread", 5};
    Series m_age{"sound's age at receipt"};
};

// The transform alone at a packet's length: from the tables, and evaluated directly for scale; then
// cut to the bins the capture computes.
void measureTransform(int bins)
{
    const int n = 480;
    std::vector<double> x(static_cast<size_t>(n)), re(static_cast<size_t>(n)), im(static_cast<size_t>(n));
    for (int j = 0; j < n; ++j)
        x[size_t(j)] = 0.5 * std::sin(2 * M_PI * 10 * j / n);
    qint64 t0 = processCpuNs();
    computeDft(re.data(), im.data(), x.data(), n);
    const double firstMs = double(processCpuNs() - t0) / 1e6;
    const int runs = 200;
    t0 = processCpuNs();
    for (int i = 0; i < runs; ++i)
        computeDft(re.data(), im.data(), x.data(), n);
    const double tableMs = double(processCpuNs() - t0) / 1e6 / runs;
    // As the capture meets them, 20 ms or more after the last use: the tables (3.7 MB) pushed out
    // of the caches by other work in between.
    std::vector<char> other(size_t(64) << 20);
    double coldMs = 0;
    const int coldRuns = 20;
    for (int i = 0; i < coldRuns; ++i) {
        for (size_t b = 0; b < other.size(); b += 64)
            other[b] = char(other[b] + 1);
        t0 = processCpuNs();
        computeDft(re.data(), im.data(), x.data(), n);
        coldMs += double(processCpuNs() - t0) / 1e6 / coldRuns;
    }
    t0 = processCpuNs();
    for (int k = 0; k < n; ++k) {
        double r = 0, s = 0;
        for (int j = 0; j < n; ++j) {
            const double angle = double(j) * (double(k) * 6.2831924) / double(n);
            r += std::cos(angle) * x[size_t(j)];
            s += std::sin(angle) * x[size_t(j)];
        }
        re[size_t(k)] = r;
        im[size_t(k)] = s;
    }
    const double directMs = double(processCpuNs() - t0) / 1e6;
    std::printf("transform of 480 samples: %.3f ms from the tables (%.3f ms with the tables out of the caches), "
                "%.3f ms evaluating cos and sin, %.3f ms for the first call (tables built)\n",
                tableMs, coldMs, directMs, firstMs);
    if (bins <= 0 || bins >= n)
        return;
    t0 = processCpuNs();
    for (int i = 0; i < runs; ++i)
        computeDftBins(re.data(), im.data(), x.data(), n, bins);
    const double cutMs = double(processCpuNs() - t0) / 1e6 / runs;
    double cutColdMs = 0;
    for (int i = 0; i < coldRuns; ++i) {
        for (size_t b = 0; b < other.size(); b += 64)
            other[b] = char(other[b] + 1);
        t0 = processCpuNs();
        computeDftBins(re.data(), im.data(), x.data(), n, bins);
        cutColdMs += double(processCpuNs() - t0) / 1e6 / coldRuns;
    }
    std::printf("transform cut to its first %d bins: %.4f ms from the tables (%.4f ms out of the caches)\n", bins,
                cutMs, cutColdMs);
}

// The frame and send stages: each spectrum drawn by the music visualiser into the key colour frame,
// which the device list page then sends to a simulated cable keyboard, all on the GUI thread.
class FrameAndSend
{
public:
    FrameAndSend(CaptureBench &bench, uchar effect, const QString &rhythmIni, uint grabTime)
        : m_ageAtSend("sound's age at frame send", double(grabTime) + 20)
    {
        setHidBackend(&m_sim);
        m_cable = DeviceFixture::open(m_sim, m_sim.plug(SimDeviceSetup::kbdCable(DeviceFixture::product())), YKEYBORD,
                                         LinkWired);
        m_api.reset(new HID_API);
        m_api->setCurrentDeviceForTests(m_cable);
        m_visualiser.musicEffect = effect;
        m_visualiser.loadRhythmGroups(effect, rhythmIni);
        m_visualiser.setPalette(effect);
        m_visualiser.multiColor = true;
        m_visualiser.gain = 1;
        m_clock.start();
        // What the on-screen keyboard asks of its monitor.
        bench.spectrumBins = m_visualiser.spectrumBins();

        bench.consume = [this, &bench](double *buff, uint len, const SpectrumTimes &t) {
            std::unique_ptr<double[]> owned(buff);
            const bool measured = bench.measuring() && t.arrivalNs > 0;
            if (!m_visualiser.admitsSpectrum(m_clock.elapsed())) {
                if (measured)
                    ++m_letGo;
                return;
            }
            // Times on the monotonic clock, which costs no system call (a thread's CPU clock
            // would, and would weigh on the process's figure).
            const qint64 t0 = audioClockNs();
            const MusicVisualiser::Outcome outcome = m_visualiser.drawFrame(buff, len, 0, m_frame, &m_alphas);
            const qint64 t1 = audioClockNs();
            if (outcome != MusicVisualiser::Drawn)
                return;
            m_api->on_Usb_DispAudio(m_frame);
            const qint64 sent = audioClockNs();
            m_visualiser.frameSent(m_clock.elapsed());
            if (!measured)
                return;
            ++m_frames;
            m_frameCost.add(double(t1 - t0) / 1e6);
            m_sendCost.add(double(sent - t1) / 1e6);
            m_arrivalToSend.add(double(sent - t.arrivalNs) / 1e6);
            m_ageAtSend.add(double(sent - t.capturedNs) / 1e6);
        };
        bench.report = [this](double seconds) {
            int music = 0;
            for (const SimReport &r : m_sim.device(m_cable->deviceId)->received())
                if (r.bytes.size() > 1 && uchar(r.bytes.at(1)) == 0x08)
                    ++music;
            std::printf("music effect %d: %.1f frames sent per second, %d spectra let go by the pace, "
                        "%d music reports on the keyboard\n",
                        int(m_visualiser.musicEffect), double(m_frames) / seconds, m_letGo, music);
            m_frameCost.print();
            m_sendCost.print();
            m_arrivalToSend.print();
            m_ageAtSend.print();
        };
    }

    ~FrameAndSend()
    {
        m_api.reset();
        m_cable.reset();
        setHidBackend(nullptr);
    }

private:
    SimHidBackend m_sim;
    std::shared_ptr<DeviceRecord> m_cable;
    std::unique_ptr<HID_API> m_api;
    MusicVisualiser m_visualiser;
    QElapsedTimer m_clock;
    uchar m_frame[MusicVisualiser::FrameLength] = {};
    QHash<ushort, uchar> m_alphas;
    int m_frames = 0;
    int m_letGo = 0;
    Series m_frameCost{"frame drawn (time)"};
    Series m_sendCost{"frame sent (time)"};
    Series m_arrivalToSend{"arrival -> frame sent", 5};
    Series m_ageAtSend;
};

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    TestSupport::isolateUserFolders();
    QApplication app(argc, argv);
    // The capture's log lines go to a private installation, which also gives the shipped key groups.
    TestSupport::TestInstall install({QStringLiteral("SysBuild.ini"), QStringLiteral("Products/PRD3")});

    const int seconds = qEnvironmentVariableIsSet("VORTAN_BENCH_SECONDS")
                            ? qMax(1, qEnvironmentVariableIntValue("VORTAN_BENCH_SECONDS"))
                            : 10;
    const uchar effect = qEnvironmentVariableIsSet("VORTAN_BENCH_EFFECT")
                             ? uchar(qEnvironmentVariableIntValue("VORTAN_BENCH_EFFECT"))
                             : uchar(MusicDazzlingRock);
    const QString rhythmIni = install.filePath(QStringLiteral("Products/PRD3/rhythmLight.ini"));
    uint grabTime = 20;
    if (qEnvironmentVariableIsSet("VORTAN_BENCH_GRABTIME")) {
        grabTime = uint(qEnvironmentVariableIntValue("VORTAN_BENCH_GRABTIME"));
    } else {
        QSettings ini(rhythmIni, QSettings::IniFormat);
        ini.setIniCodec("utf-8");
        const uint shipped =
            ini.value(LightEffectNames::musicSectionName(effect) + QStringLiteral("/GrabAudioTime")).toUInt();
        if (shipped > 0)
            grabTime = shipped;
    }
    CaptureBench bench(seconds, grabTime);
    FrameAndSend stages(bench, effect, rhythmIni, grabTime);
    measureTransform(bench.spectrumBins);
    bench.run();
    return 0;
}
