// A catalogue whose small picture of a product is far larger than any product picture (a damaged
// or careless installation): the hub refuses it unread, says so in its log, and the user meets the
// device's card without that picture, working as usual. Driven through the main window at its own
// size with a keyboard on the cable and a mouse whose pictures are sound; then a mouse whose
// lighting picture, or the picture of a layer of its button page, is as large.
#include "../frame/WindowRoad.h"
#include "TestSupport.h"

#include "base/CommonHelpers.h"
#include "device/HID_API.h"
#include "device/QKeyLableItem.h"
#include "device/files/ProductRecord.h"
#include "frame/MainWidget.h"
#include "lighting/QEditLightPage.h"
#include "lighting/QMouseLightEditPage.h"
#include "pages/QGradualChangeLine.h"
#include "pages/QLStyleBoraWidget.h"
#include "pages/QLStyleKeybordTabWidget.h"
#include "pages/QLineInfo.h"
#include "pages/QLStyleMouseTabWidget.h"
#include "pages/QMultifunKeyBoard.h"
#include "pages/QMultifunKeyButton.h"
#include "platform/sim/SimAudioLoopback.h"

#include <QFile>
#include <QButtonGroup>
#include <QLabel>
#include <QListWidget>
#include <QSettings>

using namespace WindowRoad;

namespace {
constexpr int PageMouse = 1;
constexpr int PageKeyboard = 2;
// The mouse page's left button that shows the lighting page.
constexpr int MouseLightButton = 2;
// Just over the bound: decoded, the picture would take 64 MB, and a few times that as it is shown.
constexpr int OversizedSide = 4100;
} // namespace

class TestOversizedPictures : public QObject
{
    Q_OBJECT

    std::unique_ptr<TestSupport::TestInstall> install;
    std::unique_ptr<SimHidBackend> sim;
    std::unique_ptr<MainWidget> main;

    QString log() const
    {
        QFile f(install->filePath(QStringLiteral("Log.txt")));
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    }

    QString refusal(const QString &file) const
    {
        return QStringLiteral("%1: refused, too large: %2 x %2 pixels")
            .arg(install->filePath(QStringLiteral("Products/PRD1/") + file))
            .arg(OversizedSide);
    }

    // `picture` of the PRM1 mouse made far too large, the mouse plugged (its id in `mouse`), the
    // window shown at its own size and the mouse's card clicked: the mouse page is open.
    void openMousePageWithOversized(const QString &picture, quint32 *mouse)
    {
        QFile::remove(picture);
        QVERIFY(TestSupport::writeBlackPng(picture, OversizedSide, OversizedSide));
        *mouse = sim->plug(SimDeviceSetup::mouse(TestSupport::shippedProduct(QStringLiteral("PRM1"))));
        main.reset(new MainWidget);
        main->resize(1100, 904);
        main->show();
        QVERIFY(QTest::qWaitForWindowExposed(main.get()));
        clickCard(main.get(), *mouse);
        QCOMPARE(main->pageContainer()->currentIndex(), PageMouse);
    }

private slots:
    void initTestCase()
    {
        install.reset(new TestSupport::TestInstall);
        QVERIFY(install->isValid());
        qunsetenv("PULSE_SERVER");
        QSettings ini(appDirPath() + QStringLiteral("/data.ini"), QSettings::IniFormat);
        ini.setValue(QStringLiteral("system/Languageindex"), 1);
        QVERIFY(TestSupport::writeBlackPng(install->filePath(QStringLiteral("Products/PRD1/PRD1_Min.png")),
                                           OversizedSide, OversizedSide));
    }

    void init()
    {
        openRoad(sim);
    }

    void cleanup()
    {
        if (sim)
            QCOMPARE(sim->totalErrors(), 0);
        closeRoad(main, sim);
    }

    void cardWithoutItsPicture()
    {
        const quint32 keyboard = sim->plug(SimDeviceSetup::kbdCable(TestSupport::shippedProduct(QStringLiteral("PRD1"))));
        const quint32 mouse = sim->plug(SimDeviceSetup::mouse(TestSupport::shippedProduct(QStringLiteral("PRM1"))));
        main.reset(new MainWidget);
        main->resize(1100, 904);
        main->show();
        QVERIFY(QTest::qWaitForWindowExposed(main.get()));

        // The keyboard's card has its name and no picture; the mouse's card keeps its own.
        QKeyLableItem *card = shownCard(main.get(), keyboard);
        QVERIFY(card);
        QCOMPARE(card->nameButton()->text(), QStringLiteral("PRD1"));
        QVERIFY(card->pictureLabel()->pixmap(Qt::ReturnByValue).isNull());
        QKeyLableItem *mouseCard = shownCard(main.get(), mouse);
        QVERIFY(mouseCard && !mouseCard->pictureLabel()->pixmap(Qt::ReturnByValue).isNull());
        QVERIFY2(log().contains(refusal(QStringLiteral("PRD1_Min.png"))), qPrintable(log()));

        // The card opens the keyboard's page, with its board and keys.
        clickCard(main.get(), keyboard);
        QCOMPARE(main->pageContainer()->currentIndex(), PageKeyboard);
        QMultifunKeyBoard *board = main->mKeybordTabWidget->keyBoard();
        QVERIFY(!board->keyboardImage.isNull());
        QVERIFY(!board->keyButtons.isEmpty());
        QVERIFY(board->keyButtons.begin().value()->isVisible());
    }

    // The mouse's lighting picture is as large: the mouse page opens at once, its lighting page
    // shows its modes without the picture, the log says why, and a mode click reaches the mouse.
    // (The picture was decoded as the card opened: a picture of 16000 x 16000 pixels held the
    // window for most of a minute and kept a gigabyte while the page was open.)
    void mouseLightingWithoutItsPicture()
    {
        const QString picture = install->filePath(QStringLiteral("Products/PRM1/PRM1_Light.png"));
        quint32 mouse = 0;
        openMousePageWithOversized(picture, &mouse);
        if (QTest::currentTestFailed())
            return;
        clickOn(main->mMouseTabWidget->leftButtons()->button(MouseLightButton));
        QTRY_VERIFY(windowFree(main.get()));
        QMouseLightEditPage *light = main->mMouseTabWidget->lightPage();
        QVERIFY(light->isVisible());
        auto *area = light->findChild<QEditLightPage *>(QStringLiteral("EditWidget"));
        QVERIFY(area->drawRect().isNull());
        QVERIFY2(log().contains(QStringLiteral("%1: refused, too large: %2 x %2 pixels").arg(picture).arg(OversizedSide)),
                 qPrintable(log()));

        auto *modes = light->findChild<QListWidget *>(QStringLiteral("listWidget"));
        const int row = light->lightModeIds().indexOf(181);
        QVERIFY(row >= 0 && row != modes->currentRow());
        clickOn(modes->viewport(), modes->visualItemRect(modes->item(row)).center());
        QTRY_VERIFY(windowFree(main.get()));
        QCOMPARE(modes->currentRow(), row);
        QCOMPARE(int(uchar(sim->device(mouse)->mouseConfig().at(50))),
                 int(light->lightModes().value(181).memValue & 0xFF));
    }

    // A picture of a layer of the button page as large: the page opens with its lines over no
    // picture, the log says why, and the other layer keeps its own picture.
    void buttonPageWithoutItsLayerPicture()
    {
        const QString picture = install->filePath(QStringLiteral("Products/PRM1/PRM1_Top.png"));
        quint32 mouse = 0;
        openMousePageWithOversized(picture, &mouse);
        if (QTest::currentTestFailed())
            return;
        QTRY_VERIFY(windowFree(main.get()));
        QLStyleBoraWidget *buttons = boraWidgetInstance();
        QVERIFY(buttons);
        const QVector<QGradualChangeLine *> layers = buttons->layerPages();
        QCOMPARE(layers.size(), 2);
        QVERIFY(layers.at(0)->backgroundImage().isNull());
        QCOMPARE(layers.at(0)->lineWidgets().size(), 5);
        QVERIFY(layers.at(0)->lineWidgets().at(0)->isVisible());
        QVERIFY(!layers.at(1)->backgroundImage().isNull());
        QVERIFY2(log().contains(QStringLiteral("%1: refused, too large: %2 x %2 pixels").arg(picture).arg(OversizedSide)),
                 qPrintable(log()));
    }
};

QTEST_MAIN(TestOversizedPictures)
#include "tst_oversizedpictures.moc"
