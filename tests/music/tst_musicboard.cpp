// Music lighting through the keyboard page on a simulated cable keyboard, the capture on a test
// sine (and once on a sound server of the test's own playing one): the music tab chosen on the page, a music row clicked, and the on-screen keyboard showing
// each frame and sending it to the keyboard; the "off" row and the backlight tab stopping it; and
// the keyboard leaving while frames flow and inside the board's page-change wait.
#include "KeyboardPageFixture.h"
#include "PulseTestServer.h"

#include "lighting/AudioMonitor.h"
#include "lighting/LightEffectCode.h"
#include "lighting/QLightConfigWIdget.h"
#include "pages/MusicVisualiser.h"

#include <QListWidget>
#include <QSettings>

using namespace KeyboardPageFixture;

class TestMusicBoard : public QObject
{
    Q_OBJECT

    std::unique_ptr<TestSupport::TestInstall> install;
    std::unique_ptr<Hub> hub;
    quint32 id = 0;

    QString iniPath() const { return install->filePath(QStringLiteral("Products/PRD1/rhythmLight.ini")); }
    QLStyleKeybordTabWidget *page() const { return hub->page(); }
    QMultifunKeyBoard *board() const { return hub->board(); }
    QLightConfigWIdget *light() const { return page()->lightPage(); }

    void setIni(const QString &key, const QVariant &value)
    {
        QSettings ini(iniPath(), QSettings::IniFormat);
        ini.setIniCodec("utf-8");
        ini.setValue(key, value);
    }

    // The music frames the keyboard received.
    int musicFrames(QByteArray *last = nullptr) const
    {
        int count = 0;
        if (SimDevice *device = hub->device(id))
            for (const SimReport &r : device->received())
                if (r.bytes.size() > 1 && uchar(r.bytes.at(1)) == 0x08) {
                    ++count;
                    if (last)
                        *last = r.bytes;
                }
        return count;
    }

    bool capturing() const
    {
        AudioMonitor *monitor = audioMonitorInstance();
        return monitor && monitor->isGrabbing();
    }

    void openMusicTab()
    {
        id = hub->sim->plug(SimDeviceSetup::kbdCable(product(QStringLiteral("PRD1"))));
        hub->start();
        QVERIFY(hub->open(id));
        QVERIFY(hub->settle());
        clickView(page(), "ButLight");
        child<QRadioButton>(page(), "ButAudionLight")->click();
        QCOMPARE(int(board()->pageMode), 2);
    }

    void clickMusic(int code)
    {
        auto *list = light()->findChild<QListWidget *>(QStringLiteral("AudionLightWidget"));
        const int row = light()->musicCodes().indexOf(uint(code));
        QVERIFY(row >= 0);
        QListWidgetItem *item = list->item(row);
        list->scrollToItem(item);
        QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, list->visualItemRect(item).center());
        QCOMPARE(list->currentRow(), row);
    }

    // Light_Field_Change in grey 10 on a sine of bin 10 (amplitude 0.5, magnitude 120): level
    // |10 log10(120) - 10| = 10.79, so its keys get 107.
    void startLightField()
    {
        setIni(QStringLiteral("Light_Field_Change/LabelColorMap"), QStringLiteral("10,10,10"));
        setIni(QStringLiteral("Light_Field_Change/MColour"), false);
        setIni(QStringLiteral("Light_Field_Change/SliderGain"), 0);
        setIni(QStringLiteral("Light_Field_Change/SliderSmooth"), 0);
        setIni(QStringLiteral("Light_Field_Change/GrabAudioTime"), 20);
        setIni(QStringLiteral("AudioParam/OPen"), true);
        clickMusic(MusicLightFieldChange);
        QVERIFY(capturing());
    }

    // Waits until no music frame has come for a while; false when they keep coming.
    bool framesStop()
    {
        for (int i = 0; i < 20; ++i) {
            const int before = musicFrames();
            QTest::qWait(150);
            if (musicFrames() == before)
                return true;
        }
        return false;
    }

private slots:
    void initTestCase()
    {
        install.reset(new TestSupport::TestInstall);
        QVERIFY(install->isValid());
        QFile::copy(iniPath(), install->filePath(QStringLiteral("rhythmLight.shipped")));
        setAudioLoopbackFactory([] { return SimAudioLoopback::sine(1000.0); });
    }

    void cleanupTestCase() { setAudioLoopbackFactory(nullptr); }

    void init()
    {
        Clock::setScale(0.02);
        QFile::remove(iniPath());
        QVERIFY(QFile::copy(install->filePath(QStringLiteral("rhythmLight.shipped")), iniPath()));
        QFile::setPermissions(iniPath(), QFile::ReadOwner | QFile::WriteOwner);
        hub.reset(new Hub);
    }

    void cleanup()
    {
        if (hub)
            QCOMPARE(hub->sim->totalErrors(), 0);
        hub.reset();
        Clock::setScale(1.0);
    }

    // The music row lights the keyboard and the keys on screen with the same frame.
    void musicRowLightsTheKeyboard()
    {
        openMusicTab();
        // Nothing chosen yet: the tab alone starts no capture.
        QVERIFY(!capturing());
        startLightField();
        QTRY_VERIFY_WITH_TIMEOUT(musicFrames() >= 5, 10000);
        QByteArray frame;
        musicFrames(&frame);
        QCOMPARE(frame.size(), MusicVisualiser::FrameLength);
        QCOMPARE(uchar(frame.at(1)), uchar(0x08));
        QCOMPARE(uchar(frame.at(6)) | (uchar(frame.at(7)) << 8), 378);
        const QVector<ushort> &field = MusicVisualiser::lightFieldOffsets();
        for (int o = 8; o + 2 < frame.size(); o += 3) {
            const int expected = field.contains(ushort(o)) ? 107 : 0;
            QCOMPARE(int(uchar(frame.at(o))), expected);
            QCOMPARE(int(uchar(frame.at(o + 2))), expected);
        }
        // The keys show it, with the screen's alpha.
        int lit = 0;
        for (QMultifunKeyButton *key : board()->keys()) {
            QTRY_COMPARE(int(key->color[0]), field.contains(ushort(key->Effectpos)) ? 107 : 0);
            if (key->color[0])
                QCOMPARE(int(key->color[3]), int(MusicVisualiser::ScreenAlpha));
            lit += key->color[0] ? 1 : 0;
        }
        QVERIFY(lit > 10);
    }

    // The same with the sine played on a real sound server: a PulseAudio server of the test's own
    // (under its private XDG_RUNTIME_DIR, stopped by its process id), a null sink as the default
    // output, the sine written to pacat.
    void soundServerLightsTheKeyboard()
    {
        qunsetenv("PULSE_SERVER");
        PulseTest::Server server;
        QString error;
        QVERIFY2(server.start(&error), qPrintable(error));
        setAudioLoopbackFactory(nullptr);
        openMusicTab();
        setAudioLoopbackFactory([] { return SimAudioLoopback::sine(1000.0); });
        QVERIFY(audioMonitorInstance());
        startLightField();
        PulseTest::Player player;
        QVERIFY(player.play(1000.0, 3.0, 0.5));
        // The server resamples on the way, and the first packets can hold the sound's onset (seen
        // on a loaded machine): the level the frames settle at, not its last digit.
        int grey = -1;
        const auto settled = [&] {
            QByteArray frame;
            if (musicFrames(&frame) < 5)
                return false;
            grey = uchar(frame.at(MusicVisualiser::lightFieldOffsets().first()));
            return grey >= 95 && grey <= 115;
        };
        QTRY_VERIFY2_WITH_TIMEOUT(settled(), qPrintable(QString::number(grey)), 10000);
        child<QRadioButton>(page(), "ButBaseLight")->click();
        QVERIFY(!capturing());
    }

    // The capture computes only the spectrum bins the music effects read: 20 with the shipped
    // groups; groups of 30 rows for Dazzling_rock make it 32 once that row is chosen, and the
    // frames still reach the keyboard.
    void captureComputesTheBinsTheEffectsRead()
    {
        openMusicTab();
        QPointer<AudioMonitor> monitor = audioMonitorInstance();
        QVERIFY(monitor);
        QCOMPARE(monitor->spectrumBinLimit(), board()->music.spectrumBins());
        QCOMPARE(monitor->spectrumBinLimit(), 20);
        // Spectra already queued to it still arrive after the disconnect: the list outlives the test.
        const auto lengths = std::make_shared<QVector<uint>>();
        const QMetaObject::Connection spy = connect(monitor.data(), &AudioMonitor::AudionBuff_double, this,
                                                    [lengths](double *, uint len, uchar) { *lengths << len; });
        startLightField();
        QTRY_VERIFY_WITH_TIMEOUT(musicFrames() >= 3, 10000);
        QVERIFY(!lengths->isEmpty());
        QVERIFY(std::all_of(lengths->cbegin(), lengths->cend(), [](uint len) { return len == 20; }));

        setIni(QStringLiteral("Dazzling_rock/Index_numble"), 30);
        for (int i = 1; i <= 30; ++i)
            setIni(QStringLiteral("Dazzling_rock/RowButton_%1").arg(i),
                   QStringLiteral("%1,%2").arg(8 + 3 * i).arg(8 + 3 * (i + 40)));
        setIni(QStringLiteral("Dazzling_rock/GrabAudioTime"), 20);
        clickMusic(MusicDazzlingRock);
        QVERIFY(capturing());
        QCOMPARE(board()->music.rhythmGroups[MusicVisualiser::TableB].value(0).size(), 30);
        QCOMPARE(monitor->spectrumBinLimit(), 32);
        const int before = musicFrames();
        QTRY_VERIFY_WITH_TIMEOUT(lengths->contains(32u) && musicFrames() >= before + 3, 10000);
        disconnect(spy);
    }

    // "Off" and the backlight tab stop the frames; back on the music tab with "off" showing, the
    // capture stays off, and with a music effect chosen it runs again.
    void offAndBacklightStopTheFrames()
    {
        openMusicTab();
        startLightField();
        QTRY_VERIFY_WITH_TIMEOUT(musicFrames() >= 3, 10000);
        clickMusic(EffectLightOff);
        QVERIFY(!capturing());
        QVERIFY(framesStop());

        child<QRadioButton>(page(), "ButBaseLight")->click();
        QCOMPARE(int(board()->pageMode), 1);
        child<QRadioButton>(page(), "ButAudionLight")->click();
        QCOMPARE(int(board()->pageMode), 2);
        QVERIFY(!capturing());

        clickMusic(MusicLightFieldChange);
        QVERIFY(capturing());
        const int before = musicFrames();
        QTRY_VERIFY_WITH_TIMEOUT(musicFrames() >= before + 3, 10000);
        child<QRadioButton>(page(), "ButBaseLight")->click();
        QVERIFY(!capturing());
        QVERIFY(framesStop());
        // Back to the music tab with music lighting on: the capture resumes by itself.
        child<QRadioButton>(page(), "ButAudionLight")->click();
        QVERIFY(capturing());
    }

    // The capture pauses each effect's "GrabAudioTime" before a packet. An effect whose file asks
    // for an endless pause lights nothing; the next effect picked lights the keyboard at its own
    // pace at once, not once the pause of the one before has run out.
    void nextEffectDoesNotWaitOutALongPause_data()
    {
        QTest::addColumn<QString>("grabTime");
        QTest::newRow("largest unsigned") << QStringLiteral("4294967295");
        QTest::newRow("a day") << QStringLiteral("86400000");
        QTest::newRow("a minute") << QStringLiteral("60000");
    }

    void nextEffectDoesNotWaitOutALongPause()
    {
        QFETCH(QString, grabTime);
        openMusicTab();
        setIni(QStringLiteral("Clouds_Rise_and_snow_fly/GrabAudioTime"), grabTime);
        setIni(QStringLiteral("AudioParam/OPen"), true);
        clickMusic(MusicCloudsRise);
        QVERIFY(capturing());
        QCOMPARE(audioMonitorInstance()->grabInterval(), grabTime.toUInt());
        // Let the capture reach its pause.
        QTest::qWait(500);
        const int before = musicFrames();
        startLightField();
        QTRY_VERIFY_WITH_TIMEOUT(musicFrames() >= before + 3, 10000);
        QByteArray frame;
        musicFrames(&frame);
        QCOMPARE(int(uchar(frame.at(MusicVisualiser::lightFieldOffsets().first()))), 107);
    }

    // The keyboard leaves while frames flow, and inside the board's wait when the page changes:
    // the hub goes back to the device list, nothing more reaches the keyboard, nothing breaks.
    void keyboardLeaves_data()
    {
        QTest::addColumn<bool>("duringPageChange");
        QTest::newRow("while frames flow") << false;
        QTest::newRow("inside the page change's wait") << true;
    }

    void keyboardLeaves()
    {
        QFETCH(bool, duringPageChange);
        openMusicTab();
        startLightField();
        QTRY_VERIFY_WITH_TIMEOUT(musicFrames() >= 3, 10000);
        QPointer<QMultifunKeyBoard> watched(board());
        if (duringPageChange) {
            QTimer::singleShot(0, this, [this] { hub->sim->unplug(id); });
            child<QRadioButton>(page(), "ButBaseLight")->click();
        } else {
            hub->sim->unplug(id);
        }
        QTRY_COMPARE_WITH_TIMEOUT(hub->main->pageContainer()->currentIndex(), 0, 10000);
        QVERIFY(watched);
        QVERIFY(!hub->api()->deviceById(id));
        QTest::qWait(200);
        QVERIFY(!hub->device(id) || framesStop());
    }
};

VORTAN_TEST_MAIN(TestMusicBoard)
#include "tst_musicboard.moc"
