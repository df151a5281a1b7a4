/*
 * Renders screenshots of the keyboard page for a person to inspect, and asserts only that each
 * step succeeded. Each product, cabled or behind a receiver, is plugged into a simulated hub and
 * opened, and its four views are saved as PNG files. A second test shows a key's info popup and
 * then a painting scene. Grabs come after hub.settle and settleWindow, so pending device writes
 * and deferred deletions are finished first. initTestCase must run first: it sets the clock scale,
 * the idle audio source and the "burst" macro files that the key drops depend on.
 */
#include "KeyboardPageFixture.h"

#include "QDisplayInformation.h"
#include "device/files/QJsonConfing.h"
#include "lighting/QLightConfigWIdget.h"

#include <QDir>
#include <QListWidget>
#include <QFile>
#include <QMouseEvent>
#include <QPainter>
#include <QSettings>

using namespace KeyboardPageFixture;

// A macro file of `product`, so that keys which name the macro have it to send (a key whose
// macro has no file is refused by the key-map sync).
inline bool writeMacroFile(const QString &product, const QString &name)
{
    // One length byte, then the UTF-8 name, then a fixed eight-byte tail: for "burst" the buffer
    // is 1 + 5 + 8 = 14 bytes.
    QByteArray buffer(1, char(name.toUtf8().size()));
    buffer += name.toUtf8() + QByteArray::fromHex("0000001e8000501e");
    const QVector<uchar> bytes(buffer.begin(), buffer.end());
    // The file goes into the product's moidefConfig folder under the application directory, and
    // the write's own result is returned for initTestCase to verify.
    return QJsonConfing(appDirPath() + QStringLiteral("/Products/%1/moidefConfig").arg(product))
        .writeMacroFile(name, QJsonConfing::encodeMdfData(bytes), 1, 1);
}

// Screenshots of the keyboard page to look at: every product on each of its four views, a key with
// its popup, and painting. They are written to the screenshot folder.
class TestKeyboardShots : public QObject
{
    Q_OBJECT

    std::unique_ptr<TestSupport::TestInstall> install;

    static QString screenshotPath(const QString &name)
    {
        // The folder is VORTAN_SCREENSHOT_DIR when that is set, otherwise the working directory,
        // and it is created if it is missing; "kbdpage_key_popup" becomes
        // <dir>/kbdpage_key_popup.png.
        const QString dir = qEnvironmentVariableIsSet("VORTAN_SCREENSHOT_DIR")
                                ? qEnvironmentVariable("VORTAN_SCREENSHOT_DIR")
                                : QDir::currentPath();
        QDir().mkpath(dir);
        return dir + QLatin1Char('/') + name + QStringLiteral(".png");
    }

    // The main window with the popup drawn where it stands on the screen.
    static bool saveWithPopup(QWidget *window, QWidget *popup, const QString &name)
    {
        // The popup is a top-level window of its own, so the main window's grab does not contain
        // it; its global position is mapped into window coordinates and its own grab is painted
        // there.
        QImage shot = window->grab().toImage();
        QPainter painter(&shot);
        painter.drawPixmap(window->mapFromGlobal(popup->pos()), popup->grab());
        // The painter is ended before saving so that all of its drawing has reached the image.
        painter.end();
        return shot.save(screenshotPath(name));
    }

    void settleWindow()
    {
        // Lets layout and animations run for 300 ms of the scaled clock, then deletes the widgets
        // queued with deleteLater so that none of them shows up in the grab.
        QTest::qWait(Clock::scaledMs(300));
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

private slots:
    void initTestCase()
    {
        install.reset(new TestSupport::TestInstall);
        QVERIFY(install->isValid());
        QSettings ini(install->filePath(QStringLiteral("data.ini")), QSettings::IniFormat);
        ini.setValue(QStringLiteral("system/Languageindex"), 1);
        ini.sync();
        Clock::setScale(0.05); // the card click's two seconds stay long enough for a read on a busy machine
        setAudioLoopbackFactory([] { return SimAudioLoopback::idle(); });
        // Every product gets a "burst" macro, because the key-view drops on F2 and F5 name it and
        // a macro without a file is refused.
        for (const char *product : {"PRD1", "PRD2", "PRD3", "PRD4"})
            QVERIFY(writeMacroFile(QLatin1String(product), QStringLiteral("burst")));
    }

    void cleanupTestCase()
    {
        setAudioLoopbackFactory(nullptr);
    }

    void everyProductOnEveryView_data()
    {
        QTest::addColumn<QString>("product");
        QTest::addColumn<bool>("receiver");
        QTest::newRow("PRD1") << "PRD1" << false;
        QTest::newRow("PRD2") << "PRD2" << true;
        QTest::newRow("PRD3") << "PRD3" << false;
        QTest::newRow("PRD4") << "PRD4" << true;
    }
    void everyProductOnEveryView()
    {
        QFETCH(QString, product);
        QFETCH(bool, receiver);
        Hub hub;
        const ProductRecord p = KeyboardPageFixture::product(product);
        // The receiver column picks the wireless setup; the other products are plugged in by
        // cable.
        const quint32 id = hub.sim->plug(receiver ? SimDeviceSetup::kbdReceiver(p, true) : SimDeviceSetup::kbdCable(p));
        hub.start();
        QVERIFY(QTest::qWaitForWindowExposed(hub.main.get()));
        QVERIFY(hub.open(id));
        QVERIFY(hub.settle());
        QLStyleKeybordTabWidget *page = hub.page();
        const struct
        {
            const char *button;
            // Each radio button's object name is paired with the file-name suffix; for example,
            // PRD2 with "keys" saves kbdpage_PRD2_keys.
            const char *name;
        } views[] = {{"ButLight", "lighting"}, {"ButBora", "keys"}, {"ButKeyFour", "system"}, {"ButSysSet", "other"}};
        for (const auto &view : views) {
            clickView(page, view.button);
            // Only the keys view gets assignments: the first palette tab is opened, then F1 gets a
            // function, F2 the macro and Caps Lock the Fn key, so its screenshot shows all three
            // kinds.
            if (QLatin1String(view.button) == QLatin1String("ButBora")) {
                page->mTabButtonGroup->button(0)->click();
                dropOn(hub.board(), QStringLiteral("KEY_F1"), function(QStringLiteral("Copy"), 0x00010600));
                dropOn(hub.board(), QStringLiteral("KEY_F2"), macro(QStringLiteral("burst")));
                dropOn(hub.board(), QStringLiteral("KEY_CAPSLOCK"), fnKey());
                QVERIFY(hub.settle());
            }
            settleWindow();
            QVERIFY(TestSupport::saveScreenshot(hub.main.get(), QStringLiteral("kbdpage_%1_%2").arg(product, view.name)));
        }
    }

    void keyPopupAndPainting()
    {
        Hub hub;
        const quint32 id = hub.sim->plug(SimDeviceSetup::kbdCable(product(QStringLiteral("PRD3"))));
        hub.start();
        QVERIFY(QTest::qWaitForWindowExposed(hub.main.get()));
        QVERIFY(hub.open(id));
        QVERIFY(hub.settle());
        QLStyleKeybordTabWidget *page = hub.page();
        QMultifunKeyBoard *board = hub.board();

        clickView(page, "ButBora");
        dropOn(board, QStringLiteral("KEY_F5"), macro(QStringLiteral("burst")));
        QVERIFY(hub.settle());
        QMultifunKeyButton *f5 = board->keyByName(QStringLiteral("KEY_F5"));
        // The cursor is placed on F5 and Enter is sent straight to the key, which opens the popup
        // without real pointer motion; the matching Leave below closes it before the lighting view
        // is shown.
        QCursor::setPos(centreOf(f5));
        QEvent enter(QEvent::Enter);
        QApplication::sendEvent(f5, &enter);
        QVERIFY(page->keyInfoPopup());
        settleWindow();
        QVERIFY(saveWithPopup(hub.main.get(), page->keyInfoPopup(), QStringLiteral("kbdpage_key_popup")));
        QEvent leave(QEvent::Leave);
        QApplication::sendEvent(f5, &leave);

        // Painting: a selection in one colour, single keys in others, a selection being drawn.
        clickView(page, "ButLight");
        // Picked in the effect list, as the user does: the keys show the keyboard's DIY colours.
        auto *effects = page->lightPage()->findChild<QListWidget *>(QStringLiteral("LightListWidget"));
        QVERIFY(effects);
        const int row = page->lightPage()->effectCodes().indexOf(97);
        QVERIFY(row >= 0);
        effects->setCurrentRow(row);
        // setCurrentRow does not emit itemClicked, so the click signal is emitted by hand to pick
        // the effect the way a user's click does.
        emit effects->itemClicked(effects->item(row));
        QVERIFY(hub.settle());
        QTest::qWait(Clock::scaledMs(300));
        board->on_LightColorChange(0, 160, 255);
        // Starting two pixels above and to the left of KEY_1 puts the press on the board's margin
        // rather than on a key, so it begins a selection; the events go straight to the board in
        // its own coordinates.
        const QPoint from = board->keyByName(QStringLiteral("KEY_1"))->geometry().topLeft() - QPoint(2, 2);
        const QPoint to = board->keyByName(QStringLiteral("KEY_5"))->geometry().center();
        QMouseEvent press(QEvent::MouseButtonPress, QPointF(from), board->mapToGlobal(from), Qt::LeftButton,
                          Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(board, &press);
        QMouseEvent move(QEvent::MouseMove, QPointF(to), board->mapToGlobal(to), Qt::NoButton, Qt::LeftButton,
                         Qt::NoModifier);
        QApplication::sendEvent(board, &move);
        QMouseEvent release(QEvent::MouseButtonRelease, QPointF(to), board->mapToGlobal(to), Qt::LeftButton,
                            Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(board, &release);
        QVERIFY(hub.settle());
        // The colour is set again before each click, so all three keys get the same colour.
        for (const char *name : {"KEY_Q", "KEY_W", "KEY_E"}) {
            board->on_LightColorChange(255, 40, 0);
            QTest::mouseClick(board->keyByName(QString::fromLatin1(name)), Qt::LeftButton);
        }
        QVERIFY(hub.settle());
        // A second selection still being dragged.
        const QPoint from2 = board->keyByName(QStringLiteral("KEY_A"))->geometry().topLeft() - QPoint(2, 2);
        // The release is sent only after the screenshot, so the grab shows this second selection
        // still being dragged.
        const QPoint to2 = board->keyByName(QStringLiteral("KEY_G"))->geometry().bottomRight();
        board->on_LightColorChange(120, 255, 0);
        QMouseEvent press2(QEvent::MouseButtonPress, QPointF(from2), board->mapToGlobal(from2), Qt::LeftButton,
                           Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(board, &press2);
        QMouseEvent move2(QEvent::MouseMove, QPointF(to2), board->mapToGlobal(to2), Qt::NoButton, Qt::LeftButton,
                          Qt::NoModifier);
        QApplication::sendEvent(board, &move2);
        settleWindow();
        QVERIFY(TestSupport::saveScreenshot(hub.main.get(), QStringLiteral("kbdpage_painting")));
        QMouseEvent release2(QEvent::MouseButtonRelease, QPointF(to2), board->mapToGlobal(to2), Qt::LeftButton,
                             Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(board, &release2);
        QVERIFY(hub.settle());
    }
};

VORTAN_TEST_MAIN(TestKeyboardShots)

#include "tst_keyboardshots.moc"
