// The mouse's DPI page on the simulator with the shipped mouse PRM1: the levels, report rate and
// lift-off the mouse reports, and every change on the page (levels dragged, added, removed, typed,
// made current; a rate or lift-off picked) reaching the mouse's configuration report; the
// scroll-speed tool; a failed write, a mouse leaving during a write's wait, and a refused scale.
#include "MousePageFixture.h"

#include "frame/QAnimationEffectsLable.h"
#include "frame/QTitleWin.h"
#include "pages/DpiLevels.h"
#include "pages/EditDpiLine.h"
#include "pages/QDpiPoint.h"
#include "platform/Shell.h"

#include <QButtonGroup>
#include <QTimer>
#include <QFile>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSet>
#include <QSignalSpy>
#include <QSlider>

using namespace MousePageFixture;

namespace {
// Where the shipped description keeps the settings in the configuration report.
constexpr int RateByte = 9;
constexpr int LiftByte = 10;
constexpr int LevelByte = 11;
constexpr int XBytes = 12;
constexpr int YBytes = 22;
constexpr int ColourBytes = 32;

QString logText()
{
    QFile f(appDirPath() + QStringLiteral("/Log.txt"));
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}
} // namespace

class TestDpiPage : public QObject
{
    Q_OBJECT

    Road road;
    int writeBase = 0;
    QByteArray shippedConfig;

    QDpiEditPage *page() const { return road.dpiPage(); }
    EditDpiLine *editor() const { return page()->lineEditor(); }
    template <class T> T *child(const QString &name) const { return page()->findChild<T *>(name); }
    QByteArray config() const { return road.mouse()->mouseConfig(); }

    // Configuration writes (command 04) since the road's start.
    int writes() const
    {
        int n = 0;
        for (const SimReport &r : road.mouse()->received())
            if (r.kind == SimReport::SetFeature && uchar(r.bytes.at(2)) == 0x04)
                ++n;
        return n - writeBase;
    }

    // The levels the mouse holds: its values, read back as the mouse reports them.
    QVector<int> mouseLevels() const
    {
        const QByteArray c = config();
        QVector<int> out;
        for (int i = 0; i < (uchar(c.at(LevelByte)) & 0x0F); ++i)
        {
            const int raw = uchar(c.at(XBytes + 2 * i)) | (uchar(c.at(XBytes + 2 * i + 1)) << 8);
            out << (raw >> 1) * 100;
        }
        return out;
    }
    int mouseCurrent() const { return uchar(config().at(LevelByte)) >> 4; }

    // Every configuration write the mouse got: the levels in value order, each with the colour of
    // its place; an empty text when all are, else what the first bad one held.
    QString writesOutOfOrder() const
    {
        for (const SimReport &r : road.mouse()->received()) {
            if (r.kind != SimReport::SetFeature || uchar(r.bytes.at(2)) != 0x04)
                continue;
            const QByteArray &c = r.bytes;
            QStringList levels;
            bool bad = false;
            int previous = 0;
            for (int i = 0; i < (uchar(c.at(LevelByte)) & 0x0F); ++i) {
                const int value = (uchar(c.at(XBytes + 2 * i)) | (uchar(c.at(XBytes + 2 * i + 1)) << 8)) * 50;
                const QColor colour(uchar(c.at(ColourBytes + 3 * i)), uchar(c.at(ColourBytes + 3 * i + 1)),
                                    uchar(c.at(ColourBytes + 3 * i + 2)));
                levels << QString::number(value);
                bad = bad || value < previous || colour != DpiLevels::levelColours().at(i);
                previous = value;
            }
            if (bad)
                return levels.join(QLatin1Char('/'));
        }
        return QString();
    }

    // The page's points in list order: the active ones in value order, with their places' colours.
    bool pointsInOrder() const
    {
        int previous = 0;
        const QVector<QDpiPoint *> active = editor()->activePoints();
        for (int i = 0; i < active.size(); ++i) {
            if (active.at(i)->value() < previous || active.at(i)->color() != DpiLevels::levelColours().at(i)
                || editor()->points().at(i) != active.at(i))
                return false;
            previous = active.at(i)->value();
        }
        return true;
    }

    // A configuration image holding `levels` (their raw units of 50) with level `current` current.
    QByteArray withLevels(const QVector<int> &raws, int current) const
    {
        QByteArray c = shippedConfig;
        c[LevelByte] = char(current << 4 | raws.size());
        for (int i = 0; i < raws.size(); ++i) {
            c[XBytes + 2 * i] = char(raws.at(i) & 0xFF);
            c[XBytes + 2 * i + 1] = char(raws.at(i) >> 8);
            c[YBytes + 2 * i] = char(raws.at(i) & 0xFF);
            c[YBytes + 2 * i + 1] = char(raws.at(i) >> 8);
        }
        return c;
    }

    QVector<int> activeValues() const
    {
        QVector<int> out;
        for (const QDpiPoint *p : editor()->activePoints())
            out << p->value();
        return out;
    }

    QStringList listLabels() const
    {
        QStringList out;
        for (int i = 0; i < page()->levelList()->count(); ++i)
            if (!page()->levelList()->item(i)->isHidden())
                out << page()->levelLabel(i)->text();
        return out;
    }

    // Real pointer input at a point of the line editor, delivered to the main window as the window
    // system delivers it (the widget under the pointer, or the one the press grabbed, gets it).
    void mouse(QEvent::Type type, const QPoint &pos, Qt::MouseButton button)
    {
        QWindow *window = road.main->windowHandle();
        const QPoint at = editor()->mapTo(road.main.get(), pos);
        if (type == QEvent::MouseButtonPress)
            QTest::mousePress(window, button, Qt::NoModifier, at);
        else if (type == QEvent::MouseButtonRelease)
            QTest::mouseRelease(window, button, Qt::NoModifier, at);
        else
            QTest::mouseMove(window, at);
    }

    QPoint pointPos(int value) const
    {
        for (const QDpiPoint *p : editor()->activePoints())
            if (p->value() == value)
                return QPoint(p->x(), p->y());
        return QPoint(-1000, -1000);
    }
    int row() const { return int(editor()->axis().pointRow()); }
    int xOf(int value) const { return editor()->axis().valueToX(value); }

    void drag(const QPoint &from, const QPoint &to)
    {
        mouse(QEvent::MouseButtonPress, from, Qt::LeftButton);
        mouse(QEvent::MouseMove, (from + to) / 2, Qt::NoButton);
        mouse(QEvent::MouseMove, to, Qt::NoButton);
        mouse(QEvent::MouseButtonRelease, to, Qt::LeftButton);
    }

    void waitForWrites(int count)
    {
        QTRY_COMPARE(writes(), count);
        // The page's wait after the write ends too.
        QTRY_VERIFY(road.main->mMaskGrayLabel->isHidden());
    }

    // The window made active and the keyboard focus taken into the level strip with Tab, as a user
    // without a pointer reaches it.
    void tabIntoTheStrip()
    {
        QListWidget *list = page()->levelList();
        road.main->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(road.main.get()));
        if (QWidget *focus = QApplication::focusWidget())
            focus->clearFocus();
        for (int i = 0; i < 60 && QApplication::focusWidget() != list; ++i)
            QTest::keyClick(road.main->windowHandle(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), list);
    }

private slots:
    void initTestCase()
    {
        QVERIFY(road.start());
        shippedConfig = road.mouse()->mouseConfig();
    }

    void cleanupTestCase()
    {
        Shell::setRunToolHandler({});
        road.stop();
    }

    // Every road: the mouse's levels 800, 1600, 3200, 4800, 6400 with the second current, rate 2,
    // lift-off 1; the DPI page shown.
    void init()
    {
        road.mouse()->setOnline(true, false);
        if (!road.mouse()->isPlugged()) {
            road.mouseId = road.sim->plug(SimDeviceSetup::mouse(prm1()));
            QTRY_VERIFY(road.main->mHID_API->deviceCards().value(road.mouseId));
        }
        road.mouse()->setMouseConfig(shippedConfig);
        QVERIFY(road.reopen());
        road.mousePage()->leftButtons()->button(1)->click();
        QCOMPARE(road.mousePage()->currentTab(), 1);
        QTRY_VERIFY(!editor()->editsLocked());
        road.mouse()->clearRecords();
        road.mouse()->clearErrors();
        writeBase = 0;
        Road::dropNotice();
    }

    void cleanup()
    {
        QCOMPARE(road.mouse()->errors().total(), 0);
    }

    // What the mouse reported, on the page: levels, current level, rate and lift-off; the rows
    // and the scale of the product's description; the texts in the saved language.
    void showsWhatTheMouseReported()
    {
        QCOMPARE(activeValues(), (QVector<int>{800, 1600, 3200, 4800, 6400}));
        QCOMPARE(listLabels(), (QStringList{"800", "1600", "3200", "4800", "6400"}));
        QCOMPARE(editor()->pointIndex(editor()->currentPoint()), 1);
        QVERIFY(page()->ReportButtons.button(2)->isChecked());
        QCOMPARE(page()->ReportButtons.button(2)->objectName(), QStringLiteral("RorButReValue_2"));
        QCOMPARE(child<QLabel>("Reportlabel_4")->text(), QStringLiteral("1000Hz"));
        QCOMPARE(page()->ReportButtons.buttons().size(), 4);
        QVERIFY(page()->LodButtons.button(1)->isChecked());
        QCOMPARE(page()->LodButtons.buttons().size(), 2);
        auto *lift = child<QWidget>("QRateReturnWidget_2")->layout();
        QCOMPARE(lift->count(), 3);
        QCOMPARE(static_cast<QHBoxLayout *>(lift)->stretch(0), 1);
        QCOMPARE(static_cast<QHBoxLayout *>(lift)->stretch(2), 2);
        QVERIFY(child<QSlider>("Slider_SPLValue")->isVisible());
        QCOMPARE(editor()->axis().middleValues(), (QVector<ushort>{100, 1000, 2000, 3000, 4000, 5000, 6000}));
        QCOMPARE(editor()->axis().lastValue(), 26000);
        QCOMPARE(child<QLabel>("LabelTitle")->text(), text(260));
        QCOMPARE(child<QPushButton>("ButReSetDefult")->text(), text(78));
        // Every level's point sits on its value.
        for (const QDpiPoint *p : editor()->activePoints())
            QCOMPARE(p->x(), int(xOf(p->value()) - 12.5));
        QCOMPARE(writes(), 0);
        QVERIFY(TestSupport::saveScreenshot(road.main.get(), QStringLiteral("mouse_dpipage")));
    }

    // A level dragged along the scale: the levels stay in value order with the colours of their
    // places, and all of them go to the mouse with the current one.
    void dragALevel()
    {
        QSignalSpy ends(editor(), &EditDpiLine::DpiChangeEnd);
        drag(pointPos(3200), QPoint(xOf(5000), row()));
        QCOMPARE(ends.count(), 1);
        QCOMPARE(ends.first().first().toInt(), 5000);
        waitForWrites(1);
        QCOMPARE(activeValues(), (QVector<int>{800, 1600, 4800, 5000, 6400}));
        QCOMPARE(mouseLevels(), (QVector<int>{800, 1600, 4800, 5000, 6400}));
        QCOMPARE(mouseCurrent(), 2);
        const QByteArray c = config();
        QCOMPARE(c.mid(XBytes, 10), c.mid(YBytes, 10));
        QCOMPARE(c.mid(XBytes + 6, 2), QByteArray::fromHex("6400")); // 5000 x 0.02 = 100
        for (int i = 0; i < 5; ++i) {
            const QColor colour = DpiLevels::levelColours().at(i);
            QCOMPARE(QColor(uchar(c.at(ColourBytes + 3 * i)), uchar(c.at(ColourBytes + 3 * i + 1)),
                            uchar(c.at(ColourBytes + 3 * i + 2))), colour);
            QCOMPARE(editor()->points().at(i)->color(), colour);
        }
        QCOMPARE(listLabels(), (QStringList{"800", "1600", "4800", "5000", "6400"}));
        QVERIFY(Road::notice());
        QCOMPARE(Road::notice()->title(), QStringLiteral("DPI"));
        QCOMPARE(Road::notice()->text(), QStringLiteral("5000"));

        // Past the right end: the last value of the scale, the point pinned at the end.
        drag(pointPos(6400), QPoint(editor()->axis().right() + 60, row()));
        waitForWrites(2);
        QCOMPARE(mouseLevels().last(), 26000);
        QCOMPARE(editor()->points().at(4)->x(), int(xOf(26000) - 12.5));
    }

    // A level being dragged when the window is minimised: the button comes up over another
    // program, so the page never gets the release that sends the level. Back in sight the page
    // shows the levels the mouse has, the dragged one where it was. (It showed the dragged
    // value, which the mouse never got.)
    void aDragCutShortByMinimising()
    {
        const QVector<int> before = mouseLevels();
        QCOMPARE(activeValues(), before);
        mouse(QEvent::MouseButtonPress, pointPos(3200), Qt::LeftButton);
        mouse(QEvent::MouseMove, QPoint(xOf(3800), row()), Qt::NoButton);
        mouse(QEvent::MouseMove, QPoint(xOf(4400), row()), Qt::NoButton);
        QCOMPARE(listLabels(), (QStringList{"800", "1600", "4400", "4800", "6400"}));

        road.main->setWindowState(Qt::WindowMinimized);
        QTRY_VERIFY(road.main->isMinimized());
        QCoreApplication::processEvents();
        {
            // The release, over another program's window.
            QWindow other;
            other.setGeometry(0, 0, 50, 50);
            other.show();
            QTest::mouseRelease(&other, Qt::LeftButton, Qt::NoModifier, QPoint(25, 25));
        }
        road.main->setWindowState(Qt::WindowNoState);
        road.main->show();
        QVERIFY(QTest::qWaitForWindowExposed(road.main.get()));
        QTRY_VERIFY(!animationEffectsInstance()->isVisible());
        QTest::qWait(100);
        QCOMPARE(writes(), 0);
        QCOMPARE(mouseLevels(), before);
        QCOMPARE(activeValues(), before);
        QCOMPARE(listLabels(), (QStringList{"800", "1600", "3200", "4800", "6400"}));
        QCOMPARE(editor()->points().at(2)->x(), int(xOf(3200) - 12.5));
        QVERIFY(pointsInOrder());
    }

    // A level added by a press on the scale reaches the mouse in value order, with the colours of
    // the places, however long the button is held: the write 50 ms after the press can come
    // before the release. The page shows the new level in its place during the hold.
    void levelAddedWhileTheButtonIsHeld_data()
    {
        QTest::addColumn<int>("holdMs");
        QTest::newRow("released at once") << 0;
        QTest::newRow("held past the write") << 80;
    }
    void levelAddedWhileTheButtonIsHeld()
    {
        QFETCH(int, holdMs);
        road.main->setDpiPageLevels({{3200, 3200, 0, 0, 0}, {3700, 3700, 0, 0, 0}, {5500, 5500, 0, 0, 0},
                                     {6400, 6400, 0, 0, 0}}, 1);
        // The page's 50 ms are 5 ms here: the hold outlasts them.
        Clock::setScale(0.1);
        const QPoint at(xOf(2400), row());
        mouse(QEvent::MouseButtonPress, at, Qt::LeftButton);
        if (holdMs > 0) {
            QTest::qWait(holdMs);
            QCOMPARE(writes(), 1);
            QCOMPARE(mouseLevels(), (QVector<int>{2400, 3200, 3700, 5500, 6400}));
            QVERIFY(pointsInOrder());
            QCOMPARE(listLabels(), (QStringList{"2400", "3200", "3700", "5500", "6400"}));
        }
        mouse(QEvent::MouseButtonRelease, at, Qt::LeftButton);
        waitForWrites(1);
        Clock::setScale(0.01);
        QCOMPARE(writesOutOfOrder(), QString());
        QCOMPARE(mouseLevels(), (QVector<int>{2400, 3200, 3700, 5500, 6400}));
        QCOMPARE(mouseCurrent(), 2); // 3200 stays current
        QVERIFY(pointsInOrder());
    }

    // A write that comes while another level is dragged past its neighbours (the write of a level
    // added just before) has the levels in value order too; so has the write of the drag.
    void writeWhileALevelIsDragged()
    {
        road.main->setDpiPageLevels({{800, 800, 0, 0, 0}, {1600, 1600, 0, 0, 0}, {3200, 3200, 0, 0, 0},
                                     {6400, 6400, 0, 0, 0}}, 1);
        // The write of the added level comes 20 ms after its press: during the drag.
        Clock::setScale(0.4);
        mouse(QEvent::MouseButtonPress, QPoint(xOf(2000), row()), Qt::LeftButton);
        mouse(QEvent::MouseButtonRelease, QPoint(xOf(2000), row()), Qt::LeftButton);
        const QPoint from = pointPos(800);
        mouse(QEvent::MouseButtonPress, from, Qt::LeftButton);
        mouse(QEvent::MouseMove, QPoint(xOf(3000), row()), Qt::NoButton);
        mouse(QEvent::MouseMove, QPoint(xOf(5000), row()), Qt::NoButton);
        QTest::qWait(60);
        mouse(QEvent::MouseButtonRelease, QPoint(xOf(5000), row()), Qt::LeftButton);
        waitForWrites(2);
        Clock::setScale(0.01);
        QCOMPARE(writesOutOfOrder(), QString());
        QCOMPARE(mouseLevels(), (QVector<int>{1600, 2000, 3200, 5000, 6400}));
        QCOMPARE(mouseCurrent(), 4); // the dragged level was current
        QVERIFY(pointsInOrder());
    }

    // The page places and shows only values the mouse keeps as they are: a press between two
    // values of 100 on the scale, a drag there and a typed value between them all give a multiple
    // of 100, and what the page shows is what the mouse reports when the page opens again.
    void onlyValuesTheMouseKeeps()
    {
        road.main->setDpiPageLevels({{800, 800, 0, 0, 0}}, 1);
        // Pixels of the middle segment at which no multiple of 100 lies: every one of them places one.
        QSet<int> stepPixels;
        for (int v = 100; v <= 26000; v += 100)
            stepPixels << xOf(v);
        QVector<int> between;
        // Apart by more than a point's reach, so that each press adds a level.
        for (int x = xOf(800) + 40; x < editor()->axis().middleEnd() && between.size() < 3; ++x) {
            if (!stepPixels.contains(x) && (between.isEmpty() || x - between.last() > 40))
                between << x;
        }
        QCOMPARE(between.size(), 3);
        int n = 0;
        for (int x : between) {
            mouse(QEvent::MouseButtonPress, QPoint(x, row()), Qt::LeftButton);
            mouse(QEvent::MouseButtonRelease, QPoint(x, row()), Qt::LeftButton);
            waitForWrites(++n);
        }
        // A drag ending between two such values.
        const int last = activeValues().last();
        drag(pointPos(last), QPoint(between.last() + 4, row()));
        waitForWrites(++n);
        for (int v : activeValues())
            QCOMPARE(v % 100, 0);
        QCOMPARE(mouseLevels(), activeValues());
        QStringList shown;
        for (int v : activeValues())
            shown << QString::number(v);
        QCOMPARE(listLabels(), shown);

        // A typed value between two steps goes to the nearest one, in the edit and on the mouse.
        QLineEdit *edit = editor()->points().at(0)->edit();
        edit->setText(QStringLiteral("4470"));
        QTest::keyClick(edit, Qt::Key_Return);
        QCOMPARE(edit->text(), QStringLiteral("4500"));
        waitForWrites(++n);
        QVERIFY(mouseLevels().contains(4500));
        QCOMPARE(mouseLevels(), activeValues());

        // Opened again: the page shows exactly what it showed.
        const QVector<int> before = activeValues();
        QVERIFY(road.reopen());
        road.mousePage()->leftButtons()->button(1)->click();
        QCOMPARE(activeValues(), before);
    }

    // The levels the page read are written back as the mouse had them when another one changes.
    void untouchedLevelsAreRewrittenUnchanged()
    {
        road.mouse()->setMouseConfig(withLevels({48, 74, 118}, 2)); // 2400, 3700, 5900
        QVERIFY(road.reopen());
        road.mousePage()->leftButtons()->button(1)->click();
        QTRY_VERIFY(!editor()->editsLocked());
        QCOMPARE(activeValues(), (QVector<int>{2400, 3700, 5900}));
        const QByteArray before = config();
        drag(pointPos(5900), QPoint(xOf(8000), row()));
        waitForWrites(1);
        QCOMPARE(config().mid(XBytes, 4), before.mid(XBytes, 4));
        QCOMPARE(config().mid(YBytes, 4), before.mid(YBytes, 4));
        QCOMPARE(mouseLevels(), (QVector<int>{2400, 3700, 8000}));
        QCOMPARE(mouseCurrent(), 2);
    }

    // A click on the scale adds a level at the value under it (none with five levels); a level
    // dragged off the scale is removed, the current one handing over to the first level.
    void addAndRemoveLevels()
    {
        road.main->setDpiPageLevels({{800, 800, 0, 0, 0}, {1600, 1600, 0, 0, 0}, {3200, 3200, 0, 0, 0}}, 3);
        QCOMPARE(editor()->pointIndex(editor()->currentPoint()), 2);
        QSignalSpy pops(editor(), &EditDpiLine::PopPoint);
        mouse(QEvent::MouseButtonPress, QPoint(xOf(2000), row() + 5), Qt::LeftButton);
        mouse(QEvent::MouseButtonRelease, QPoint(xOf(2000), row() + 5), Qt::LeftButton);
        QCOMPARE(pops.count(), 1);
        QCOMPARE(pops.first().at(1).toInt(), 2000);
        waitForWrites(1);
        QCOMPARE(mouseLevels(), (QVector<int>{800, 1600, 2000, 3200}));
        QCOMPARE(mouseCurrent(), 4);
        QCOMPARE(listLabels(), (QStringList{"800", "1600", "2000", "3200"}));

        // The current level dragged off the scale: gone, and the first level is current.
        QSignalSpy hides(editor(), &EditDpiLine::HidePoint);
        const QPoint from = pointPos(3200);
        mouse(QEvent::MouseButtonPress, from, Qt::LeftButton);
        mouse(QEvent::MouseMove, from + QPoint(0, -80), Qt::NoButton);
        QVERIFY(editor()->removeMode());
        QVERIFY(editor()->deleteIcon()->isVisible());
        mouse(QEvent::MouseButtonRelease, from + QPoint(0, -80), Qt::LeftButton);
        QCOMPARE(hides.count(), 1);
        QVERIFY(!editor()->deleteIcon()->isVisible());
        waitForWrites(2);
        QCOMPARE(mouseLevels(), (QVector<int>{800, 1600, 2000}));
        QCOMPARE(mouseCurrent(), 1);
        QCOMPARE(listLabels(), (QStringList{"800", "1600", "2000"}));

        // With five levels a click adds nothing.
        road.main->setDpiPageLevels({{400, 400, 0, 0, 0}, {800, 800, 0, 0, 0}, {1600, 1600, 0, 0, 0},
                                     {3200, 3200, 0, 0, 0}, {6400, 6400, 0, 0, 0}}, 1);
        pops.clear();
        mouse(QEvent::MouseButtonPress, QPoint(xOf(2000), row()), Qt::LeftButton);
        mouse(QEvent::MouseButtonRelease, QPoint(xOf(2000), row()), Qt::LeftButton);
        QCOMPARE(pops.count(), 0);
        QTest::qWait(20);
        QCOMPARE(writes(), 2);

        // The only level left cannot be dragged off.
        road.main->setDpiPageLevels({{1600, 1600, 0, 0, 0}}, 1);
        const QPoint only = pointPos(1600);
        mouse(QEvent::MouseButtonPress, only, Qt::LeftButton);
        mouse(QEvent::MouseMove, only + QPoint(0, -80), Qt::NoButton);
        QVERIFY(!editor()->removeMode());
        mouse(QEvent::MouseButtonRelease, only + QPoint(0, -80), Qt::LeftButton);
        QCOMPARE(activeValues().size(), 1);
    }

    // The page goes away in the middle of a drag, so the level never hears its release: the mouse
    // leaves (the device list comes), or the window is hidden and shown again. The drag is over:
    // no delete mark stays on the scale, the levels are the mouse's, and a plain click on a level
    // afterwards neither removes it nor moves it.
    void pageGoesAwayMidDrag_data()
    {
        QTest::addColumn<bool>("mouseLeaves");
        QTest::addColumn<bool>("offTheScale"); // held in the remove zone, else along the scale
        QTest::newRow("mouse leaves, level off the scale") << true << true;
        QTest::newRow("mouse leaves, level along the scale") << true << false;
        QTest::newRow("window hidden, level off the scale") << false << true;
        QTest::newRow("window hidden, level along the scale") << false << false;
    }
    void pageGoesAwayMidDrag()
    {
        QFETCH(bool, mouseLeaves);
        QFETCH(bool, offTheScale);
        const QVector<int> levels{800, 1600, 3200, 4800, 6400};
        const QPoint from = pointPos(3200);
        const QPoint to = offTheScale ? from + QPoint(0, -80) : QPoint(xOf(5500), row());
        mouse(QEvent::MouseButtonPress, from, Qt::LeftButton);
        mouse(QEvent::MouseMove, (from + to) / 2, Qt::NoButton);
        mouse(QEvent::MouseMove, to, Qt::NoButton);
        QCOMPARE(editor()->removeMode(), offTheScale);
        QCOMPARE(editor()->deleteIcon()->isVisible(), offTheScale);

        QSignalSpy ends(editor(), &EditDpiLine::DpiChangeEnd);
        if (mouseLeaves) {
            road.sim->unplug(road.mouseId);
            QTRY_COMPARE(road.main->pageContainer()->currentIndex(), 0);
            // Released over the device list.
            QTest::mouseRelease(road.main->windowHandle(), Qt::LeftButton, Qt::NoModifier,
                                editor()->mapTo(road.main.get(), to));
            // No write is started for a mouse that is gone.
            QTest::qWait(20);
            QCOMPARE(ends.count(), 0);
            QVERIFY(road.main->mMaskGrayLabel->isHidden());
            road.mouseId = road.sim->plug(SimDeviceSetup::mouse(prm1()));
            QTRY_VERIFY(road.main->mHID_API->deviceCards().value(road.mouseId));
            QVERIFY(road.openCard());
            road.mousePage()->leftButtons()->button(1)->click();
        } else {
            road.main->hide();
            // Released while the window is away: the hub does not see it.
            road.main->show();
            QVERIFY(QTest::qWaitForWindowExposed(road.main.get()));
        }
        QTRY_VERIFY(!editor()->editsLocked());
        QVERIFY(!editor()->removeMode());
        QVERIFY(!editor()->changing());
        QVERIFY(editor()->deleteIcon()->isHidden());
        QCOMPARE(activeValues(), levels);
        QCOMPARE(listLabels(), (QStringList{"800", "1600", "3200", "4800", "6400"}));
        for (const QDpiPoint *p : editor()->activePoints()) {
            QCOMPARE(p->x(), int(xOf(p->value()) - 12.5));
            QCOMPARE(p->y(), row());
            QVERIFY(p->edit()->isVisible());
        }
        road.mouse()->clearRecords();

        // A plain click on a level: nothing changes, nothing is written.
        const QPoint at = pointPos(4800);
        mouse(QEvent::MouseButtonPress, at, Qt::LeftButton);
        mouse(QEvent::MouseButtonRelease, at, Qt::LeftButton);
        QTest::qWait(20);
        QCOMPARE(activeValues(), levels);
        QCOMPARE(writes(), 0);
        // And the next drag goes to the mouse as usual.
        drag(pointPos(6400), QPoint(xOf(8000), row()));
        waitForWrites(1);
        QCOMPARE(mouseLevels(), (QVector<int>{800, 1600, 3200, 4800, 8000}));
    }

    // Another button pressed and released while a level is held along the scale, away from every
    // level: the drag ends there as with its own release, and what the page then shows is what
    // the mouse has, also after the held button's release; opened again, the page shows the same.
    void otherButtonDuringADrag_data()
    {
        QTest::addColumn<int>("button");
        QTest::newRow("right") << int(Qt::RightButton);
        QTest::newRow("middle") << int(Qt::MiddleButton);
    }
    void otherButtonDuringADrag()
    {
        QFETCH(int, button);
        const auto other = Qt::MouseButton(button);
        const QVector<int> expected{800, 1600, 3200, 4800, 8000};
        const QPoint from = pointPos(6400);
        // Below the scale, out of every level's reach, yet near enough not to remove the level.
        const QPoint to(xOf(8000), row() + 35);
        mouse(QEvent::MouseButtonPress, from, Qt::LeftButton);
        mouse(QEvent::MouseMove, QPoint(xOf(8000), row()), Qt::NoButton);
        mouse(QEvent::MouseMove, to, Qt::NoButton);
        QVERIFY(!editor()->removeMode());
        for (const QDpiPoint *p : editor()->activePoints())
            QVERIFY(QLineF(to, QPoint(p->x(), p->y())).length() >= 25);
        mouse(QEvent::MouseButtonPress, to, other);
        mouse(QEvent::MouseButtonRelease, to, other);
        waitForWrites(1);
        mouse(QEvent::MouseButtonRelease, to, Qt::LeftButton);
        QTest::qWait(20);
        QTRY_VERIFY(road.main->mMaskGrayLabel->isHidden());
        QCOMPARE(writes(), 1);
        QCOMPARE(activeValues(), expected);
        QCOMPARE(mouseLevels(), expected);
        QCOMPARE(mouseCurrent(), 2);

        QVERIFY(road.reopen());
        road.mousePage()->leftButtons()->button(1)->click();
        QTRY_VERIFY(!editor()->editsLocked());
        QCOMPARE(activeValues(), expected);
    }

    // Opened again, the level strip shows exactly the levels the mouse reports: not fewer, when a
    // level was taken off the page by Delete (nothing written) before it was left, nor more, when
    // the mouse now has fewer levels than the page last showed.
    void stripShowsTheMouseLevelsWhenOpenedAgain_data()
    {
        QTest::addColumn<bool>("deleteFirst");
        QTest::addColumn<QVector<int>>("raws"); // the mouse's levels when the page opens again
        QTest::newRow("level deleted on the page only") << true << QVector<int>();
        QTest::newRow("mouse with fewer levels") << false << QVector<int>{48, 74, 118};
    }
    void stripShowsTheMouseLevelsWhenOpenedAgain()
    {
        QFETCH(bool, deleteFirst);
        QFETCH(QVector<int>, raws);
        QWindow *window = road.main->windowHandle();
        if (deleteFirst) {
            // The last level picked in the strip and deleted with the key, as a user does it.
            QListWidget *list = page()->levelList();
            const QRect item = list->visualItemRect(list->item(4));
            QVERIFY(list->viewport()->rect().contains(item.center()));
            QTest::mouseClick(window, Qt::LeftButton, Qt::NoModifier,
                              list->viewport()->mapTo(road.main.get(), item.center()));
            QCOMPARE(list->currentRow(), 4);
            QTest::keyClick(window, Qt::Key_Delete);
            QCOMPARE(listLabels(), (QStringList{"800", "1600", "3200", "4800"}));
            QCOMPARE(writes(), 0);
        } else {
            road.mouse()->setMouseConfig(withLevels(raws, 2));
        }
        QVERIFY(road.reopen());
        road.mousePage()->leftButtons()->button(1)->click();
        QTRY_VERIFY(!editor()->editsLocked());
        QStringList expected;
        for (int v : mouseLevels())
            expected << QString::number(v);
        QCOMPARE(expected.size(), deleteFirst ? 5 : 3);
        QCOMPARE(activeValues(), mouseLevels());
        QCOMPARE(listLabels(), expected);
    }

    // A level picked in the strip is not picked any more when the page opens again: it was left
    // underlined (the strip's mark for the current level) over another current level, and Tab
    // into the strip and Delete took it off the page, though nothing was picked on this visit.
    void stripPickIsNotKeptWhenOpenedAgain()
    {
        QWindow *window = road.main->windowHandle();
        QListWidget *list = page()->levelList();
        const QRect item = list->visualItemRect(list->item(3));
        QVERIFY(list->viewport()->rect().contains(item.center()));
        QTest::mouseClick(window, Qt::LeftButton, Qt::NoModifier,
                          list->viewport()->mapTo(road.main.get(), item.center()));
        QCOMPARE(list->selectedItems().size(), 1);

        QVERIFY(road.reopen());
        road.mousePage()->leftButtons()->button(1)->click();
        QTRY_VERIFY(!editor()->editsLocked());
        QVERIFY(list->selectedItems().isEmpty());
        tabIntoTheStrip();
        if (QTest::currentTestFailed())
            return;
        QTest::keyClick(window, Qt::Key_Delete);
        QCOMPARE(activeValues(), (QVector<int>{800, 1600, 3200, 4800, 6400}));
        QCOMPARE(listLabels(), (QStringList{"800", "1600", "3200", "4800", "6400"}));
        QCOMPARE(writes(), 0);
    }

    // Delete in the level list removes the selected level without a write; the levels stay first
    // and the current one moves on; the last level and an empty selection are left alone.
    void deleteKeyInTheList()
    {
        QListWidget *list = page()->levelList();
        list->setCurrentRow(1);
        QTest::keyClick(list, Qt::Key_Delete);
        QCOMPARE(activeValues(), (QVector<int>{800, 3200, 4800, 6400}));
        QCOMPARE(listLabels(), (QStringList{"800", "3200", "4800", "6400"}));
        QCOMPARE(editor()->currentPoint(), editor()->points().at(0));
        QCOMPARE(writes(), 0);
        // The next change writes what is left, the current level among them.
        QSignalSpy ends(editor(), &EditDpiLine::DpiChangeEnd);
        const QPoint fourth = pointPos(4800);
        mouse(QEvent::MouseButtonPress, fourth, Qt::RightButton);
        mouse(QEvent::MouseButtonRelease, fourth, Qt::RightButton);
        QTRY_COMPARE(ends.count(), 1);
        QCOMPARE(ends.first().first().toInt(), -1);
        waitForWrites(1);
        QCOMPARE(mouseLevels(), (QVector<int>{800, 3200, 4800, 6400}));
        QCOMPARE(mouseCurrent(), 3);
        QCOMPARE(Road::notice()->text(), QStringLiteral("4800"));

        list->setCurrentRow(-1);
        QTest::keyClick(list, Qt::Key_Delete);
        QCOMPARE(activeValues().size(), 4);
        road.main->setDpiPageLevels({{1600, 1600, 0, 0, 0}}, 1);
        list->setCurrentRow(0);
        QTest::keyClick(list, Qt::Key_Delete);
        QCOMPARE(activeValues(), QVector<int>{1600});
        QCOMPARE(writes(), 1);
    }

    // Tab into the level list makes its first level the current row without selecting it: Delete
    // took that level off, and the next write took it off the mouse, though no level was picked.
    // Only a selected level goes; one picked with the arrow keys is selected.
    void deleteKeyAfterTabIntoTheList()
    {
        QListWidget *list = page()->levelList();
        QWindow *window = road.main->windowHandle();
        // No level picked, and the keyboard focus elsewhere (earlier roads leave both behind).
        list->setCurrentRow(-1);
        list->clearSelection();
        tabIntoTheStrip();
        if (QTest::currentTestFailed())
            return;
        QVERIFY(list->selectedItems().isEmpty());
        QTest::keyClick(window, Qt::Key_Delete);
        QCOMPARE(activeValues(), (QVector<int>{800, 1600, 3200, 4800, 6400}));
        QCOMPARE(listLabels(), (QStringList{"800", "1600", "3200", "4800", "6400"}));

        // The strip runs left to right.
        QTest::keyClick(window, Qt::Key_Right);
        QCOMPARE(list->selectedItems().size(), 1);
        QTest::keyClick(window, Qt::Key_Delete);
        QCOMPARE(activeValues(), (QVector<int>{800, 3200, 4800, 6400}));
        QCOMPARE(writes(), 0);
    }

    // A typed value slides its level there and is written; a value another level has, or one the
    // scale does not hold, is not.
    void typedValues()
    {
        QSignalSpy ends(editor(), &EditDpiLine::DpiChangeEnd);
        QLineEdit *edit = editor()->points().at(0)->edit();
        edit->setText(QStringLiteral("4800"));
        QTest::keyClick(edit, Qt::Key_Return);
        QCOMPARE(edit->text(), QStringLiteral("800"));
        edit->setText(QStringLiteral("30000"));
        QTest::keyClick(edit, Qt::Key_Return);
        QTest::qWait(20);
        QCOMPARE(ends.count(), 0);

        edit->setText(QStringLiteral("5500"));
        QTest::keyClick(edit, Qt::Key_Return);
        QTRY_COMPARE(ends.count(), 1);
        QCOMPARE(ends.first().first().toInt(), 5500);
        waitForWrites(1);
        QCOMPARE(mouseLevels(), (QVector<int>{1600, 3200, 4800, 5500, 6400}));
        // The level the mouse had as current stays current, now second.
        QCOMPARE(mouseCurrent(), 1);
    }

    // A value typed as people write large numbers, with a thousands separator, clicked into the
    // edit and typed key by key: the separator is not taken and the level gets the number typed,
    // never 0 DPI (read plainly, "2,500" is no number).
    void typedWithAThousandsSeparator()
    {
        QLineEdit *edit = editor()->points().at(0)->edit();
        QWindow *window = road.main->windowHandle();
        road.main->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(road.main.get()));
        QTest::mouseClick(window, Qt::LeftButton, Qt::NoModifier, edit->mapTo(road.main.get(), edit->rect().center()));
        QCOMPARE(QApplication::focusWidget(), edit);
        QTest::keyClick(window, Qt::Key_A, Qt::ControlModifier);
        for (const char c : QByteArray("2,500"))
            QTest::keyClick(window, c);
        QCOMPARE(edit->text(), QStringLiteral("2500"));
        QTest::keyClick(window, Qt::Key_Return);
        waitForWrites(1);
        QCOMPARE(mouseLevels(), (QVector<int>{1600, 2500, 3200, 4800, 6400}));
        QCOMPARE(activeValues(), mouseLevels());
    }

    // Report rate and lift-off: the picked value at its byte, the notice; a failed write shows
    // "Change failed" and the button the mouse still has is checked again.
    void rateAndLiftOff()
    {
        page()->ReportButtons.button(4)->click();
        waitForWrites(1);
        QCOMPARE(int(uchar(config().at(RateByte))), 4);
        QCOMPARE(Road::notice()->title(), text(288));
        QCOMPARE(Road::notice()->text(), text(275));
        page()->LodButtons.button(2)->click();
        waitForWrites(2);
        QCOMPARE(int(uchar(config().at(LiftByte))), 2);
        QCOMPARE(Road::notice()->title(), text(289));

        road.mouse()->setOnline(false, false);
        page()->ReportButtons.button(1)->click();
        QTRY_VERIFY(road.main->mMaskGrayLabel->isHidden());
        QCOMPARE(Road::notice()->title(), text(288));
        QCOMPARE(Road::notice()->text(), text(276));
        QVERIFY(page()->ReportButtons.button(4)->isChecked());
        page()->LodButtons.button(1)->click();
        QTRY_VERIFY(road.main->mMaskGrayLabel->isHidden());
        QCOMPARE(Road::notice()->text(), text(276));
        QVERIFY(page()->LodButtons.button(2)->isChecked());
        QCOMPARE(writes(), 2);
        QCOMPARE(int(uchar(config().at(RateByte))), 4);
    }

    // An arrow key held on the focused rate or lift-off button: the window system's repeated
    // presses arrive inside the write's wait, where they may move the choice on again. Once the
    // key is let go the button checked is the value the mouse holds, and nothing stays busy.
    void heldArrowKeyOnTheRow_data()
    {
        QTest::addColumn<bool>("rate");
        QTest::newRow("report rate") << true;
        QTest::newRow("lift-off") << false;
    }
    void heldArrowKeyOnTheRow()
    {
        QFETCH(bool, rate);
        QButtonGroup &group = rate ? page()->ReportButtons : page()->LodButtons;
        const int byte = rate ? RateByte : LiftByte;
        QAbstractButton *first = group.checkedButton();
        QVERIFY(first);
        road.main->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(road.main.get()));
        first->setFocus(Qt::TabFocusReason);
        QWindow *window = road.main->windowHandle();
        const Qt::Key key = Qt::Key_Right;
        int repeats = 0;
        QTimer repeat;
        repeat.setInterval(30);
        connect(&repeat, &QTimer::timeout, this, [&] {
            if (++repeats > 12) {
                repeat.stop();
                qt_handleKeyEvent(
                    window, QEvent::KeyRelease, key, Qt::NoModifier);
                return;
            }
            qt_handleKeyEvent(
                window, QEvent::KeyRelease, key, Qt::NoModifier, QString(), true);
            qt_handleKeyEvent(
                window, QEvent::KeyPress, key, Qt::NoModifier, QString(), true);
        });
        Clock::setScale(0.2);
        repeat.start();
        qt_handleKeyEvent(
            window, QEvent::KeyPress, key, Qt::NoModifier);
        QTRY_VERIFY(!repeat.isActive());
        QTRY_VERIFY(road.main->mMaskGrayLabel->isHidden());
        QTest::qWait(600);
        Clock::setScale(0.01);
        QVERIFY(group.checkedButton());
        QCOMPARE(group.checkedId(), int(uchar(config().at(byte))));
        QVERIFY(road.main->mMaskGrayLabel->isHidden());
        QVERIFY(road.main->mWaitingAnimationDlg.isNull());
    }

    // A description whose rate or lift-off value does not fit the byte the mouse keeps (1000 for
    // 1000 Hz, a negative number): a click on it, as a user makes it, sends nothing, says "Change
    // failed" and leaves the button the mouse has checked; the values that fit still go.
    void valuesThatDoNotFitAByte()
    {
        const FileRestorer restorer(productFile(QStringLiteral("DpiEditConfig.xml")));
        QByteArray changed = restorer.original();
        changed.replace("4,1000Hz", "1000,1000Hz|-3,Off");
        changed.replace("data=\"1,1mm|2,2mm\"", "data=\"1,1mm|2,2mm|300,3mm\"");
        QVERIFY(changed != restorer.original());
        QVERIFY(restorer.write(changed));
        QVERIFY(road.reopen());
        road.mousePage()->leftButtons()->button(1)->click();
        QTRY_VERIFY(!editor()->editsLocked());
        road.mouse()->clearRecords();
        Road::dropNotice();

        const auto clickButton = [this](const char *name) {
            auto *button = child<QRadioButton>(QLatin1String(name));
            QVERIFY2(button && button->isVisible(), name);
            QTest::mouseClick(road.main->windowHandle(), Qt::LeftButton, Qt::NoModifier,
                              button->mapTo(road.main.get(), button->rect().center()));
            QTRY_VERIFY(Road::notice());
            QTRY_VERIFY(road.main->mMaskGrayLabel->isHidden());
        };
        const QByteArray before = config();
        struct Case { const char *button; int titleId; QButtonGroup *group; int stillChecked; };
        const Case refused[] = {
            {"RorButReValue_1000", 288, &page()->ReportButtons, 2},
            {"RorButReValue_-3", 288, &page()->ReportButtons, 2},
            {"LodButReValue_300", 289, &page()->LodButtons, 1},
        };
        for (const Case &c : refused) {
            Road::dropNotice();
            clickButton(c.button);
            QCOMPARE(Road::notice()->title(), text(c.titleId));
            QVERIFY2(Road::notice()->text() == text(276), c.button);
            QVERIFY2(c.group->button(c.stillChecked)->isChecked(), c.button);
            QCOMPARE(writes(), 0);
            QCOMPARE(config(), before);
        }

        // A value that fits goes as before.
        Road::dropNotice();
        clickButton("RorButReValue_3");
        waitForWrites(1);
        QCOMPARE(int(uchar(config().at(RateByte))), 3);
        QCOMPARE(Road::notice()->text(), text(275));
    }

    // Levels the mouse does not take (it refuses the read the write starts with, or its reply is
    // damaged) are not left on the page: a dragged level, an added one and a removed one go back
    // to the levels the mouse has, with its current level, and "Change failed" is shown.
    void refusedLevelsGoBack_data()
    {
        QTest::addColumn<int>("change"); // 0 drag, 1 add, 2 remove, 3 make current
        QTest::addColumn<bool>("refuseGet");
        QTest::newRow("drag, read refused") << 0 << true;
        QTest::newRow("drag, reply damaged") << 0 << false;
        QTest::newRow("add") << 1 << true;
        QTest::newRow("remove") << 2 << true;
        QTest::newRow("make current") << 3 << false;
    }

    void refusedLevelsGoBack()
    {
        QFETCH(int, change);
        QFETCH(bool, refuseGet);
        if (change == 1)
            road.main->setDpiPageLevels({{800, 800, 0, 0, 0}, {1600, 1600, 0, 0, 0}, {3200, 3200, 0, 0, 0}}, 2);
        const QVector<int> before = activeValues();
        const int current = editor()->pointIndex(editor()->currentPoint());
        QStringList labels;
        for (int v : before)
            labels << QString::number(v);
        const QByteArray mouseBefore = config();
        if (refuseGet)
            road.mouse()->failGetFeature(1);
        else
            road.mouse()->setBadConfigChecksum(true);
        QSignalSpy ends(editor(), &EditDpiLine::DpiChangeEnd);
        if (change == 0) {
            drag(pointPos(3200), QPoint(xOf(5500), row()));
        } else if (change == 1) {
            mouse(QEvent::MouseButtonPress, QPoint(xOf(5000), row()), Qt::LeftButton);
            mouse(QEvent::MouseButtonRelease, QPoint(xOf(5000), row()), Qt::LeftButton);
        } else if (change == 2) {
            drag(pointPos(4800), QPoint(xOf(4800), row() + 100));
        } else {
            mouse(QEvent::MouseButtonPress, pointPos(6400), Qt::RightButton);
            mouse(QEvent::MouseButtonRelease, pointPos(6400), Qt::RightButton);
        }
        QTRY_COMPARE(ends.count(), 1);
        QTRY_VERIFY(road.main->mMaskGrayLabel->isHidden());
        road.mouse()->setBadConfigChecksum(false);
        QCOMPARE(writes(), 0);
        QCOMPARE(config(), mouseBefore);
        QVERIFY(Road::notice());
        QCOMPARE(Road::notice()->text(), text(276));
        QCOMPARE(activeValues(), before);
        QCOMPARE(editor()->pointIndex(editor()->currentPoint()), current);
        QCOMPARE(listLabels(), labels);
        QVERIFY(pointsInOrder());
        for (const QDpiPoint *p : editor()->activePoints()) {
            QCOMPARE(p->x(), int(xOf(p->value()) - 12.5));
            QCOMPARE(p->edit()->text(), QString::number(p->value()));
        }

        // The next change, taken, starts from what the mouse has.
        drag(pointPos(before.last()), QPoint(xOf(8000), row()));
        waitForWrites(1);
        QVector<int> expected = before;
        expected.last() = 8000;
        QCOMPARE(mouseLevels(), expected);
        QCOMPARE(mouseCurrent(), current + 1);
    }

    // A description that gives the fifth level no place in the mouse's configuration (its colour
    // or its Y value would lie past the data): five levels, dragged or typed as a user does it,
    // send nothing and show "Change failed" with the page back on the mouse's levels; four levels,
    // which all fit, still go.
    void levelsWithoutAPlaceAreRefused_data()
    {
        QTest::addColumn<QByteArray>("from");
        QTest::addColumn<QByteArray>("to");
        // The configuration data ends at byte 407: the fifth colour starts at 408, the fifth Y too.
        QTest::newRow("colour") << QByteArray("Colors=\"32\"") << QByteArray("Colors=\"396\"");
        QTest::newRow("Y value") << QByteArray("Ys=\"22\"") << QByteArray("Ys=\"400\"");
    }

    void levelsWithoutAPlaceAreRefused()
    {
        QFETCH(QByteArray, from);
        QFETCH(QByteArray, to);
        const FileRestorer restorer(productFile(QStringLiteral("DpiEditConfig.xml")));
        QByteArray changed = restorer.original();
        changed.replace(from, to);
        QVERIFY(changed != restorer.original());
        QVERIFY(restorer.write(changed));
        QVERIFY(road.reopen());
        QCOMPARE(road.main->size(), QSize(1100, 904));
        road.mousePage()->leftButtons()->button(1)->click();
        QTRY_VERIFY(!editor()->editsLocked());
        road.mouse()->clearRecords();
        Road::dropNotice();

        const QVector<int> levels{800, 1600, 3200, 4800, 6400};
        QCOMPARE(activeValues(), levels);
        const QByteArray before = config();
        const auto refused = [&](const char *what) {
            QTRY_VERIFY2(Road::notice(), what);
            QTRY_VERIFY(road.main->mMaskGrayLabel->isHidden());
            QCOMPARE(Road::notice()->title(), QStringLiteral("DPI"));
            QVERIFY2(Road::notice()->text() == text(276), what);
            QVERIFY2(writes() == 0, what);
            QVERIFY2(config() == before, what);
            QCOMPARE(activeValues(), levels);
            QCOMPARE(listLabels(), (QStringList{"800", "1600", "3200", "4800", "6400"}));
            QCOMPARE(editor()->pointIndex(editor()->currentPoint()), 1);
        };

        drag(pointPos(3200), QPoint(xOf(5000), row()));
        refused("drag");

        Road::dropNotice();
        QLineEdit *edit = editor()->points().at(0)->edit();
        QVERIFY(edit->isVisible());
        road.main->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(road.main.get()));
        QTest::mouseClick(road.main->windowHandle(), Qt::LeftButton, Qt::NoModifier,
                          edit->mapTo(road.main.get(), edit->rect().center()));
        QTRY_VERIFY(edit->hasFocus());
        QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(edit, QStringLiteral("5500"));
        QTest::keyClick(edit, Qt::Key_Return);
        refused("typed value");

        // One level dragged off the scale leaves four, which all have their places.
        Road::dropNotice();
        drag(pointPos(4800), QPoint(xOf(4800), row() + 100));
        waitForWrites(1);
        QCOMPARE(mouseLevels(), (QVector<int>{800, 1600, 3200, 6400}));
        QCOMPARE(Road::notice()->title(), QStringLiteral("DPI"));
        QVERIFY(Road::notice()->text() != text(276));
    }

    // The mouse leaves during the wait of each write: the page's rows are cleared meanwhile,
    // nothing of the old rows is touched after the wait and the busy mask goes. Lift-off waits
    // before it writes, so its write fails; rate and levels write before their wait.
    void mouseLeavesDuringTheWait_data()
    {
        QTest::addColumn<int>("write");
        QTest::addColumn<int>("expectedWrites");
        QTest::newRow("lift-off") << 0 << 0;
        QTest::newRow("report rate") << 1 << 1;
        QTest::newRow("levels") << 2 << 1;
    }

    void mouseLeavesDuringTheWait()
    {
        QFETCH(int, write);
        QFETCH(int, expectedWrites);
        // A wait long enough that a slow (sanitizer) build also handles the removal inside it.
        Clock::setScale(0.2);
        // The mouse commands process events in their own pauses: the mouse that rate and levels
        // write to leaves right after the write (link query, configuration read, write), so that
        // it is the page's wait it leaves in; lift-off leaves in the page's wait before its command.
        if (write == 0)
            QTimer::singleShot(0, road.main.get(), [this] { road.sim->unplug(road.mouseId); });
        else
            road.mouse()->unplugAfterReports(3);
        if (write == 0)
            page()->LodButtons.button(2)->click();
        else if (write == 1)
            page()->ReportButtons.button(4)->click();
        else
            emit editor()->DpiChangeEnd(-1);
        Clock::setScale(0.01);
        QTRY_COMPARE(road.main->pageContainer()->currentIndex(), 0);
        QVERIFY(page()->LodButtons.buttons().isEmpty());
        QVERIFY(page()->ReportButtons.buttons().isEmpty());
        if (write == 0)
            QCOMPARE(Road::notice()->text(), text(276));
        QCOMPARE(writes(), expectedWrites);
        QVERIFY(road.main->mMaskGrayLabel->isHidden());
    }

    // Another device's read ending inside a rate or lift-off write's wait lifts the busy overlay,
    // so the user can leave the page and open the mouse's card again in that wait: the new load
    // must leave the clicked button alone (its click is still running), and the write ends on
    // the page as it was opened again.
    void pageOpenedAgainInsideASettingWrite_data()
    {
        QTest::addColumn<bool>("rate");
        QTest::newRow("lift-off") << false;
        QTest::newRow("report rate") << true;
    }

    void pageOpenedAgainInsideASettingWrite()
    {
        QFETCH(bool, rate);
        Clock::setScale(0.2);
        // Lift-off waits before its command, the rate after it: the page is opened again once the
        // wait has begun.
        bool reopened = false;
        const int start = writes();
        QTimer poll;
        poll.setInterval(1);
        connect(&poll, &QTimer::timeout, this, [&] {
            if (rate && writes() == start)
                return;
            poll.stop();
            QTimer::singleShot(Clock::scaledMs(rate ? 250 : 0), road.main.get(), [&] {
                hideMainBusy();
                reopened = road.reopen();
                road.mousePage()->leftButtons()->button(1)->click();
            });
        });
        poll.start();
        QAbstractButton *button = rate ? page()->ReportButtons.button(4) : page()->LodButtons.button(2);
        QVERIFY(button);
        QTest::mouseClick(button, Qt::LeftButton, Qt::NoModifier, button->rect().center());
        Clock::setScale(0.01);
        QVERIFY(reopened);
        QTRY_VERIFY(road.main->mMaskGrayLabel->isHidden());
        QCOMPARE(road.main->pageContainer()->currentIndex(), 1);
        // The page opened again has its own rows, and a click on them writes as always.
        QAbstractButton *again = rate ? page()->ReportButtons.button(3) : page()->LodButtons.button(1);
        QVERIFY(again && again->isVisible());
        const int before = writes();
        QTest::mouseClick(again, Qt::LeftButton, Qt::NoModifier, again->rect().center());
        QTRY_VERIFY(road.main->mMaskGrayLabel->isHidden());
        if (rate)
            QCOMPARE(writes(), before + 1);
        QTRY_VERIFY(again->isChecked());
    }

    // The scroll speed goes to the outside tool as a number from 0 to 10, only on release; a tool
    // that is not there is logged and nothing is shown.
    void scrollSpeed()
    {
        QStringList calls;
        Shell::setRunToolHandler([&](const QString &program, const QString &argument) {
            calls << program + QLatin1Char(' ') + argument;
            return true;
        });
        auto *slider = child<QSlider>("Slider_SPLValue");
        slider->setValue(730);
        QCOMPARE(child<QLabel>("label_13")->text(), QStringLiteral("7"));
        QVERIFY(calls.isEmpty());
        emit slider->sliderReleased();
        slider->setValue(99);
        emit slider->sliderReleased();
        slider->setValue(1000);
        emit slider->sliderReleased();
        const QString tool = appDirPath() + QStringLiteral("/ResetSysidlerWheelValue");
        QCOMPARE(calls, (QStringList{tool + " 7", tool + " 0", tool + " 10"}));

        Shell::setRunToolHandler({});
        QVERIFY(!QFile::exists(tool));
        emit slider->sliderReleased();
        QVERIFY(logText().contains(QStringLiteral("scroll-speed tool did not run: ") + tool + QStringLiteral(" 10")));
        QVERIFY(!Road::notice());
        QCOMPARE(writes(), 0);
    }

    // Levels close together lift the second edit out of the way; a scale a description cannot
    // give is refused and the page keeps its own.
    void editsAndScale()
    {
        road.main->setDpiPageLevels({{1000, 1000, 0, 0, 0}, {1100, 1100, 0, 0, 0}, {6000, 6000, 0, 0, 0}}, 1);
        drag(pointPos(1100), QPoint(xOf(1100), row()));
        QCOMPARE(editor()->points().at(1)->labelLevel(), uchar(1));
        QCOMPARE(editor()->points().at(2)->labelLevel(), uchar(0));
        QDpiPoint *second = editor()->points().at(1);
        QCOMPARE(second->edit()->y(), int(second->y() - 25 * 2.5));

        QVERIFY(!editor()->setAxis(26000, {100, 3000, 2000}));
        QVERIFY(!editor()->setAxis(9, {1, 5}));
        QCOMPARE(editor()->axis().middleValues().size(), 7);
        QVERIFY(logText().contains(QStringLiteral("DPI scale refused")));
    }

    // The window maximised and restored with the title bar's button: the scale takes another width
    // and its own again, and no level's number runs into its neighbour's on either (which levels lie
    // close together depends on the width).
    void numbersStayApartAcrossMaximiseAndRestore()
    {
        const auto numbersApart = [this] {
            QVector<QRect> shown;
            for (QDpiPoint *point : editor()->points()) {
                QLineEdit *edit = point->edit();
                if (!point->active || !edit->isVisible())
                    continue;
                // The number as drawn: centred in its edit, which is wider.
                const int width = edit->fontMetrics().horizontalAdvance(edit->text());
                QRect text(0, 0, width, edit->height());
                text.moveCenter(edit->geometry().center());
                shown.append(text);
            }
            for (int i = 0; i < shown.size(); ++i) {
                for (int j = i + 1; j < shown.size(); ++j) {
                    if (shown.at(i).intersects(shown.at(j)))
                        return false;
                }
            }
            return shown.size() == 5;
        };
        QVERIFY(numbersApart());
        const QSize normal = road.main->size();
        QPushButton *max = road.main->titleWidget()->maxButton();
        QTest::mouseClick(max, Qt::LeftButton);
        QTRY_VERIFY(road.main->isMaximized() && road.main->size() != normal);
        QTRY_VERIFY(!editor()->editsLocked());
        QTRY_VERIFY(numbersApart());
        QTest::mouseClick(max, Qt::LeftButton);
        QTRY_VERIFY(!road.main->isMaximized() && road.main->size() == normal);
        QTRY_VERIFY(!editor()->editsLocked());
        QVERIFY(numbersApart());
        QCOMPARE(writes(), 0);
    }

    // The firmware and restore buttons have no action: they are shown disabled, and a click on
    // either changes nothing.
    void buttonsWithoutActionAreDisabled()
    {
        for (const char *name : {"ButSeven", "ButReSetDefult"}) {
            auto *button = child<QPushButton>(QLatin1String(name));
            QVERIFY(button->isVisible());
            QVERIFY(!button->isEnabled());
            QVERIFY(button->styleSheet().contains(QStringLiteral(":disabled")));
            QSignalSpy clicks(button, &QPushButton::clicked);
            QTest::mouseClick(road.main->windowHandle(), Qt::LeftButton, Qt::NoModifier,
                              button->mapTo(road.main.get(), button->rect().center()));
            QCOMPARE(clicks.count(), 0);
        }
        QTest::qWait(20);
        QCOMPARE(writes(), 0);
        QVERIFY(!Road::notice());
        QCOMPARE(road.mousePage()->currentTab(), 1);
    }

    // A language switch retitles the page.
    void languageSwitch()
    {
        languageTableInstance()->setLanguage(0);
        emit languageTableInstance()->LanguageChange();
        QCOMPARE(child<QLabel>("LabelTitle")->text(), QStringLiteral("灵敏度(DPI)"));
        QCOMPARE(child<QPushButton>("Lab_To_Config")->text(), text(263));
        languageTableInstance()->setLanguage(1);
        emit languageTableInstance()->LanguageChange();
        QCOMPARE(child<QLabel>("LabelTitle")->text(), QStringLiteral("Sensitivity (DPI)"));
        // The link to the button page.
        child<QPushButton>("Lab_To_Config")->click();
        QCOMPARE(road.mousePage()->currentTab(), 0);
        QVERIFY(road.mousePage()->leftButtons()->button(0)->isChecked());
    }
};

VORTAN_TEST_MAIN(TestDpiPage)
#include "tst_dpipage.moc"
