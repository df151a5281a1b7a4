// Music lighting end to end against a real sound server: the test starts its own PulseAudio server
// (under its private XDG_RUNTIME_DIR, stopped by its process id) with a null sink as the default
// output and plays a sine through pacat; the hub's capture turns it into spectra, the music
// visualiser turns each into a key colour frame and the device list page sends it to a simulated
// cable keyboard as command 0x08.
//
// The receiver of the spectra here does what the on-screen keyboard does in its music mode: it owns
// each spectrum, lets go of those the pace does not admit, draws the frame, stops the capture when
// the effect has no keys and sends what was drawn.
#include "DeviceFixture.h"
#include "PulseTestServer.h"
#include "TestSupport.h"

#include "device/HID_API.h"
#include "device/LinkState.h"
#include "lighting/AudioMonitor.h"
#include "lighting/LightEffectCode.h"
#include "pages/MusicVisualiser.h"
#include "platform/AudioLoopback.h"
#include "platform/sim/SimHidBackend.h"

#include <QElapsedTimer>
#include <QPointer>

#include <memory>

namespace {

// A sine of 300 Hz falls on bin 3 of a 10 ms packet at 48 kHz, inside the bands Light_Field_Change
// reads (bins 0 to 11).
constexpr double SineHz = 300.0;
constexpr int SineBin = 3;

// The strongest bin between 1 and len / 2.
int peakBin(const double *s, uint len)
{
    int best = 1;
    for (int i = 1; i <= int(len / 2); ++i)
        if (s[i] > s[best])
            best = i;
    return best;
}

} // namespace

class MusicReceiver : public QObject
{
    Q_OBJECT

public:
    MusicReceiver(AudioMonitor *monitor, HID_API *api)
        : m_monitor(monitor)
        , m_api(api)
    {
        connect(monitor, &AudioMonitor::AudionBuff_double, this, &MusicReceiver::on_AudionBuff_double);
        connect(monitor, &AudioMonitor::AudionClearBuff, this, [this] { ++clears; });
        m_clock.start();
    }

    ~MusicReceiver() override
    {
        if (m_monitor)
            disconnect(m_monitor, nullptr, this, nullptr);
        // Spectra still on their way belong to this receiver.
        QCoreApplication::sendPostedEvents(this, QEvent::MetaCall);
    }

    MusicVisualiser visualiser;
    QVector<int> peaks;
    int frames = 0;
    int stops = 0;
    int clears = 0;

public slots:
    void on_AudionBuff_double(double *buff, uint len, uchar setrhty)
    {
        std::unique_ptr<double[]> spectrum(buff);
        if (len > 2)
            peaks.append(peakBin(buff, len));
        if (!visualiser.admitsSpectrum(m_clock.elapsed()))
            return;
        switch (visualiser.drawFrame(buff, len, setrhty, m_frame, &m_alphas)) {
        case MusicVisualiser::Released:
            return;
        case MusicVisualiser::StopCapture:
            ++stops;
            if (AudioMonitor *monitor = audioMonitorInstance())
                monitor->stopGrab();
            return;
        case MusicVisualiser::Drawn:
            break;
        }
        if (m_api)
            m_api->on_Usb_DispAudio(m_frame);
        visualiser.frameSent(m_clock.elapsed());
        ++frames;
    }

private:
    QPointer<AudioMonitor> m_monitor;
    QPointer<HID_API> m_api;
    QElapsedTimer m_clock;
    uchar m_frame[MusicVisualiser::FrameLength] = {};
    QHash<ushort, uchar> m_alphas;
};

class TestMusicPulse : public QObject
{
    Q_OBJECT

    std::unique_ptr<TestSupport::TestInstall> install;
    std::unique_ptr<SimHidBackend> sim;
    std::shared_ptr<DeviceRecord> cable;
    std::unique_ptr<HID_API> api;
    quint32 id = 0;

    // The music frames the keyboard received, in order.
    QVector<QByteArray> musicFrames()
    {
        QVector<QByteArray> out;
        if (SimDevice *device = sim->device(id))
            for (const QByteArray &r : DeviceFixture::sent(device, SimReport::SetFeature))
                if (r.size() > 1 && uchar(r.at(1)) == 0x08)
                    out.append(r);
        return out;
    }

    // The colour Light_Field_Change gave its keys in a frame; every one of its keys carries the same
    // and no other key is lit.
    static QColor fieldColour(const QByteArray &frame)
    {
        const QVector<ushort> &field = MusicVisualiser::lightFieldOffsets();
        const auto at = [&frame](int i) { return int(uchar(frame.at(i))); };
        const QColor c(at(field.first()), at(field.first() + 1), at(field.first() + 2));
        QByteArray expected(MusicVisualiser::FrameLength - 8, '\0');
        for (ushort o : field) {
            expected[o - 8] = char(c.red());
            expected[o - 8 + 1] = char(c.green());
            expected[o - 8 + 2] = char(c.blue());
        }
        if (frame.mid(8) != expected)
            return QColor(); // invalid: keys outside the field, or the field not even
        return c;
    }

private slots:
    void initTestCase()
    {
        install.reset(new TestSupport::TestInstall({QStringLiteral("SysBuild.ini")}));
        QVERIFY(install->isValid());
        // Only the server this test starts, found through its private runtime folder.
        qunsetenv("PULSE_SERVER");
        QVERIFY(!PulseTest::runtimeDir().isEmpty());
        setAudioLoopbackFactory(nullptr);
    }

    void init()
    {
        sim.reset(new SimHidBackend);
        setHidBackend(sim.get());
        id = sim->plug(SimDeviceSetup::kbdCable(DeviceFixture::product()));
        cable = DeviceFixture::open(*sim, id, YKEYBORD, LinkWired);
        QVERIFY(cable);
        api.reset(new HID_API);
        api->setCurrentDeviceForTests(cable);
    }

    void cleanup()
    {
        api.reset();
        cable.reset();
        setHidBackend(nullptr);
        sim.reset();
    }

    // The sine comes back as spectra peaking at its bin, and the keyboard receives frames that
    // follow it: brighter for a louder sine, none once the sound has stopped; the keyboard leaving
    // while frames flow breaks nothing.
    void sineLightsTheCableKeyboard()
    {
        PulseTest::Server server;
        QString error;
        QVERIFY2(server.start(&error), qPrintable(error));

        AudioMonitor monitor;
        QCOMPARE(monitor.Initialization(), 1);
        MusicReceiver receiver(&monitor, api.get());
        MusicVisualiser &v = receiver.visualiser;
        v.musicEffect = MusicLightFieldChange;
        v.musicColor[0] = 10;
        v.musicColor[1] = 10;
        v.musicColor[2] = 10;
        monitor.on_SetGrabTime(20);
        QCOMPARE(monitor.startGrab(), 1);

        // Each sine's level: |10 log10(bin magnitude) - 10|, the magnitude being n / 2 times the
        // amplitude (120 for 0.5); the keys get M times that level.
        //
        // That holds for a packet the sine fills whole. The packet in which the sine starts, and one
        // with a gap (the player falls behind on a loaded machine and the sink plays silence), spread
        // the sine over all twelve bands the level sums, and read up to 3.5 higher (0.8: 14 to 16.4
        // against 12.8); such frames come one or two at a time. The keys' colour is therefore the one
        // most of the sine's frames carry, not whichever frame happened to come last.
        const auto playAndMeasure = [&](double amplitude, QColor *colour) {
            const int sentBefore = musicFrames().size();
            PulseTest::Player player;
            QVERIFY(player.play(SineHz, 3.0, amplitude));
            const int before = receiver.peaks.size();
            QTRY_VERIFY_WITH_TIMEOUT(receiver.peaks.mid(before).count(SineBin) >= 10, 15000);
            const QVector<QByteArray> sent = musicFrames().mid(sentBefore);
            QVERIFY(!sent.isEmpty());
            QHash<QRgb, int> seen;
            for (const QByteArray &frame : sent) {
                const QColor c = fieldColour(frame);
                QVERIFY2(c.isValid(), frame.toHex().constData());
                ++seen[c.rgb()];
            }
            int most = 0;
            for (auto it = seen.cbegin(); it != seen.cend(); ++it)
                if (it.value() > most) {
                    most = it.value();
                    *colour = QColor::fromRgb(it.key());
                }
            // The sine stops and its last spectra are taken before the next sine plays: both fall
            // on one bin, so spectra of this one still queued for the GUI thread (it is held up
            // while the players stop and start) would count as the next one's, and its colour
            // would be this one's. The silence comes after them.
            player.stop();
            const int clears = receiver.clears;
            QTRY_VERIFY_WITH_TIMEOUT(receiver.clears >= clears + 2, 5000);
        };
        QColor quiet, loud;
        playAndMeasure(0.2, &quiet); // level about 6.8
        playAndMeasure(0.8, &loud);  // level about 12.8
        QVERIFY2(quiet.red() >= 50 && quiet.red() <= 85, qPrintable(quiet.name()));
        QVERIFY2(loud.red() >= 110 && loud.red() <= 145, qPrintable(loud.name()));
        QCOMPARE(loud.green(), loud.red());

        // Every frame is a whole music report: header by the device list page, keys by the visualiser.
        const QVector<QByteArray> sent = musicFrames();
        QCOMPARE(sent.size(), receiver.frames);
        for (const QByteArray &frame : sent) {
            QCOMPARE(frame.size(), MusicVisualiser::FrameLength);
            QCOMPARE(uchar(frame.at(0)), DeviceFixture::product().Productusb->reportId);
            QCOMPARE(uchar(frame.at(4)), uchar(1));
            QCOMPARE(uchar(frame.at(6)) | (uchar(frame.at(7)) << 8), 378);
        }
        QCOMPARE(sim->device(id)->errors().total(), 0);

        // The sound stops: once the sink has played out what it held, its silence brings no
        // spectrum, so no frame.
        QTRY_VERIFY_WITH_TIMEOUT(receiver.clears >= 2, 5000);
        QElapsedTimer waited;
        waited.start();
        bool stopped = false;
        while (!stopped && waited.elapsed() < 5000) {
            const int before = musicFrames().size();
            QTest::qWait(400);
            stopped = musicFrames().size() == before;
        }
        QVERIFY(stopped);

        // The keyboard leaves while a sine plays: frames are drawn, none reaches it, nothing breaks.
        {
            PulseTest::Player player;
            QVERIFY(player.play(SineHz, 2.0, 0.5));
            const int before = receiver.frames;
            QTRY_VERIFY_WITH_TIMEOUT(receiver.frames >= before + 3, 10000);
            const int received = musicFrames().size();
            sim->unplug(id);
            const int drawn = receiver.frames;
            QTRY_VERIFY_WITH_TIMEOUT(receiver.frames >= drawn + 3, 10000);
            if (sim->device(id))
                QCOMPARE(musicFrames().size(), received);
        }

        monitor.stopGrab();
        QVERIFY(monitor.wait(3000));
        QCOMPARE(receiver.stops, 0);
    }
};

VORTAN_TEST_MAIN(TestMusicPulse)
#include "tst_musicpulse.moc"
