// The lighting page's music tab on a simulated cable keyboard of the shipped catalogue, with the
// capture on test sources: what a music row loads and hands to the on-screen keyboard, when the
// capture runs, the "off" row, the sliders and colours, the state without a sound output, and the
// roads where the keyboard, the monitor or the page go while the tab waits.
#include "ModalAnswerer.h"
#include "TestSupport.h"

#include "base/QXM_Process.h"
#include "device/HID_API.h"
#include "device/files/By_KeyBord_Key_Info_toXml.h"
#include "device/files/ProductCatalogue.h"
#include "frame/MainWidget.h"
#include "frame/QDottomMessgDlg.h"
#include "lighting/AudioMonitor.h"
#include "lighting/QEditColourDialog.h"
#include "lighting/QLightConfigWIdget.h"
#include "platform/AudioLoopback.h"
#include "platform/Clock.h"
#include "platform/sim/SimAudioLoopback.h"
#include "platform/sim/SimHidBackend.h"

#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSettings>
#include <QSlider>

namespace {

const QString MusicList = QStringLiteral("@168|@169|@170|@171|@172|@173|@98");
const QString NoDeviceText = QStringLiteral("No audio device detected. Rhythmic light effect is blocked");

} // namespace

class TestMusicTab : public QObject
{
    Q_OBJECT

    std::unique_ptr<TestSupport::TestInstall> install;
    SimHidBackend *sim = nullptr;
    std::unique_ptr<MainWidget> main;
    std::unique_ptr<QLightConfigWIdget> page;
    QPointer<AudioMonitor> monitor;
    std::unique_ptr<QObject> monitorParent; // stands for the on-screen keyboard that owns a monitor
    QMap<uchar, KeyEffectRecord> effects;
    quint32 id = 0;
    QStringList heard; // what the page handed to the on-screen keyboard, in order

    template <typename T> T *child(const char *name) { return page->findChild<T *>(QLatin1String(name)); }
    QListWidget *musicList() { return child<QListWidget>("AudionLightWidget"); }
    QEditColourDialog *colours() { return child<QEditColourDialog>("ColourWidget_Audion"); }
    QSlider *gainSlider() { return child<QSlider>("Audin_Gian_Slider"); }
    QSlider *smoothSlider() { return child<QSlider>("Audio_Slider_Smoot"); }
    QString iniPath() const { return install->filePath("Products/PRD3/rhythmLight.ini"); }

    ProductRecord productNamed(const QString &name)
    {
        return TestSupport::shippedProduct(name);
    }

    // A monitor as the on-screen keyboard keeps one: the board's own once it exists, else one made
    // here on the installed source; deleted like the board deletes it when there is no output.
    void makeMonitor()
    {
        monitor = audioMonitorInstance();
        if (monitor)
            return;
        monitorParent.reset(new QObject);
        auto *m = new AudioMonitor(monitorParent.get());
        if (m->Initialization() < 0) {
            m->stopGrab();
            delete m;
            return;
        }
        monitor = m;
    }

    void openKeyboard(std::function<std::unique_ptr<AudioLoopback>()> source)
    {
        setAudioLoopbackFactory(std::move(source));
        // Without a sound output the keyboard's page says so once, in a message dialog.
        ModalAnswerer answer;
        answer.forClass("QDottomMessgDlg").run([](QWidget *dialog) {
            static_cast<QDottomMessgDlg *>(dialog)->yesButton()->click();
        });
        id = sim->plug(SimDeviceSetup::kbdCable(productNamed(QStringLiteral("PRD3"))));
        main.reset(new MainWidget);
        HID_API *api = main->mHID_API;
        QVERIFY(api && api->deviceCards().value(id));
        // The card's read ends inside the click's wait also on a loaded machine.
        Clock::setScale(0.1);
        api->deviceCards().value(id)->on_test();
        Clock::setScale(0.02);
        QCOMPARE(main->ProductName, QStringLiteral("PRD3"));
        makeMonitor();
        page.reset(new QLightConfigWIdget);
        page->loadLightEffects(effects, MusicList, 17);
        page->setTapelightEnabled(false);
        page->setLightPage(0);
        listen();
        page->resize(550, 420);
        page->show();
        QVERIFY(QTest::qWaitForWindowExposed(page.get()));
    }

    void listen()
    {
        QLightConfigWIdget *p = page.get();
        connect(p, &QLightConfigWIdget::ResetAudionGrabTime, this, [this](uint t) { heard << QStringLiteral("grab %1").arg(t); });
        connect(p, &QLightConfigWIdget::ReSetAudioEffectModel, this,
                [this](uchar c) { heard << QStringLiteral("effect %1").arg(c); });
        connect(p, &QLightConfigWIdget::ReSetRhythRectAndConfig, this,
                [this](uchar c) { heard << QStringLiteral("groups %1").arg(c); });
        connect(p, &QLightConfigWIdget::tabKeyBoardColor, this,
                [this](uchar c) { heard << QStringLiteral("palette %1").arg(c); });
        connect(p, &QLightConfigWIdget::setMoreColor, this,
                [this](bool m) { heard << QStringLiteral("multi %1").arg(m); });
        connect(p, &QLightConfigWIdget::AudionLightColorChange, this, [this](uchar r, uchar g, uchar b) {
            heard << QStringLiteral("colour %1,%2,%3").arg(r).arg(g).arg(b);
        });
        connect(p, &QLightConfigWIdget::setAudionGian, this, [this](double g) { heard << QStringLiteral("gain %1").arg(g); });
        connect(p, &QLightConfigWIdget::setAudionSmooth, this,
                [this](double s) { heard << QStringLiteral("smooth %1").arg(s); });
        connect(p, &QLightConfigWIdget::SettabStatic, this,
                [this](bool s) { heard << QStringLiteral("static %1").arg(s); });
        connect(p, &QLightConfigWIdget::ClearEfeect, this, [this] { heard << QStringLiteral("clear"); });
    }

    void toMusicTab() { page->on_LightConfigWIdget_ReChanged(1); }

    void clickMusic(int code)
    {
        const int row = page->musicCodes().indexOf(uint(code));
        QVERIFY(row >= 0);
        QListWidgetItem *item = musicList()->item(row);
        musicList()->scrollToItem(item);
        QTest::mouseClick(musicList()->viewport(), Qt::LeftButton, Qt::NoModifier,
                          musicList()->visualItemRect(item).center());
        QCOMPARE(musicList()->currentRow(), row);
    }

    void setIni(const QString &key, const QVariant &value)
    {
        QSettings ini(iniPath(), QSettings::IniFormat);
        ini.setIniCodec("utf-8");
        if (value.isValid())
            ini.setValue(key, value);
        else
            ini.remove(key);
    }

    QVariant iniValue(const QString &key)
    {
        QSettings ini(iniPath(), QSettings::IniFormat);
        ini.setIniCodec("utf-8");
        return ini.value(key);
    }

    bool capturing() const { return monitor && monitor->isGrabbing(); }

private slots:
    void initTestCase()
    {
        install.reset(new TestSupport::TestInstall);
        QVERIFY(install->isValid());
        {
            QSettings ini(install->filePath("data.ini"), QSettings::IniFormat);
            ini.setValue("system/Languageindex", 1);
        }
        languageTableInstance()->setLanguage(1);
        qRegisterMetaType<uchar>("uchar");
        QString a, b, c, d, e;
        short typ = 0;
        uchar diy = 0, model = 0;
        auto keys = By_KeyBord_Key_Info_toXml().readKeyboardLayout(
            install->filePath("Products/PRD3/PRD3_KeyBoed.xml"), &a, &b, &c, &d, &e, &typ, &effects, &diy, &model);
        By_KeyBord_Key_Info_toXml::freeKeyLayoutMap(keys);
        QVERIFY(!effects.isEmpty());
        QFile::copy(iniPath(), install->filePath("rhythmLight.shipped"));
    }

    void init()
    {
        Clock::setScale(0.02);
        sim = new SimHidBackend;
        setHidBackend(sim);
        setDeviceNotifier(sim->notifier());
        QFile::remove(iniPath());
        QVERIFY(QFile::copy(install->filePath("rhythmLight.shipped"), iniPath()));
        QFile(iniPath()).setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        heard.clear();
    }

    void cleanup()
    {
        page.reset();
        if (monitor)
            monitor->stopGrab();
        monitorParent.reset();
        main.reset();
        setAudioLoopbackFactory(nullptr);
        setDeviceNotifier(nullptr);
        setHidBackend(nullptr);
        delete sim;
        sim = nullptr;
        Clock::setScale(1.0);
    }

    // A row loads its effect's values into the tab and hands them on, in order, then the capture
    // starts when music lighting is switched on.
    void rowLoadsItsValues()
    {
        openKeyboard([] { return SimAudioLoopback::sine(1000.0); });
        QVERIFY(monitor);
        setIni("Dazzling_rock/GrabAudioTime", 40);
        setIni("Dazzling_rock/LabelColorMap", "95,0,198");
        setIni("Dazzling_rock/MColour", true);
        setIni("Dazzling_rock/SliderGain", 160);
        setIni("Dazzling_rock/SliderSmooth", 35);
        setIni("AudioParam/OPen", true);
        toMusicTab();
        QVERIFY(!capturing());
        clickMusic(MusicDazzlingRock);
        QCOMPARE(gainSlider()->value(), 160);
        QCOMPARE(smoothSlider()->value(), 35);
        QCOMPARE(child<QLabel>("Audin_Gian_Value")->text(), QStringLiteral("1.6"));
        QCOMPARE(child<QLabel>("Audio_Smoot_Value")->text(), QStringLiteral("3"));
        QCOMPARE(colours()->currentColour(), QColor(95, 0, 198));
        QVERIFY(colours()->isMultiColourChecked());
        QVERIFY(colours()->isColourEditEnabled());
        QCOMPARE(heard, (QStringList{"grab 40", "effect 169", "groups 169", "palette 169", "multi 1",
                                     "colour 95,0,198", "gain 1", "smooth 3", "multi 1", "static 0"}));
        QVERIFY(capturing());
        // A click reads; it saves nothing.
        QCOMPARE(iniValue("AudioParam/DefaultAudio").toString(), QStringLiteral("Audio_dance_Soft"));
    }

    // The capture runs only while music is switched on and a music effect is chosen; the "off" row
    // also stops it and sets the visualiser to "off".
    void captureFollowsTheSwitch_data()
    {
        QTest::addColumn<int>("code");
        QTest::addColumn<QVariant>("open");
        QTest::addColumn<bool>("wasCapturing");
        QTest::addColumn<bool>("capturesAfter");
        QTest::newRow("on") << int(MusicCloudsRise) << QVariant(true) << false << true;
        QTest::newRow("light field on") << int(MusicLightFieldChange) << QVariant(true) << false << true;
        QTest::newRow("switched off stops") << int(MusicCloudsRise) << QVariant(false) << true << false;
        QTest::newRow("switch missing") << int(MusicBloomingPassion) << QVariant() << true << false;
        QTest::newRow("off row stops, whatever the switch") << int(EffectLightOff) << QVariant(true) << true << false;
    }

    void captureFollowsTheSwitch()
    {
        QFETCH(int, code);
        QFETCH(QVariant, open);
        QFETCH(bool, wasCapturing);
        QFETCH(bool, capturesAfter);
        openKeyboard([] { return SimAudioLoopback::sine(1000.0); });
        setIni("AudioParam/OPen", open);
        toMusicTab();
        if (wasCapturing) {
            QCOMPARE(monitor->startGrab(), 1);
            QVERIFY(capturing());
        }
        clickMusic(code);
        QCOMPARE(capturing(), capturesAfter);
        QCOMPARE(heard.contains(QStringLiteral("static 0")), capturesAfter);
        QCOMPARE(heard.contains(QStringLiteral("effect %1").arg(code)), true);
        if (!capturesAfter) {
            QVERIFY(monitor->wait(3000));
            QVERIFY(!monitor->isRunning());
        }
    }

    // "Off": no colour, gain or smoothing to set; the display is cleared after the capture stopped,
    // and no frame can follow.
    void offRow()
    {
        openKeyboard([] { return SimAudioLoopback::sine(1000.0); });
        setIni("AudioParam/OPen", true);
        toMusicTab();
        clickMusic(MusicDazzlingRock);
        QVERIFY(capturing());
        heard.clear();
        clickMusic(EffectLightOff);
        QCOMPARE(heard, (QStringList{"effect 98", "clear"}));
        QVERIFY(!capturing());
        QVERIFY(!colours()->isColourEditEnabled());
        for (const char *name : {"Audin_Gian_Slider", "Audion_light_Speed", "Audin_Gian_Value", "Audio_light_Lumin",
                                 "Audio_Slider_Smoot", "Audio_Smoot_Value"})
            QVERIFY2(child<QWidget>(name)->isHidden(), name);
        clickMusic(MusicAudioDanceSoft);
        QVERIFY(colours()->isColourEditEnabled());
        QVERIFY(!gainSlider()->isHidden());
    }

    // A music row whose code names no effect (an empty music list) loads and changes nothing.
    void rowWithoutEffect()
    {
        openKeyboard([] { return SimAudioLoopback::sine(1000.0); });
        page->loadLightEffects(effects, QString(), 17);
        toMusicTab();
        gainSlider()->setValue(70);
        QCOMPARE(page->musicCodes(), QVector<uint>{0});
        clickMusic(0);
        QVERIFY(heard.isEmpty());
        QCOMPARE(gainSlider()->value(), 70);
        QVERIFY(!capturing());
    }

    // A released slider snaps to a multiple of 10, is saved and handed on as the visualiser takes
    // it: whole hundreds of gain, whole tens of smoothing.
    void slidersHandOn_data()
    {
        QTest::addColumn<bool>("isGain");
        QTest::addColumn<int>("released");
        QTest::addColumn<int>("snapped");
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("handed");
        QTest::newRow("smoothing 35") << false << 35 << 40 << "4" << "smooth 4";
        QTest::newRow("smoothing 100") << false << 100 << 100 << "10" << "smooth 10";
        QTest::newRow("gain 90") << true << 90 << 90 << "0.9" << "gain 0";
        QTest::newRow("gain 150") << true << 150 << 150 << "1.5" << "gain 1";
        QTest::newRow("gain 196") << true << 196 << 200 << "2.0" << "gain 2";
    }

    void slidersHandOn()
    {
        QFETCH(bool, isGain);
        QFETCH(int, released);
        QFETCH(int, snapped);
        QFETCH(QString, label);
        QFETCH(QString, handed);
        openKeyboard([] { return SimAudioLoopback::sine(1000.0); });
        toMusicTab();
        clickMusic(MusicGurglingStream);
        heard.clear();
        QSlider *slider = isGain ? gainSlider() : smoothSlider();
        slider->setValue(released);
        emit slider->sliderReleased();
        QCOMPARE(slider->value(), snapped);
        QCOMPARE(child<QLabel>(isGain ? "Audin_Gian_Value" : "Audio_Smoot_Value")->text(), label);
        QVERIFY2(heard.contains(handed), qPrintable(heard.join(QLatin1Char('|'))));
        QCOMPARE(iniValue(isGain ? "The_gurgling_stream/SliderGain" : "The_gurgling_stream/SliderSmooth").toInt(),
                 snapped);
        QCOMPARE(iniValue("AudioParam/OPen").toBool(), true);
    }

    // A colour typed in, and the multicolour button: saved, then handed on.
    void colourAndMulticolour()
    {
        openKeyboard([] { return SimAudioLoopback::sine(1000.0); });
        toMusicTab();
        clickMusic(MusicBloomingPassion);
        colours()->setMultiColourChecked(false);
        heard.clear();
        auto *red = colours()->findChild<QLineEdit *>("RedLable");
        colours()->findChild<QLineEdit *>("GreenLable")->setText(QStringLiteral("12"));
        colours()->findChild<QLineEdit *>("BlueLable")->setText(QStringLiteral("34"));
        red->setText(QStringLiteral("200"));
        QTest::keyClick(red, Qt::Key_Return);
        QVERIFY2(heard.contains(QStringLiteral("colour 200,12,34")), qPrintable(heard.join(QLatin1Char('|'))));
        QCOMPARE(LightEffectNames::labelColour(iniValue("Blooming_passion/LabelColorMap")), QColor(200, 12, 34));
        heard.clear();
        QTest::mouseClick(colours()->findChild<QPushButton *>("MColorButton"), Qt::LeftButton);
        QTRY_VERIFY(heard.contains(QStringLiteral("multi 1")));
        QCOMPARE(iniValue("Blooming_passion/MColour").toBool(), true);
    }

    // Without a sound output the monitor is gone: the tab says so, its controls are off, and
    // nothing it does reaches for a capture.
    void noSoundOutput()
    {
        openKeyboard([] { return SimAudioLoopback::failing(AudioLoopback::NoDevice); });
        QVERIFY(!audioMonitorInstance());
        setIni("AudioParam/OPen", true);
        toMusicTab();
        auto *notice = child<QLabel>("Audion_NoDevice");
        QVERIFY(notice->isVisible());
        QCOMPARE(notice->text(), NoDeviceText);
        QVERIFY(!musicList()->isEnabled());
        QVERIFY(!gainSlider()->isEnabled());
        QVERIFY(!colours()->isEnabled());
        // Reached anyway, rows load and the off row clears, without a capture.
        musicList()->setCurrentRow(1);
        page->readLightSettings();
        QVERIFY(heard.contains(QStringLiteral("effect 169")));
        musicList()->setCurrentRow(6);
        page->readLightSettings();
        QCOMPARE(heard.last(), QStringLiteral("clear"));
        // The notice follows the language.
        languageTableInstance()->setLanguage(0);
        emit languageTableInstance()->LanguageChange();
        QCOMPARE(notice->text(), QStringLiteral("未检测到音频设备，音乐律动灯效已屏蔽"));
        languageTableInstance()->setLanguage(1);
        emit languageTableInstance()->LanguageChange();
        QCOMPARE(notice->text(), NoDeviceText);
    }

    // A sound output whose capture could not be set up: the tab works, the capture never runs.
    void captureSetupFailed()
    {
        openKeyboard([] { return SimAudioLoopback::failing(AudioLoopback::SetupFailed); });
        QVERIFY(monitor);
        setIni("AudioParam/OPen", true);
        toMusicTab();
        QVERIFY(child<QLabel>("Audion_NoDevice")->isHidden());
        QVERIFY(musicList()->isEnabled());
        clickMusic(MusicAudioDanceSoft);
        QVERIFY(!monitor->isGrabbing());
        QVERIFY(!monitor->isRunning());
    }

    // The "off" row waits before it clears: the keyboard leaving, the monitor going or the page
    // going inside that wait breaks nothing.
    void goneDuringTheOffWait_data()
    {
        QTest::addColumn<QString>("what");
        QTest::newRow("keyboard unplugged") << "keyboard";
        QTest::newRow("monitor deleted") << "monitor";
        QTest::newRow("page deleted") << "page";
    }

    void goneDuringTheOffWait()
    {
        QFETCH(QString, what);
        openKeyboard([] { return SimAudioLoopback::sine(1000.0); });
        setIni("AudioParam/OPen", true);
        toMusicTab();
        clickMusic(MusicCloudsRise);
        QVERIFY(capturing());
        heard.clear();
        QPointer<QLightConfigWIdget> watched(page.get());
        const quint32 gone = id;
        QTimer::singleShot(0, this, [&] {
            if (what == QLatin1String("keyboard"))
                sim->unplug(gone);
            else if (what == QLatin1String("monitor"))
                delete monitor.data();
            else
                page.reset();
        });
        musicList()->setCurrentRow(6);
        page->readLightSettings();
        QCOMPARE(heard.contains(QStringLiteral("clear")), what != QLatin1String("page"));
        if (what == QLatin1String("keyboard"))
            QTRY_VERIFY(!main->mHID_API->deviceById(gone));
        if (what == QLatin1String("monitor")) {
            QVERIFY(!audioMonitorInstance());
            // Later rows find no monitor and say so.
            clickMusic(MusicCloudsRise);
            QVERIFY(child<QLabel>("Audion_NoDevice")->isVisible());
        }
        if (what == QLatin1String("keyboard")) {
            clickMusic(MusicAudioDanceSoft);
            QVERIFY(heard.contains(QStringLiteral("effect 168")));
        }
        QCOMPARE(bool(watched), what != QLatin1String("page"));
    }
};

VORTAN_TEST_MAIN(TestMusicTab)
#include "tst_musictab.moc"
