// The lighting page's settings files "PageParam.ini" and "rhythmLight.ini" damaged on disk, met
// as a user meets them: the keyboard opened from its card in the main window, the lighting modes
// and sliders clicked. What the settings reader cannot read is logged once with the file and why;
// a damaged "rhythmLight.ini" (the music effects' key groups, which the hub cannot make again)
// makes the music tab say it cannot light.
#include "MessageWatcher.h"
#include "TestSupport.h"

#include "base/QXM_Process.h"
#include "device/HID_API.h"
#include "device/QHid_Threads_Manage.h"
#include "device/QKeyLableItem.h"
#include "device/files/ProductCatalogue.h"
#include "frame/MainWidget.h"
#include "frame/QLR_PopWidget.h"
#include "lighting/QLightConfigWIdget.h"
#include "pages/QLStyleKeybordTabWidget.h"
#include "platform/AudioLoopback.h"
#include "platform/Clock.h"
#include "platform/sim/SimAudioLoopback.h"
#include "platform/sim/SimHidBackend.h"

#include <QDir>
#include <QLabel>
#include <QListWidget>
#include <QRadioButton>
#include <QSettings>
#include <QSlider>
#include <QStackedWidget>

class TestLightSettingsFiles : public QObject
{
    Q_OBJECT

    std::unique_ptr<TestSupport::TestInstall> install;
    SimHidBackend *sim = nullptr;
    std::unique_ptr<MainWidget> main;
    QByteArray shippedRhythm;

    QString file(const char *name) const { return install->filePath(QStringLiteral("Products/PRD1/") + QLatin1String(name)); }
    QLStyleKeybordTabWidget *keyboardPage() const { return main->mKeybordTabWidget; }
    QLightConfigWIdget *lightPage() const { return keyboardPage()->lightPage(); }
    template <typename T> T *child(QWidget *parent, const char *name) const
    {
        return parent->findChild<T *>(QLatin1String(name));
    }

    QString log() const
    {
        QFile f(install->filePath(QStringLiteral("Log.txt")));
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    }

    static void put(const QString &path, const QByteArray &bytes)
    {
        QDir(path).removeRecursively();
        QFile::remove(path);
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }

    // The main window at its own size with a PRD1 keyboard on the cable, its page open.
    void openKeyboard()
    {
        ProductRecord prd1;
        for (const ProductRecord &p : productCatalogue())
            if (p.ProductName == QLatin1String("PRD1"))
                prd1 = p;
        QCOMPARE(prd1.ProductName, QStringLiteral("PRD1"));
        const quint32 id = sim->plug(SimDeviceSetup::kbdCable(prd1));
        main.reset(new MainWidget);
        main->resize(1100, 904);
        main->show();
        QVERIFY(QTest::qWaitForWindowExposed(main.get()));
        HID_API *api = main->mHID_API;
        // The click's read can outlast the card's wait on a busy machine (the read failure notice
        // then shows): the user clicks again.
        for (int attempt = 0; attempt < 3 && main->pageContainer()->currentIndex() != 2; ++attempt) {
            QTRY_VERIFY(api->deviceCards().value(id));
            QWidget *body = api->deviceCards().value(id)->findChild<QWidget *>(QStringLiteral("insideWidget"));
            QVERIFY(body);
            QTest::mouseClick(body, Qt::LeftButton, Qt::NoModifier, body->rect().center());
            QTest::qWait(20); // the click, with all its waits, runs in here
            QTRY_VERIFY(api->threadsManage()->isIdle());
        }
        QCOMPARE(main->pageContainer()->currentIndex(), 2);
    }

    void showMusicTab()
    {
        QRadioButton *music = child<QRadioButton>(keyboardPage(), "ButAudionLight");
        QVERIFY(music->isEnabled());
        QTest::mouseClick(music, Qt::LeftButton, Qt::NoModifier, music->rect().center());
        QTRY_VERIFY(child<QWidget>(lightPage(), "TabAudionPage")->isVisible());
    }

private slots:
    void initTestCase()
    {
        install.reset(new TestSupport::TestInstall);
        QVERIFY(install->isValid());
        Clock::setScale(0.05);
        setAudioLoopbackFactory([] { return SimAudioLoopback::idle(); });
        QFile f(file("rhythmLight.ini"));
        QVERIFY(f.open(QIODevice::ReadOnly));
        shippedRhythm = f.readAll();
        QVERIFY(shippedRhythm.contains("[Dazzling_rock]"));
    }

    void cleanupTestCase() { setAudioLoopbackFactory(nullptr); }

    void init()
    {
        sim = new SimHidBackend;
        setHidBackend(sim);
        setDeviceNotifier(sim->notifier());
        put(file("rhythmLight.ini"), shippedRhythm);
        QFile::remove(file("PageParam.ini"));
        QFile::remove(install->filePath(QStringLiteral("Log.txt")));
    }

    void cleanup()
    {
        QCOMPARE(sim->totalErrors(), 0);
        main.reset();
        setDeviceNotifier(nullptr);
        setHidBackend(nullptr);
        delete sim;
        sim = nullptr;
        if (QLR_PopWidget *notice = QLR_PopWidget::current())
            delete notice;
    }

    // Damage QSettings reports is logged once and shown on the music tab; damage it reads past
    // without a word (NUL bytes, a line of a megabyte) leaves the keys around it readable.
    void damagedRhythmLight_data()
    {
        QTest::addColumn<QString>("damage");
        QTest::addColumn<QString>("why"); // empty: QSettings reads it without complaint
        QTest::newRow("a broken section name") << "section" << "it is not in INI form";
        QTest::newRow("a folder in its place") << "folder" << "a folder stands in its place";
        QTest::newRow("NUL bytes") << "nul" << "";
        QTest::newRow("a line of a megabyte") << "long" << "";
    }

    void damagedRhythmLight()
    {
        QFETCH(QString, damage);
        QFETCH(QString, why);
        const QString path = file("rhythmLight.ini");
        QByteArray bytes = shippedRhythm;
        const int section = bytes.indexOf("[Dazzling_rock]");
        const int gain = bytes.indexOf("SliderGain=", section);
        QVERIFY(section >= 0 && gain > section);
        bytes.replace(gain, bytes.indexOf('\n', gain) - gain, "SliderGain=60");
        const int at = bytes.indexOf("[Clouds_Rise_and_snow_fly]");
        if (damage == QLatin1String("section"))
            bytes.insert(at, "[Dazzling_rock\n");
        else if (damage == QLatin1String("nul"))
            bytes.insert(at, QByteArray(64, '\0') + '\n');
        else if (damage == QLatin1String("long"))
            bytes.insert(at, QByteArray(1 << 20, 'x') + '\n');
        put(path, bytes);
        if (damage == QLatin1String("folder")) {
            QFile::remove(path);
            QVERIFY(QDir().mkpath(path));
        }
        MessageWatcher watcher;
        openKeyboard();
        if (QTest::currentTestFailed())
            return;
        showMusicTab();
        if (QTest::currentTestFailed())
            return;
        QLabel *notice = child<QLabel>(lightPage(), "Audion_NoDevice");
        const QString line = path + QStringLiteral(": settings file damaged, ") + why;
        if (why.isEmpty()) {
            QVERIFY(notice->isHidden());
            QVERIFY2(!log().contains(QStringLiteral("settings file damaged")), qPrintable(log()));
        } else {
            QVERIFY(notice->isVisible());
            QCOMPARE(notice->text(), languageTableInstance()->codeById(144)); // "The file cannot be parsed properly!"
            QCOMPARE(log().count(line), 1);
            if (damage == QLatin1String("section"))
                TestSupport::saveScreenshot(main.get(), QStringLiteral("lighting_music_tab_damaged_tables"));
        }

        // The user picks "Dazzling_rock": what could be read is read (its gain stands before the
        // damage), and the file is read anew without another line.
        QListWidget *effects = child<QListWidget>(lightPage(), "AudionLightWidget");
        QListWidgetItem *rock = effects->item(1);
        QTest::mouseClick(effects->viewport(), Qt::LeftButton, Qt::NoModifier, effects->visualItemRect(rock).center());
        QCOMPARE(effects->currentRow(), 1);
        QCOMPARE(child<QSlider>(lightPage(), "Audin_Gian_Slider")->value(), damage == QLatin1String("folder") ? 0 : 60);
        QCOMPARE(notice->isVisible(), !why.isEmpty());
        if (!why.isEmpty())
            QCOMPARE(log().count(line), 1);
    }

    // "PageParam.ini" is only written: a damaged one is logged when a save opens it, and the save
    // goes on.
    void damagedPageParam()
    {
        put(file("PageParam.ini"), "[LightyPage\nDefault_Lighty=2\n");
        MessageWatcher watcher;
        openKeyboard();
        if (QTest::currentTestFailed())
            return;
        // Brightness: the simulated keyboard runs the fixed-on effect, which has no speed setting.
        QSlider *brightness = child<QSlider>(lightPage(), "Back_Slider_Lumin");
        QTRY_VERIFY(brightness->isVisible());
        QVERIFY(brightness->isEnabled());
        // A quick click on the groove counts as a release: the page saves.
        QTest::mouseClick(brightness, Qt::LeftButton, Qt::NoModifier, QPoint(brightness->width() - 5, 10));
        QTRY_COMPARE(log().count(file("PageParam.ini") + QStringLiteral(": settings file damaged, it is not in INI form")), 1);
        const QSettings saved(file("PageParam.ini"), QSettings::IniFormat);
        QCOMPARE(saved.status(), QSettings::NoError);
        QCOMPARE(saved.value(QStringLiteral("LightyPage/Default_Lighty")).toInt(), lightPage()->findChild<QListWidget *>("LightListWidget")->currentRow());
    }
};

VORTAN_TEST_MAIN(TestLightSettingsFiles)
#include "tst_lightsettingsfiles.moc"
