// The keyboard lighting page on simulated keyboards of the shipped catalogue, in the main window:
// its lists and controls, what each change sends to the keyboard (the exact configuration block and
// base colour map the keyboard then holds), what it hands to the preview, what it saves, and the
// roads where a device leaves or the effects are reloaded while the page waits.
#include "TestSupport.h"

#include "base/CommonHelpers.h"
#include "base/QXM_Process.h"
#include "device/HID_API.h"
#include "device/QHid_Threads_Manage.h"
#include "device/QKeyBoradMApMange.h"
#include "device/QKeyLableItem.h"
#include "device/files/By_KeyBord_Key_Info_toXml.h"
#include "device/files/ProductCatalogue.h"
#include "frame/MainWidget.h"
#include "frame/QMaskGrayLabel.h"
#include "frame/QWaitingAnimationDlg.h"
#include "lighting/QBaseEffctThread.h"
#include "lighting/QEditColourDialog.h"
#include "lighting/QLightConfigWIdget.h"
#include "lighting/QSliderAlter.h"
#include "platform/Clock.h"
#include "platform/sim/SimHidBackend.h"

#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSettings>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTimer>

namespace {

const QString MusicList = QStringLiteral("@168|@169|@170|@171|@172|@173|@98");

// The configuration block as the simulated keyboard starts: effect 81 current, its speed 3,
// brightness 2, multicolour off; its colour 1, 2, 3.
QByteArray startConfig()
{
    QByteArray c(128, '\0');
    c[1] = 3;
    c[3] = 2;
    c[24] = char(255);
    c[17 - 8] = 0;
    c[18 - 8] = 1;
    c[40 - 8] = 3;
    c[41 - 8] = 0x20;
    return c;
}

// The base colour map: colours where the receiver's transfer reaches (490 bytes), then the map's
// trailer 00 00 5A A5.
QByteArray startBase()
{
    QByteArray b(512, '\0');
    for (int i = 0; i < 490; ++i)
        b[i] = char((i * 13 + 5) & 0xFF);
    b[506] = char(0x5A);
    b[507] = char(0xA5);
    b[0] = 1;
    b[1] = 2;
    b[2] = 3;
    return b;
}

} // namespace

class TestLightConfigPage : public QObject
{
    Q_OBJECT

    std::unique_ptr<TestSupport::TestInstall> install;
    SimHidBackend *sim = nullptr;
    std::unique_ptr<MainWidget> main;
    std::unique_ptr<QLightConfigWIdget> page;
    QMap<uchar, KeyEffectRecord> effects;
    quint32 id = 0;

    ProductRecord productNamed(const QString &name)
    {
        return TestSupport::shippedProduct(name);
    }

    template <typename T> T *child(const char *name) { return page->findChild<T *>(QLatin1String(name)); }
    QListWidget *list() { return child<QListWidget>("LightListWidget"); }
    QEditColourDialog *colours() { return child<QEditColourDialog>("ColourWidget_Back"); }
    QSlider *speed() { return child<QSlider>("Backlight_Slider"); }
    QSlider *brightness() { return child<QSlider>("Back_Slider_Lumin"); }
    bool busy() const { return !main->mMaskGrayLabel->isHidden() || main->mWaitingAnimationDlg; }
    SimDevice *device() { return sim->device(id); }
    QHid_Threads_Manage *manage() { return main->mHID_API->threadsManage(); }

    // A keyboard of PRD3 opened as a card click opens it, and the page loaded as the keyboard page
    // loads it.
    void openKeyboard(bool receiver)
    {
        ProductRecord p = productNamed(QStringLiteral("PRD3"));
        SimDeviceSetup setup = receiver ? SimDeviceSetup::kbdReceiver(p, true) : SimDeviceSetup::kbdCable(p);
        setup.config = startConfig();
        setup.base = startBase();
        id = sim->plug(setup);
        main.reset(new MainWidget);
        HID_API *api = main->mHID_API;
        QVERIFY(api && api->deviceCards().value(id));
        // The card's press reads the keyboard's configuration and waits for it at most 10 s of the
        // hub's clock: at the fifty-fold speed of the rest of the test that is 200 ms, which a loaded
        // machine running the sanitizer build can outlast. The press runs at a tenth.
        Clock::setScale(0.1);
        api->deviceCards().value(id)->on_test();
        Clock::setScale(0.02);
        QCOMPARE(main->ProductName, QStringLiteral("PRD3"));
        QVERIFY(api->currentDevice() && api->currentDevice()->keyMap());
        page.reset(new QLightConfigWIdget);
        loadPage();
        device()->clearRecords();
    }

    void loadPage()
    {
        page->loadLightEffects(effects, MusicList, 17);
        page->setTapelightEnabled(false);
        page->setLightPage(0);
        QKeyBoradMApMange *keys = main->mHID_API->currentDevice()->keyMap();
        page->selectLightEffect(keys ? keys->currentEffectCode() : -1);
    }

    void clickEffect(int code)
    {
        const int row = page->effectCodes().indexOf(uchar(code));
        QVERIFY(row >= 0);
        QListWidgetItem *item = list()->item(row);
        list()->scrollToItem(item);
        QTest::mouseClick(list()->viewport(), Qt::LeftButton, Qt::NoModifier, list()->visualItemRect(item).center());
    }

    // A click on the checked multicolour button, whose page then waits for the keyboard to store
    // the single colour. Through the receiver that takes about 2.7 s of the hub's clock and the
    // page gives up after 10 s: at the fifty-fold speed of the rest of the test, 55 ms of a 200 ms
    // guard, the rest being left to the real work of the GUI and dispatcher threads, which a loaded
    // machine outlasts; the wait would then end on the guard, not on the keyboard's answer. The
    // click runs at a tenth.
    void multicolourOff(QPushButton *multi)
    {
        Clock::setScale(0.1);
        QTest::mouseClick(multi, Qt::LeftButton);
        Clock::setScale(0.02);
    }

    void releaseSlider(QSlider *slider, int value)
    {
        slider->setValue(value);
        emit slider->sliderReleased();
    }

    void enterColour(int r, int g, int b)
    {
        auto *red = colours()->findChild<QLineEdit *>("RedLable");
        colours()->findChild<QLineEdit *>("GreenLable")->setText(QString::number(g));
        colours()->findChild<QLineEdit *>("BlueLable")->setText(QString::number(b));
        red->setText(QString::number(r));
        QTest::keyClick(red, Qt::Key_Return);
    }

    void settle()
    {
        manage()->waitForIdle();
        QCoreApplication::processEvents();
    }

    const KeyEffectRecord &effect(int code) { return effects[uchar(code)]; }

    // What a lighting write does to the configuration block (image bytes 8..135) of the keyboard.
    void selects(QByteArray &config, int code)
    {
        config[17 - 8] = char(code == 97 ? 1 : 0);
        config[18 - 8] = char(effect(code).ModelCode);
    }

private slots:
    void initTestCase()
    {
        install.reset(new TestSupport::TestInstall);
        QVERIFY(install->isValid());
        {
            // The main window takes the language from the settings file: English.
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
        QCOMPARE(effects.size(), 16);
    }

    void init()
    {
        Clock::setScale(0.02);
        sim = new SimHidBackend;
        setHidBackend(sim);
        setDeviceNotifier(sim->notifier());
        QFile::remove(install->filePath("Products/PRD3/PageParam.ini"));
    }

    void cleanup()
    {
        page.reset();
        main.reset();
        setDeviceNotifier(nullptr);
        setHidBackend(nullptr);
        delete sim;
        sim = nullptr;
        Clock::setScale(1.0);
    }

    // Both lists from the effect table and the music list text; the preview's verdict as tool tips.
    void listsAreLoaded()
    {
        openKeyboard(false);
        if (QTest::currentTestFailed())
            return;
        QCOMPARE(list()->count(), 16);
        QCOMPARE(page->effectCodes().first(), uchar(81));
        QCOMPARE(list()->item(0)->text(), QStringLiteral("Fixed on"));
        const QSet<int> noPreview{84, 87, 88, 92};
        for (int row = 0; row < list()->count(); ++row) {
            const int code = page->effectCodes().at(row);
            QCOMPARE(list()->item(row)->toolTip().isEmpty(), !noPreview.contains(code));
        }
        QCOMPARE(page->musicCodes(), (QVector<uint>{168, 169, 170, 171, 172, 173, 98}));
        QCOMPARE(child<QListWidget>("AudionLightWidget")->item(6)->text(), QStringLiteral("OFF"));
        QCOMPARE(child<QTabWidget>("LightConfigWIdget")->currentIndex(), 0);
        QVERIFY(child<QTabWidget>("LightConfigWIdget")->tabBar()->isHidden());
        QVERIFY(!child<QWidget>("TabTapelightPage")->isEnabled());
        page->setTapelightEnabled(true);
        QVERIFY(!child<QWidget>("TabTapelightPage")->isEnabled());

        page->loadLightEffects(effects, QString(), 17);
        QCOMPARE(page->musicCodes(), QVector<uint>{0});

        // The lists follow the language.
        languageTableInstance()->setLanguage(0);
        emit languageTableInstance()->LanguageChange();
        QCOMPARE(list()->item(0)->text(), QStringLiteral("常亮模式"));
        languageTableInstance()->setLanguage(1);
        emit languageTableInstance()->LanguageChange();
        QCOMPARE(list()->item(0)->text(), QStringLiteral("Fixed on"));
    }

    // The controls an edit model allows, and what the page then collects.
    void editAttributes_data()
    {
        QTest::addColumn<QString>("model");
        QTest::addColumn<bool>("speedOn");
        QTest::addColumn<bool>("brightOn");
        QTest::addColumn<bool>("colourOn");
        QTest::addColumn<bool>("multiOn");
        QTest::newRow("all") << "EDIT_A" << true << true << true << true;
        QTest::newRow("rainbow-like") << "EDIT_L,EDIT_S" << true << true << false << false;
        QTest::newRow("fixed") << "EDIT_L,EDIT_C,EDIT_M" << false << true << true << true;
        QTest::newRow("colour only") << "EDIT_C" << false << false << true << false;
        QTest::newRow("none") << "EDIT_N" << false << false << false << false;
        QTest::newRow("N stops") << "EDIT_S,EDIT_N,EDIT_L" << true << false << false << false;
        QTest::newRow("blanks do not match") << " EDIT_L,EDIT_S " << false << false << false << false;
    }
    void editAttributes()
    {
        QFETCH(QString, model);
        QFETCH(bool, speedOn);
        QFETCH(bool, brightOn);
        QFETCH(bool, colourOn);
        QFETCH(bool, multiOn);
        page.reset(new QLightConfigWIdget);
        page->applyEditAttributes(model);
        for (const char *name : {"Backlight_Speed", "Backlight_Slider", "Backlight_Speed_Value"})
            QCOMPARE(child<QWidget>(name)->isEnabled(), speedOn);
        for (const char *name : {"Backlight_Lumin", "Back_Slider_Lumin", "Back_Lumin_Value"})
            QCOMPARE(child<QWidget>(name)->isEnabled(), brightOn);
        QCOMPARE(colours()->isColourEditEnabled(), colourOn);
        QCOMPARE(colours()->isMultiColourEnabled(), multiOn);

        speed()->setValue(30);
        int MColour = 0, Speed = 0, Luminance = 0;
        QColor colour;
        page->collectLightParams(MColour, colour, Speed, Luminance);
        QCOMPARE(MColour, multiOn ? 0 : -1);
        QCOMPARE(colour.isValid(), colourOn);
        QCOMPARE(Speed, 3); // a disabled speed row still counts
        QCOMPARE(Luminance, 1);
    }

    // What the keyboard holds shows on the page; nothing is sent for it.
    void selectShowsTheKeyboardsSettings()
    {
        openKeyboard(false);
        if (QTest::currentTestFailed())
            return;
        QCOMPARE(page->selectedLightEffect(), uchar(81));
        QCOMPARE(speed()->value(), 30);
        QCOMPARE(child<QLabel>("Backlight_Speed_Value")->text(), QStringLiteral("3"));
        QCOMPARE(brightness()->value(), 20);
        QCOMPARE(colours()->currentColour(), QColor(1, 2, 3));
        QVERIFY(!colours()->isMultiColourChecked());

        // Out of sight the preview waits for the page's show.
        QSignalSpy preview(page.get(), &QLightConfigWIdget::ChangLightModel);
        page->selectLightEffect(200); // not in the table: row 0
        QCOMPARE(list()->currentRow(), 0);
        QCOMPARE(preview.count(), 0);
        page->show();
        QVERIFY(QTest::qWaitForWindowExposed(page.get()));
        preview.clear();
        page->selectLightEffect(200);
        QCOMPARE(list()->currentRow(), 0);
        QCOMPARE(preview.count(), 1);
        QCOMPARE(preview.at(0), (QVariantList{81, 0, 3, 2, QVariant::fromValue(uchar(1)), QVariant::fromValue(uchar(2)),
                                              QVariant::fromValue(uchar(3))}));

        // The painted effect: painting on, and the keyboard's own colours shown.
        QSignalSpy painting(page.get(), &QLightConfigWIdget::ReSetStandardDiy);
        QByteArray shown;
        connect(page.get(), &QLightConfigWIdget::DispDiyEffect, this,
                [&](uchar *map) { shown = QByteArray(reinterpret_cast<const char *>(map), 520); });
        page->selectLightEffect(97);
        QCOMPARE(painting.count(), 2);
        QCOMPARE(painting.at(0).at(0).toBool(), false);
        QCOMPARE(painting.at(1).at(0).toBool(), true);
        QCOMPARE(shown.mid(8, 384), device()->diy());
        settle();
        QVERIFY(device()->received().isEmpty());
        QCOMPARE(device()->errors().total(), 0);
    }

    // Without a keyboard the controls stay as they are; an empty table selects nothing.
    void selectWithoutKeyboard()
    {
        main.reset(new MainWidget);
        page.reset(new QLightConfigWIdget);
        page->loadLightEffects(effects, MusicList, 17);
        speed()->setValue(40);
        colours()->setCurrentColour(9, 9, 9);
        page->selectLightEffect(82);
        QCOMPARE(page->selectedLightEffect(), uchar(82));
        QCOMPARE(speed()->value(), 40);
        QCOMPARE(colours()->currentColour(), QColor(9, 9, 9));

        QSignalSpy preview(page.get(), &QLightConfigWIdget::ChangLightModel);
        page->loadLightEffects({}, MusicList, 17);
        page->selectLightEffect(81);
        QCOMPARE(list()->currentRow(), -1);
        QCOMPARE(preview.count(), 0);
        QCOMPARE(page->selectedLightEffect(), uchar(0));
    }

    // Every change on the simulated keyboard, on the cable and through the receiver: the keyboard
    // ends up with exactly the configuration block and base colour map the change makes.
    void changesReachTheKeyboard_data()
    {
        QTest::addColumn<bool>("receiver");
        QTest::newRow("cable") << false;
        QTest::newRow("receiver") << true;
    }
    void changesReachTheKeyboard()
    {
        QFETCH(bool, receiver);
        openKeyboard(receiver);
        if (QTest::currentTestFailed())
            return;
        page->show();
        QByteArray config = startConfig();
        QByteArray base = startBase();
        QSignalSpy preview(page.get(), &QLightConfigWIdget::ChangLightModel);

        // Each effect of the table becomes the current one.
        for (uchar code : page->effectCodes()) {
            clickEffect(code);
            settle();
            selects(config, code);
            QCOMPARE(device()->config(), config);
        }
        QCOMPARE(preview.last().at(0).toInt(), 98);

        // Effect 82: its colour, speed and brightness, multicolour on and off.
        clickEffect(82);
        settle();
        selects(config, 82);
        const int s = effect(82).luminance_Speedindex - 8;
        const int c = effect(82).Colour_Index - 8;
        enterColour(10, 20, 30);
        settle();
        config[s + 1] = char(uchar(config.at(s + 1)) & 0xF0);
        base[c] = 10;
        base[c + 1] = 20;
        base[c + 2] = 30;
        QCOMPARE(device()->config(), config);
        QCOMPARE(device()->base(), base);
        QCOMPARE(preview.last(), (QVariantList{82, 0, int(speed()->value() / 10), int(brightness()->value() / 10),
                                               QVariant::fromValue(uchar(10)), QVariant::fromValue(uchar(20)),
                                               QVariant::fromValue(uchar(30))}));

        releaseSlider(speed(), 25); // snapped to 30 before anything is sent
        settle();
        QCOMPARE(speed()->value(), 30);
        config[s] = 3;
        config[s + 1] = char((brightness()->value() / 10) << 4 | (uchar(config.at(s + 1)) & 0x0F));
        QCOMPARE(device()->config(), config);
        releaseSlider(brightness(), 40);
        settle();
        config[s + 1] = char(4 << 4 | (uchar(config.at(s + 1)) & 0x0F));
        QCOMPARE(device()->config(), config);

        auto *multi = colours()->findChild<QPushButton *>("MColorButton");
        QTest::mouseClick(multi, Qt::LeftButton);
        settle();
        config[s + 1] = char((uchar(config.at(s + 1)) & 0xF0) | 7);
        QCOMPARE(device()->config(), config);
        QCOMPARE(device()->base(), base);
        QCOMPARE(preview.last().at(1).toInt(), 1);

        // With multicolour on a colour pick changes nothing on the keyboard.
        const int before = device()->received().size();
        enterColour(200, 0, 0);
        settle();
        QCOMPARE(device()->received().size(), before);

        // Off: the single colour (the one shown) goes back with the flag off, and the page has
        // waited for it.
        multicolourOff(multi);
        config[s + 1] = char(uchar(config.at(s + 1)) & 0xF0);
        base[c] = char(200);
        base[c + 1] = 0;
        base[c + 2] = 0;
        QVERIFY(manage()->isIdle());
        QCOMPARE(device()->config(), config);
        QCOMPARE(device()->base(), base);
        QVERIFY(!busy());
        QVERIFY2(device()->errors().total() == 0, qPrintable(device()->errorLog().join('\n')));
    }

    // Switching multicolour off waits for the keyboard with events, under the busy overlay.
    void multicolourOffWaitsWithEvents()
    {
        openKeyboard(true);
        if (QTest::currentTestFailed())
            return;
        page->show();
        clickEffect(81);
        settle();
        colours()->setMultiColourChecked(true);
        bool busyMeanwhile = false;
        int ticks = 0;
        QTimer timer;
        connect(&timer, &QTimer::timeout, this, [&] {
            ++ticks;
            busyMeanwhile = busyMeanwhile || (busy() && !manage()->isIdle());
        });
        timer.start(1);
        QSignalSpy idle(manage(), &QHid_Threads_Manage::Idle);
        multicolourOff(colours()->findChild<QPushButton *>("MColorButton"));
        timer.stop();
        QVERIFY(busyMeanwhile);
        QVERIFY(ticks > 0);
        QCOMPARE(idle.count(), 1);
        QCOMPARE(int(uchar(device()->config().at(41 - 8)) & 0x0F), 0);
        QVERIFY(!busy());
        QCOMPARE(device()->errors().total(), 0);
    }

    // The keyboard leaves while the page waits for its colour: the wait ends, nothing is left busy.
    void unplugDuringTheColourWait()
    {
        openKeyboard(true);
        if (QTest::currentTestFailed())
            return;
        page->show();
        clickEffect(81);
        settle();
        colours()->setMultiColourChecked(true);
        const quint32 gone = id;
        QTimer::singleShot(0, this, [&] { sim->unplug(gone); });
        QTest::mouseClick(colours()->findChild<QPushButton *>("MColorButton"), Qt::LeftButton);
        QTRY_VERIFY(!main->mHID_API->deviceById(gone));
        QVERIFY(manage()->isIdle());
        QTRY_VERIFY(!busy());
        // Further changes reach nothing and break nothing.
        releaseSlider(speed(), 40);
        clickEffect(82);
        QVERIFY(!busy());
    }

    // The effects are reloaded while a click waits: the click is dropped.
    void reloadDuringClick()
    {
        openKeyboard(false);
        if (QTest::currentTestFailed())
            return;
        page->show();
        QSignalSpy tasks(page.get(), &QLightConfigWIdget::KeyResetLightModel);
        QTimer::singleShot(0, this, [&] { page->loadLightEffects({{uchar(98), effect(98)}}, MusicList, 17); });
        clickEffect(83);
        QCOMPARE(tasks.count(), 0);
        QVERIFY(!busy());
        settle();
        QVERIFY(device()->received().isEmpty());
    }

    // The painted effect: a colour pick only changes the painting colour.
    void paintingColour()
    {
        openKeyboard(false);
        if (QTest::currentTestFailed())
            return;
        page->show();
        clickEffect(97);
        settle();
        device()->clearRecords();
        page->applyEditAttributes(QStringLiteral("EDIT_C")); // as a product that lets 97 pick a colour
        QSignalSpy paint(page.get(), &QLightConfigWIdget::LightColorChange);
        QSignalSpy preview(page.get(), &QLightConfigWIdget::ChangLightModel);
        enterColour(7, 8, 9);
        QCOMPARE(paint.count(), 1);
        QCOMPARE(paint.at(0), (QVariantList{QVariant::fromValue(uchar(7)), QVariant::fromValue(uchar(8)),
                                            QVariant::fromValue(uchar(9))}));
        QCOMPARE(preview.count(), 0);
        settle();
        QVERIFY(device()->received().isEmpty());
    }

    // "PageParam.ini": the row, and the row's values the effect lets the user edit.
    void backlightIsSaved_data()
    {
        QTest::addColumn<int>("code");
        QTest::addColumn<QStringList>("keys");
        QTest::newRow("EDIT_A") << 84 << QStringList{"Colour", "Luminance", "MColour", "Speed"};
        QTest::newRow("EDIT_L,EDIT_S") << 95 << QStringList{"Luminance", "Speed"};
    }
    void backlightIsSaved()
    {
        QFETCH(int, code);
        QFETCH(QStringList, keys);
        openKeyboard(false);
        if (QTest::currentTestFailed())
            return;
        page->show();
        clickEffect(code);
        settle();
        speed()->setValue(30);
        brightness()->setValue(40);
        releaseSlider(speed(), 30);
        const int row = page->effectCodes().indexOf(uchar(code));
        QSettings ini(install->filePath("Products/PRD3/PageParam.ini"), QSettings::IniFormat);
        QCOMPARE(ini.value("LightyPage/Default_Lighty").toInt(), row);
        ini.beginGroup(QStringLiteral("LightyModeL_%1").arg(row));
        QCOMPARE(ini.childKeys(), keys);
        QCOMPARE(ini.value("Speed").toInt(), 30);
        QCOMPARE(ini.value("Luminance").toInt(), 40);
        if (keys.contains("Colour"))
            QCOMPARE(ini.value("Colour").toString(), colours()->hexColourText());
    }

    // The music tab's values go to "rhythmLight.ini" in its forms; the off row only switches music
    // off; the strip tab writes nothing. The values are there for the next start.
    void musicIsSaved()
    {
        openKeyboard(false);
        if (QTest::currentTestFailed())
            return;
        const QString path = install->filePath("Products/PRD3/rhythmLight.ini");
        page->on_LightConfigWIdget_ReChanged(1);
        auto *music = child<QListWidget>("AudionLightWidget");
        music->setCurrentRow(1);
        auto *dialog = child<QEditColourDialog>("ColourWidget_Audion");
        dialog->setCurrentColour(95, 0, 198);
        child<QSlider>("Audin_Gian_Slider")->setValue(60);
        child<QSlider>("Audio_Slider_Smoot")->setValue(35);
        page->saveLightPage();
        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QByteArray text = f.readAll();
        f.close();
        QVERIFY(text.contains("LabelColorMap=\"95,0,198\""));
        {
            QSettings ini(path, QSettings::IniFormat);
            ini.setIniCodec("utf-8");
            QCOMPARE(ini.value("Dazzling_rock/SliderGain").toInt(), 60);
            QCOMPARE(ini.value("Dazzling_rock/SliderSmooth").toInt(), 35);
            QCOMPARE(ini.value("Dazzling_rock/MColour").toBool(), false);
            QCOMPARE(ini.value("AudioParam/DefaultAudio").toString(), QStringLiteral("Dazzling_rock"));
            QCOMPARE(ini.value("AudioParam/OPen").toBool(), true);
            QCOMPARE(ini.value("Dazzling_rock/other").toString(), QStringLiteral("光彩夺目-摇滚"));
            QVERIFY(ini.value("STANDARMCOLOURMAP/Buffs").toString().startsWith("06,88,01,00,01,00,00,02"));
        }
        music->setCurrentRow(6);
        page->saveLightPage();
        {
            QSettings ini(path, QSettings::IniFormat);
            QCOMPARE(ini.value("AudioParam/OPen").toBool(), false);
            QCOMPARE(ini.value("AudioParam/DefaultAudio").toString(), QStringLiteral("Dazzling_rock"));
            QCOMPARE(ini.value("Dazzling_rock/SliderGain").toInt(), 60);
        }

        const QByteArray before = QFile(path).exists() ? text : QByteArray();
        page->on_LightConfigWIdget_ReChanged(2);
        QFile::remove(install->filePath("Products/PRD3/PageParam.ini"));
        page->on_ChickColorChange(1, 2, 3);
        QVERIFY(!QFile::exists(install->filePath("Products/PRD3/PageParam.ini")));
        QVERIFY(!busy());
        Q_UNUSED(before)
    }

    // Tabs from outside; the page's show and hide, also when the window is minimised.
    void tabsShowAndHide()
    {
        openKeyboard(false);
        if (QTest::currentTestFailed())
            return;
        QSignalSpy pages(page.get(), &QLightConfigWIdget::PageChange);
        page->on_LightConfigWIdget_ReChanged(1);
        QVERIFY(pages.count() >= 1);
        QCOMPARE(pages.last().at(0).value<uchar>(), uchar(2));
        pages.clear();
        page->on_LightConfigWIdget_ReChanged(2);
        QCOMPARE(pages.count(), 0);
        page->on_LightConfigWIdget_ReChanged(0);
        QCOMPARE(pages.last().at(0).value<uchar>(), uchar(1));

        QBaseEffctThread preview;
        QVector<ushort> keys;
        for (int k = 0; k < 99; ++k)
            keys << ushort(8 + 3 * k);
        preview.setKeyLightOffsets(keys);
        connect(page.get(), &QLightConfigWIdget::ChangLightModel, &preview, &QBaseEffctThread::on_ChangLightModel);
        QSignalSpy ends(page.get(), &QLightConfigWIdget::endLightPage);
        QWidget window;
        page->setParent(&window);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QTRY_VERIFY(preview.isRunning());
        window.setWindowState(Qt::WindowMinimized);
        QTRY_VERIFY(!preview.isRunning());
        QVERIFY(ends.count() >= 1);
        window.setWindowState(Qt::WindowNoState);
        window.show();
        QTRY_VERIFY(preview.isRunning());
        window.hide();
        QTRY_VERIFY(!preview.isRunning());
        QCOMPARE(int(preview.effectCode()), 98);
        page->setParent(nullptr);
    }

    void screenshot()
    {
        openKeyboard(false);
        if (QTest::currentTestFailed())
            return;
        page->resize(550, 420);
        page->show();
        TestSupport::saveScreenshot(page.get(), QStringLiteral("lighting_keyboard_page"));
        QCOMPARE(lightConfigPageInstance(), page.get());
    }
};

VORTAN_TEST_MAIN(TestLightConfigPage)
#include "tst_lightconfigpage.moc"
