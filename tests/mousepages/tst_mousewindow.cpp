// The mouse page as a user meets it: the main window as the hub shows it, at its own size, with the
// shipped mouse PRM1 on the simulator, driven by real clicks. Every control of each of the three
// pages, on every layer of the button page, lies wholly inside the window and is not cut off by a
// parent, and every label's text fits its label.
#include "MousePageFixture.h"
#include "SharedWorkersHeld.h"

#include "frame/QCaroonMaskLabel.h"
#include "lighting/QEditColourDialog.h"
#include "lighting/QEditLightPage.h"
#include "lighting/QMouseLightEditPage.h"
#include "pages/EditDpiLine.h"
#include "pages/QDpiPoint.h"
#include "pages/QGradualChangeLine.h"
#include "pages/QLayerNavigationBar.h"
#include "pages/QLineInfo.h"
#include "pages/QLineLabelHead.h"
#include "pages/QMouseResetDialog.h"
#include "pages/QConfigDirs.h"
#include "frame/infotext.h"

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QButtonGroup>
#include <QCursor>
#include <QFile>
#include <QScreen>
#include <QSignalSpy>
#include <QSlider>
#include <QStyleOptionSlider>
#include <QWheelEvent>
#include <QWindow>
#include <QStackedWidget>

using namespace MousePageFixture;

namespace {

QRect inWindow(const QWidget *w, const QWidget *window)
{
    return w == window ? w->rect() : QRect(w->mapTo(window, QPoint(0, 0)), w->size());
}

QString describe(const QWidget *w, const QWidget *window)
{
    QString name = QString::fromLatin1(w->metaObject()->className());
    if (!w->objectName().isEmpty())
        name += QLatin1Char(' ') + w->objectName();
    const QRect r = inWindow(w, window);
    return name + QStringLiteral(" at %1,%2 %3x%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
}

// The shown widgets below `root` that a parent (up to the window) cuts off. Rows of a scrolling list
// may lie outside its viewport (they scroll into it). The lighting page's picture widget is larger
// than what it draws; its drawing is checked on its own.
QStringList cutOff(const QWidget *root, const QWidget *window)
{
    QStringList out;
    for (const QWidget *w : root->findChildren<QWidget *>()) {
        if (!w->isVisible() || w->isWindow() || qobject_cast<const QEditLightPage *>(w))
            continue;
        const QRect r = inWindow(w, window);
        for (const QWidget *a = w->parentWidget(); a; a = a->parentWidget()) {
            if (qobject_cast<const QAbstractScrollArea *>(a->parentWidget())
                && a == static_cast<const QAbstractScrollArea *>(a->parentWidget())->viewport())
                break;
            if (!inWindow(a, window).contains(r)) {
                out << describe(w, window) + QStringLiteral(" cut by ") + describe(a, window);
                break;
            }
            if (a == window)
                break;
        }
    }
    return out;
}

// The shown labels below `root` whose text does not fit them (a wrapped text taller than its
// label, a single line wider than it).
QStringList textCut(const QWidget *root, const QWidget *window)
{
    QStringList out;
    for (const QLabel *label : root->findChildren<QLabel *>()) {
        if (!label->isVisible() || label->text().isEmpty() || label->textFormat() == Qt::RichText)
            continue;
        const bool fits = label->wordWrap() ? label->heightForWidth(label->width()) <= label->height()
                                            : label->fontMetrics().horizontalAdvance(label->text()) <= label->width();
        if (!fits)
            out << describe(label, window) + QStringLiteral(" \"") + label->text() + QLatin1Char('"');
    }
    return out;
}

// The shown widgets directly in `panel` that lie over one another: a panel whose rows need more
// height than it has draws them on top of each other.
QStringList overlapping(const QWidget *panel, const QWidget *window)
{
    QStringList out;
    QList<const QWidget *> shown;
    for (const QWidget *w : panel->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly))
        if (w->isVisible() && !w->isWindow())
            shown << w;
    for (int i = 0; i < shown.size(); ++i)
        for (int j = i + 1; j < shown.size(); ++j)
            if (shown.at(i)->geometry().intersects(shown.at(j)->geometry()))
                out << describe(shown.at(i), window) + QStringLiteral(" over ") + describe(shown.at(j), window);
    return out;
}

} // namespace

class TestMouseWindow : public QObject
{
    Q_OBJECT

    Road road;

    QAbstractButton *leftButton(int id) const { return road.mousePage()->leftButtons()->button(id); }

    // The page-change fade is over (it plays in real time).
    bool faded() const
    {
        for (const QCaroonMaskLabel *mask : road.main->findChildren<QCaroonMaskLabel *>())
            if (mask->isVisible())
                return false;
        return true;
    }

    // A real click at the middle of `w`, delivered to the window; it lands once the page-change
    // fade (a few tens of milliseconds) is over, as a user's next click does.
    void click(QWidget *w)
    {
        QTRY_VERIFY(faded());
        QTest::mouseClick(road.main->windowHandle(), Qt::LeftButton, Qt::NoModifier,
                          w->mapTo(road.main.get(), w->rect().center()));
    }

    static QVector<QColor> zoneColours(const QEditLightPage *picture)
    {
        QVector<QColor> out;
        for (const MouseLedZone &zone : picture->lightZones())
            out << zone.colour;
        return out;
    }

    // Configuration writes the mouse got since its records were cleared.
    int lightWrites() const
    {
        int n = 0;
        for (const SimReport &r : road.mouse()->received())
            if (r.kind == SimReport::SetFeature && uchar(r.bytes.at(2)) == 0x04)
                ++n;
        return n;
    }

    // A real click on row `row` of the mode list; its write is over when this returns.
    void clickMode(QListWidget *modes, int row)
    {
        QTRY_VERIFY(faded());
        const QRect r = modes->visualItemRect(modes->item(row));
        QTest::mouseClick(road.main->windowHandle(), Qt::LeftButton, Qt::NoModifier,
                          modes->viewport()->mapTo(road.main.get(), r.center()));
        QTRY_VERIFY(road.main->mMaskGrayLabel->isHidden());
        QCOMPARE(modes->currentRow(), row);
    }

    void clickLeftButton(int id)
    {
        click(leftButton(id));
        QCOMPARE(road.mousePage()->currentTab(), id);
    }

    // The mouse runs mode 180 with `direction` in byte 53, and the page is opened again on its
    // lighting tab: its two direction buttons, both shown.
    std::pair<QAbstractButton *, QAbstractButton *> openOnMode180(QByteArray config, char direction)
    {
        config[50] = char(0x01); // mode 180 runs
        config[53] = direction;
        road.mouse()->setMouseConfig(config);
        if (!road.reopen())
            return {};
        clickLeftButton(2);
        QMouseLightEditPage *light = road.mousePage()->lightPage();
        auto *first = light->findChild<QAbstractButton *>(QStringLiteral("DirectionButton_1"));
        auto *second = light->findChild<QAbstractButton *>(QStringLiteral("DirectionButton_2"));
        if (!first || !second || !first->isVisible() || !second->isVisible())
            return {};
        return {first, second};
    }

    // Where a slider's handle is drawn, in the slider's coordinates.
    static QRect handleRect(const QSlider *slider)
    {
        QStyleOptionSlider option;
        option.initFrom(slider);
        option.orientation = slider->orientation();
        option.minimum = slider->minimum();
        option.maximum = slider->maximum();
        option.sliderPosition = slider->value();
        option.sliderValue = slider->value();
        return slider->style()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderHandle, slider);
    }

    // The mouse does not take the next configuration write: it refuses the read the write starts
    // with, or its reply fails its sum (until the test clears that).
    void refuseNextWrite(bool refuseGet)
    {
        if (refuseGet)
            road.mouse()->failGetFeature(1);
        else
            road.mouse()->setBadConfigChecksum(true);
    }

private slots:
    void initTestCase()
    {
        QVERIFY(road.start());
    }

    void cleanupTestCase()
    {
        road.stop();
    }

    // The hub shows its main window at 1100 x 904, whichever page is shown, the mouse page too.
    void windowAtItsOwnSize()
    {
        QCOMPARE(road.main->size(), QSize(1100, 904));
        QVERIFY(road.main->minimumSizeHint().width() <= 1100);
        QVERIFY(road.openCard());
        QCoreApplication::processEvents();
        QCOMPARE(road.main->size(), QSize(1100, 904));
        QVERIFY(road.mousePage()->minimumSizeHint().width() <= road.mousePage()->width());
        QVERIFY(road.mousePage()->minimumSizeHint().height() <= road.mousePage()->height());
    }

    // The mouse's picture is drawn at the page's scale; Qt's own smooth scaling of a picture that
    // large waits for Qt's shared workers in a way that can scribble on the GUI thread's stack
    // afterwards (see PictureWork.h). With every one of them held busy the page still opens, at the
    // window's own size and smaller, and paints its picture.
    void pictureNeedsNoSharedWorkers()
    {
        SharedWorkersHeld held;
        QVERIFY(road.reopen());
        QTRY_VERIFY(faded());
        road.mousePage()->grab();
        road.main->resize(QSize(1100, 904) - QSize(150, 100));
        QVERIFY(road.reopen());
        QTRY_VERIFY(faded());
        road.mousePage()->grab();
        road.main->resize(1100, 904);
        QVERIFY2(!held.letGo(), "the mouse page waited for Qt's shared workers");
    }

    // The hint that names each left button while the pointer rests on it shows its whole text, in
    // English too, with the window at the screen's left edge (where a maximised window is).
    void hintsShowTheirWholeText()
    {
        QVERIFY(road.reopen());
        QScreen *screen = road.main->screen();
        const QRect area = screen->availableGeometry();
        const QPoint was = road.main->pos();
        road.main->move(area.topLeft());
        QTRY_COMPARE(road.main->geometry().topLeft(), area.topLeft());
        QTRY_VERIFY(faded());
        for (int id = 0; id < 3; ++id) {
            QAbstractButton *button = leftButton(id);
            const QPoint local = button->mapTo(road.main.get(), button->rect().center());
            // The pointer comes from the page's free space and rests on the button.
            QTest::mouseMove(road.main->windowHandle(), road.mousePage()->mapTo(road.main.get(), QPoint(600, 450)));
            QTRY_VERIFY(!road.main->popup);
            QCursor::setPos(road.main->mapToGlobal(local));
            QTest::mouseMove(road.main->windowHandle(), local);
            QTRY_VERIFY(road.main->popup);
            auto *hint = qobject_cast<infotext *>(road.main->popup.data());
            QVERIFY(hint);
            const QString what = hint->text();
            QVERIFY(!what.isEmpty());
            const int advance = hint->fontMetrics().horizontalAdvance(what);
            QVERIFY2(advance < hint->width(), qPrintable(what + QStringLiteral(": %1 in %2").arg(advance).arg(hint->width())));
            QVERIFY2(area.contains(hint->geometry()),
                     qPrintable(what + QStringLiteral(" at %1,%2").arg(hint->x()).arg(hint->y())));
        }
        QTest::mouseMove(road.main->windowHandle(), road.mousePage()->mapTo(road.main.get(), QPoint(600, 450)));
        QTRY_VERIFY(!road.main->popup);
        road.main->move(was);
    }

    // Every control of the button page, on each layer, of the DPI page and of the lighting page.
    void everyControlInsideTheWindow()
    {
        QVERIFY(road.reopen());
        QWidget *window = road.main.get();
        QCOMPARE(cutOff(road.mousePage(), window), QStringList());

        // The button page's layers, paged with the ">" arrow; their lines and labels are on the page.
        QLStyleBoraWidget *buttons = road.buttonPage();
        auto *stack = buttons->findChild<QStackedWidget *>(QStringLiteral("TabBackImageWidget"));
        QVERIFY(stack && stack->count() == 2);
        auto *next = buttons->findChild<QPushButton *>(QStringLiteral("But_Reight_Move"));
        for (int layer = 0; layer < stack->count(); ++layer) {
            QCOMPARE(stack->currentIndex(), layer);
            auto *page = qobject_cast<QGradualChangeLine *>(stack->currentWidget());
            QVERIFY(!page->lineWidgets().isEmpty());
            for (QLineInfo *line : page->lineWidgets()) {
                QVERIFY(line->isVisible());
                QVERIFY(line->head->isVisible());
            }
            QCOMPARE(cutOff(buttons, window), QStringList());
            QCOMPARE(textCut(buttons, window), QStringList());
            // A click on each label opens the reset dialog where it can be used; a second click
            // closes it.
            for (QLineInfo *line : page->lineWidgets()) {
                QLineLabelHead *head = line->head;
                click(head);
                QMouseResetDialog *dialog = resetDialogInstance();
                QVERIFY(dialog->isVisible());
                QCOMPARE(cutOff(buttons, window), QStringList());
                click(head);
                QVERIFY(!dialog->isVisible());
            }
            click(next);
        }

        clickLeftButton(1);
        QCOMPARE(cutOff(road.mousePage(), window), QStringList());
        QCOMPARE(textCut(road.mousePage(), window), QStringList());
        // The panel's explanations are measured in the font they are shown with: its rows fit it,
        // one under the other (measured in the font the page is built with, they were too tall
        // together and were drawn over each other).
        QCOMPARE(overlapping(road.dpiPage()->findChild<QWidget *>(QStringLiteral("LeftMeunWidget")), window),
                 QStringList());
        // The levels' value texts over the scale stay apart, even for levels close together
        // (the mouse reports 800 and 1600, a few pixels apart on this scale).
        EditDpiLine *line = road.dpiPage()->lineEditor();
        QTRY_VERIFY(!line->editsLocked());
        QVector<QRect> texts;
        for (const QDpiPoint *point : line->activePoints()) {
            const QLineEdit *edit = point->edit();
            const int advance = edit->fontMetrics().horizontalAdvance(edit->text());
            const QRect r = edit->geometry();
            texts << QRect(r.center().x() - advance / 2, r.y(), advance, r.height());
        }
        QCOMPARE(texts.size(), 5);
        for (int i = 0; i < texts.size(); ++i)
            for (int j = i + 1; j < texts.size(); ++j)
                QVERIFY2(!texts.at(i).intersects(texts.at(j)), qPrintable(QStringLiteral("levels %1 and %2").arg(i).arg(j)));
        // Three levels close together (3200 typed down to 2600 beside 800 and 1600): the middle
        // one's text is raised, and the third's does not land on it.
        QLineEdit *third = line->activePoints().at(2)->edit();
        road.main->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(road.main.get()));
        QTRY_VERIFY(faded());
        QTest::mouseDClick(road.main->windowHandle(), Qt::LeftButton, Qt::NoModifier,
                           third->mapTo(road.main.get(), third->rect().center()));
        QTRY_VERIFY(third->hasFocus());
        QTest::keyClick(road.main->windowHandle(), Qt::Key_A, Qt::ControlModifier);
        for (const QChar c : QStringLiteral("2600"))
            QTest::keyClick(road.main->windowHandle(), c.toLatin1());
        QTest::keyClick(road.main->windowHandle(), Qt::Key_Return);
        // The mouse holds the level (the third of its X values, in units of 50).
        const auto thirdLevel = [this] {
            const QByteArray c = road.mouse()->mouseConfig();
            return (uchar(c.at(12 + 4)) | (uchar(c.at(12 + 5)) << 8)) * 50;
        };
        QTRY_COMPARE(thirdLevel(), 2600);
        QTRY_VERIFY(road.main->mMaskGrayLabel->isHidden());
        texts.clear();
        QStringList values;
        for (const QDpiPoint *point : line->activePoints()) {
            const QLineEdit *edit = point->edit();
            const int advance = edit->fontMetrics().horizontalAdvance(edit->text());
            const QRect r = edit->geometry();
            texts << QRect(r.center().x() - advance / 2, r.y(), advance, r.height());
            values << edit->text();
        }
        QCOMPARE(values, QStringList({"800", "1600", "2600", "4800", "6400"}));
        // Texts side by side keep a few pixels between them, or they read as one number.
        for (int i = 0; i < texts.size(); ++i)
            for (int j = i + 1; j < texts.size(); ++j)
                QVERIFY2(!texts.at(i).adjusted(-2, 0, 2, 0).intersects(texts.at(j)),
                         qPrintable(values.at(i) + QStringLiteral(" and ") + values.at(j)));

        clickLeftButton(2);
        QMouseLightEditPage *light = road.mousePage()->lightPage();
        QVERIFY(light->isVisible());
        QCOMPARE(cutOff(road.mousePage(), window), QStringList());
        QCOMPARE(textCut(road.mousePage(), window), QStringList());
        // The picture and its zones are drawn inside the page, beside the panel.
        auto *picture = light->findChild<QEditLightPage *>(QStringLiteral("EditWidget"));
        auto *panel = light->findChild<QWidget *>(QStringLiteral("LeftMeunWidget"));
        const QRect drawn(picture->mapTo(light, picture->drawRect().topLeft()), picture->drawRect().size());
        QVERIFY2(light->rect().contains(drawn), qPrintable(QStringLiteral("%1,%2 %3x%4").arg(drawn.x()).arg(drawn.y()).arg(drawn.width()).arg(drawn.height())));
        QVERIFY(drawn.left() >= panel->geometry().right() - 1);
        for (const MouseLedZone &zone : picture->lightZones())
            QVERIFY(light->rect().contains(QRect(picture->mapTo(light, zone.rect.topLeft()), zone.rect.size())));
        QTRY_VERIFY(faded());
        QVERIFY(TestSupport::saveScreenshot(window, QStringLiteral("mouse_window_light")));

        clickLeftButton(0);
        QTRY_VERIFY(faded());
        QVERIFY(TestSupport::saveScreenshot(window, QStringLiteral("mouse_window_buttons")));
    }

    // A configuration with a long name, applied with real clicks in the configuration panel: the
    // name above the lists is shortened to its place (whole in its tool tip), and the left pane
    // keeps its width, so the panel's buttons and rows stay in sight.
    void longConfigurationName()
    {
        QVERIFY(road.reopen());
        const QString name = QStringLiteral("AVeryLongConfigurationNameThatGoesOnAndOnAndOn");
        const QString file = productFile(QStringLiteral("UserConfig/") + name + QStringLiteral(".xml"));
        QFile::remove(file);
        QVERIFY(QFile::copy(productFile(QStringLiteral("UserConfig/imageAndLines.xml")), file));
        QWidget *window = road.main.get();
        QLStyleBoraWidget *buttons = road.buttonPage();
        auto *pane = buttons->findChild<QWidget *>(QStringLiteral("LeftWidget"));
        auto *label = buttons->findChild<QLabel *>(QStringLiteral("ConfigenameLabel"));
        const int paneWidth = pane->width();

        click(buttons->findChild<QPushButton *>(QStringLiteral("ButConfig")));
        QConfigDirs *panel = buttons->configPanel();
        QTRY_VERIFY(panel->isVisible());
        QListWidget *rows = panel->fileList();
        const auto clickRow = [&](const QString &rowName) -> bool {
            for (int i = 0; i < rows->count(); ++i) {
                if (QConfigDirs::rowName(rows->item(i)) != rowName)
                    continue;
                const QRect r = rows->visualItemRect(rows->item(i));
                QTest::mouseClick(road.main->windowHandle(), Qt::LeftButton, Qt::NoModifier,
                                  rows->viewport()->mapTo(window, QPoint(r.left() + 40, r.center().y())));
                return rows->currentRow() == i;
            }
            return false;
        };
        QTRY_VERIFY(faded());
        QVERIFY(clickRow(name));
        click(panel->findChild<QPushButton *>(QStringLiteral("But_ToMouseConfig")));
        QTRY_VERIFY(road.main->mMaskGrayLabel->isHidden());
        QCOMPARE(iniValue(QStringLiteral("default/UserConfig")), name);
        QCoreApplication::processEvents();

        QCOMPARE(pane->width(), paneWidth);
        QCOMPARE(label->toolTip(), name);
        QVERIFY(label->text() != name);
        QVERIFY(label->text().endsWith(QChar(0x2026)));
        QVERIFY(name.startsWith(label->text().chopped(1)));
        QCOMPARE(cutOff(buttons, window), QStringList());
        QCOMPARE(textCut(buttons, window), QStringList());

        // The built-in configuration again: its name whole.
        QTRY_VERIFY(faded());
        QVERIFY(clickRow(QConfigDirs::BuiltInName));
        click(panel->findChild<QPushButton *>(QStringLiteral("But_ToMouseConfig")));
        QTRY_VERIFY(road.main->mMaskGrayLabel->isHidden());
        QCOMPARE(label->text(), text(10));
        click(buttons->findChild<QPushButton *>(QStringLiteral("ButConfig")));
        QTRY_VERIFY(!panel->isVisible());
        QVERIFY(QFile::remove(file));
    }

    // The configuration panel and the lock's cross lie over the left pane while they are on; the
    // window made larger and back under them leaves them covering the pane as it is then, not as it
    // was when they were turned on: else the function list's rows show (and take drags) below a
    // panel cut short, or the cross leaves part of the locked lists bare. The window system does
    // the resizing, as when it maximises the window on a screen larger than the window (the
    // offscreen screen is smaller than the window, so its own maximise cannot show this).
    void leftPaneCoversFollowTheWindow_data()
    {
        QTest::addColumn<bool>("lock");
        QTest::newRow("configuration panel") << false;
        QTest::newRow("lock") << true;
    }

    void leftPaneCoversFollowTheWindow()
    {
        QFETCH(bool, lock);
        QVERIFY(road.reopen());
        QLStyleBoraWidget *buttons = road.buttonPage();
        auto *pane = buttons->findChild<QWidget *>(QStringLiteral("LeftWidget"));
        auto *lists = buttons->findChild<QWidget *>(QStringLiteral("tabWidget_2"));
        QVERIFY(pane && lists);
        QWidget *cover = lock ? static_cast<QWidget *>(buttons->lockLabel()) : buttons->configPanel();
        QAbstractButton *toggle = buttons->findChild<QPushButton *>(
            lock ? QStringLiteral("ButLock_LeftWidget") : QStringLiteral("ButConfig"));
        QVERIFY(toggle);
        const auto covers = [&] {
            const QRect want = lock ? QRect(QPoint(0, 0), lists->size())
                                    : QRect(0, 35, pane->width() - 3, pane->height() - 35);
            return cover->isVisible() && cover->geometry() == want;
        };
        const auto shown = [&] {
            return QStringLiteral("%1,%2 %3x%4 over a pane of %5x%6 with lists of %7x%8")
                .arg(cover->x()).arg(cover->y()).arg(cover->width()).arg(cover->height())
                .arg(pane->width()).arg(pane->height()).arg(lists->width()).arg(lists->height());
        };
        QWindow *window = road.main->windowHandle();
        const QRect normal = window->geometry();
        click(toggle);
        QTRY_VERIFY(covers());
        const QSize before = pane->size();

        window->setGeometry(QRect(normal.topLeft(), QSize(1400, 1000)));
        QTRY_COMPARE(road.main->size(), QSize(1400, 1000));
        QTRY_VERIFY(pane->size() != before);
        QTRY_VERIFY2(covers(), qPrintable(shown()));

        window->setGeometry(normal);
        QTRY_COMPARE(road.main->size(), QSize(1100, 904));
        QTRY_COMPARE(pane->size(), before);
        QTRY_VERIFY2(covers(), qPrintable(shown()));

        click(toggle);
        QTRY_VERIFY(!cover->isVisible());
    }

    // With the configuration panel over the function lists, Tab goes round the window without
    // reaching the lists or their tab buttons under the panel (Space on such a button switched the
    // list out of sight); once the panel is closed they are reached again, unless the lock is on.
    void configPanelKeepsTheKeysFromTheListsUnderIt_data()
    {
        QTest::addColumn<bool>("locked");
        QTest::newRow("unlocked") << false;
        QTest::newRow("locked") << true;
    }
    void configPanelKeepsTheKeysFromTheListsUnderIt()
    {
        QFETCH(bool, locked);
        QVERIFY(road.reopen());
        QLStyleBoraWidget *buttons = road.buttonPage();
        auto *lists = buttons->findChild<QTabWidget *>(QStringLiteral("tabWidget_2"));
        auto *tabBar = buttons->findChild<QWidget *>(QStringLiteral("Tab_BarWidget"));
        auto *config = buttons->findChild<QPushButton *>(QStringLiteral("ButConfig"));
        auto *lock = buttons->findChild<QPushButton *>(QStringLiteral("ButLock_LeftWidget"));
        QVERIFY(lists && tabBar && config && lock);
        // The panel and the lock stay as an earlier road left them.
        if (config->isChecked())
            click(config);
        if (lock->isChecked())
            click(lock);
        QVERIFY(!config->isChecked() && !lock->isChecked());
        QWindow *window = road.main->windowHandle();
        road.main->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(road.main.get()));
        // Every widget Tab reaches once round the window, from no focus. (A hint window shown
        // on the way may take the activation: the window is made active again, keeping its focus.)
        const auto tabRound = [&] {
            if (QWidget *focus = QApplication::focusWidget())
                focus->clearFocus();
            QList<QWidget *> reached;
            for (int i = 0; i < 80; ++i) {
                if (QApplication::activeWindow() != road.main.get()) {
                    road.main->activateWindow();
                    [&] { QVERIFY(QTest::qWaitForWindowActive(road.main.get())); }();
                }
                QTest::keyClick(window, Qt::Key_Tab);
                QWidget *focus = QApplication::focusWidget();
                if (!focus && QApplication::activeWindow() != road.main.get()) {
                    road.main->activateWindow();
                    [&] { QVERIFY(QTest::qWaitForWindowActive(road.main.get())); }();
                    focus = QApplication::focusWidget();
                }
                if (!focus || reached.contains(focus))
                    break;
                reached << focus;
            }
            return reached;
        };
        const auto underThePanel = [&](const QList<QWidget *> &reached) {
            QStringList out;
            for (QWidget *w : reached)
                if (lists->isAncestorOf(w) || tabBar->isAncestorOf(w))
                    out << w->objectName();
            return out;
        };
        if (locked) {
            click(lock);
            QTRY_VERIFY(buttons->lockLabel()->isVisible());
        }
        click(config);
        QTRY_VERIFY(buttons->configPanel()->isVisible());
        const int tab = lists->currentIndex();
        const QList<QWidget *> reached = tabRound();
        QVERIFY(!reached.isEmpty());
        QCOMPARE(underThePanel(reached), QStringList());
        QCOMPARE(lists->currentIndex(), tab);
        QVERIFY(buttons->configPanel()->isVisible());

        click(config);
        QTRY_VERIFY(!buttons->configPanel()->isVisible());
        QCOMPARE(lists->isEnabled(), !locked);
        QCOMPARE(tabBar->isEnabled(), !locked);
        QCOMPARE(underThePanel(tabRound()).isEmpty(), locked);
        if (locked) {
            QVERIFY(buttons->lockLabel()->isVisible());
            click(lock);
            QTRY_VERIFY(!buttons->lockLabel()->isVisible());
            QVERIFY(lists->isEnabled() && tabBar->isEnabled());
        }
    }

    // The layer bar and the picture follow each other: a click on a layer's tab shows that layer
    // (and only its lines), and the "<" / ">" arrows move the bar's mark with the picture.
    void layerBarAndPictureFollowEachOther()
    {
        QVERIFY(road.reopen());
        QLStyleBoraWidget *buttons = road.buttonPage();
        auto *stack = buttons->findChild<QStackedWidget *>(QStringLiteral("TabBackImageWidget"));
        auto *bar = buttons->findChild<QLayerNavigationBar *>(QStringLiteral("layerNavigationBar"));
        auto *left = buttons->findChild<QPushButton *>(QStringLiteral("But_Left_Move"));
        auto *right = buttons->findChild<QPushButton *>(QStringLiteral("But_Reight_Move"));
        QAbstractButton *top = bar->mbuttonGroup->button(0);
        QAbstractButton *side = bar->mbuttonGroup->button(1);
        QCOMPARE(side->text(), QStringLiteral("Side"));
        const auto shows = [&](int layer) {
            if (stack->currentIndex() != layer || bar->mbuttonGroup->checkedId() != layer)
                return false;
            const auto *page = qobject_cast<QGradualChangeLine *>(stack->widget(layer));
            for (QGradualChangeLine *other : buttons->layerPages()) {
                for (QLineInfo *line : other->lineWidgets())
                    if (line->isVisible() != (other == page))
                        return false;
            }
            // The arrow that leads nowhere is dimmed.
            const bool first = layer == 0;
            const bool last = layer == stack->count() - 1;
            return left->styleSheet().contains(QStringLiteral("184,20)")) == first
                && right->styleSheet().contains(QStringLiteral("184,20)")) == last;
        };
        // Opened on the first layer, marked on the bar.
        QVERIFY(shows(0));

        click(side);
        QVERIFY(shows(1));
        click(side);
        QVERIFY(shows(1));
        click(left);
        QVERIFY(shows(0));
        click(left);
        QVERIFY(shows(0));
        click(right);
        QVERIFY(shows(1));
        click(top);
        QVERIFY(shows(0));

        // Opened again: the first layer, whatever was shown before.
        click(side);
        QVERIFY(road.reopen());
        stack = buttons->findChild<QStackedWidget *>(QStringLiteral("TabBackImageWidget"));
        QVERIFY(shows(0));
    }

    // The lighting page shows the zones in the colours the mouse reports. A colour picked in the
    // colour widget (a preset clicked, or RGB typed and Enter) colours the shown mode's zones and
    // reaches the mouse with that mode's block; another mode and a reopened page read it back.
    void zoneColours()
    {
        QVERIFY(road.reopen());
        clickLeftButton(2);
        QMouseLightEditPage *light = road.mousePage()->lightPage();
        auto *picture = light->findChild<QEditLightPage *>(QStringLiteral("EditWidget"));
        auto *modes = light->findChild<QListWidget *>(QStringLiteral("listWidget"));
        auto *colour = light->findChild<QEditColourDialog *>(QStringLiteral("ColourWidget"));
        // The mouse's current mode (value 3) has two zones, each in a colour of its own.
        QCOMPARE(light->lightModeIds().indexOf(182), modes->currentRow());
        QVERIFY(picture->zonesVisible());
        QCOMPARE(zoneColours(picture), (QVector<QColor>{QColor(255, 48, 0), QColor(255, 160, 0)}));
        QVERIFY(colour->isVisible());
        QCOMPARE(colour->currentColour(), QColor(255, 48, 0));

        road.mouse()->clearRecords();
        click(colour->findChild<QWidget *>(QStringLiteral("BiyColor_4")));
        QTRY_VERIFY(road.main->mMaskGrayLabel->isHidden());
        const QColor green(0, 215, 15);
        QCOMPARE(zoneColours(picture), (QVector<QColor>{green, green}));
        QByteArray config = road.mouse()->mouseConfig();
        QCOMPARE(config.mid(70, 6), QByteArray::fromHex("00d70f00d70f"));
        QCOMPARE(int(uchar(config.at(50))), 3);    // the mode stays current
        QCOMPARE(int(uchar(config.at(68))), 0x44); // its brightness as read
        QCOMPARE(lightWrites(), 1);
        QCOMPARE(road.mouse()->errors().total(), 0);

        // Typed in the RGB fields, Enter in the last.
        const QVector<int> typed{10, 20, 30};
        const char *fields[] = {"RedLable", "GreenLable", "BlueLable"};
        for (int i = 0; i < 3; ++i) {
            auto *field = colour->findChild<QLineEdit *>(QLatin1String(fields[i]));
            click(field);
            field->selectAll();
            QTest::keyClicks(field, QString::number(typed.at(i)));
        }
        QTest::keyClick(colour->findChild<QLineEdit *>(QStringLiteral("BlueLable")), Qt::Key_Return);
        QTRY_VERIFY(road.main->mMaskGrayLabel->isHidden());
        const QColor dark(10, 20, 30);
        QCOMPARE(zoneColours(picture), (QVector<QColor>{dark, dark}));
        QCOMPARE(road.mouse()->mouseConfig().mid(70, 6), QByteArray::fromHex("0a141e0a141e"));
        QCOMPARE(lightWrites(), 2);

        // Another mode shows its own zones as the mouse has them; back again, and reopened, the
        // picked colour is read from the mouse.
        clickMode(modes, light->lightModeIds().indexOf(184));
        QCOMPARE(zoneColours(picture), (QVector<QColor>{QColor(0, 160, 255), QColor(120, 0, 255)}));
        clickMode(modes, light->lightModeIds().indexOf(182));
        QCOMPARE(zoneColours(picture), (QVector<QColor>{dark, dark}));
        QVERIFY(road.reopen());
        clickLeftButton(2);
        QCOMPARE(zoneColours(picture), (QVector<QColor>{dark, dark}));
        QCOMPARE(road.mouse()->errors().total(), 0);
        QTRY_VERIFY(faded());
        QVERIFY(TestSupport::saveScreenshot(road.main.get(), QStringLiteral("mouse_window_zones")));
    }

    // The mouse keeps no multicolour setting: the colour widget's multicolour toggle cannot be
    // switched on here, so the page never shows a state the mouse does not have.
    void multicolourToggleTakesNoClick()
    {
        QVERIFY(road.reopen());
        clickLeftButton(2);
        QMouseLightEditPage *light = road.mousePage()->lightPage();
        auto *colour = light->findChild<QEditColourDialog *>(QStringLiteral("ColourWidget"));
        auto *toggle = colour->findChild<QAbstractButton *>(QStringLiteral("MColorButton"));
        QVERIFY(colour->isVisible());
        QVERIFY(toggle->isVisible());
        const QByteArray before = road.mouse()->mouseConfig();
        const QColor shown = colour->currentColour();
        road.mouse()->clearRecords();
        QSignalSpy toggled(colour, &QEditColourDialog::MoreColorChange);
        for (int i = 0; i < 2; ++i) {
            click(toggle);
            QVERIFY(road.main->mMaskGrayLabel->isHidden());
            QVERIFY(!toggle->isChecked());
        }
        QVERIFY(!colour->isMultiColourEnabled());
        QCOMPARE(toggled.count(), 0);
        QCOMPARE(colour->currentColour(), shown);
        QCOMPARE(lightWrites(), 0);
        QCOMPARE(road.mouse()->mouseConfig(), before);

        // Another mode with a colour keeps it off as well; the mouse goes back to its mode after.
        auto *modes = light->findChild<QListWidget *>(QStringLiteral("listWidget"));
        clickMode(modes, light->lightModeIds().indexOf(184));
        QVERIFY(toggle->isVisible());
        click(toggle);
        QVERIFY(!toggle->isChecked());
        QCOMPARE(toggled.count(), 0);
        clickMode(modes, light->lightModeIds().indexOf(182));
        QCOMPARE(road.mouse()->errors().total(), 0);
    }

    // The hub starts in English and builds the mouse page when it is first opened: the lighting
    // page's title is in English with its modes. (It kept its built-in Chinese caption "灯光", as
    // the page missed the start-up language.)
    void lightingTitleInTheStartLanguage()
    {
        QVERIFY(road.reopen());
        clickLeftButton(2);
        QMouseLightEditPage *light = road.mousePage()->lightPage();
        QCOMPARE(text(187), QStringLiteral("Basic Effects"));
        QCOMPARE(light->findChild<QLabel *>(QStringLiteral("TextLabel"))->text(), text(187));
        auto *modes = light->findChild<QListWidget *>(QStringLiteral("listWidget"));
        QCOMPARE(modes->item(light->lightModeIds().indexOf(180))->text(), text(180));
    }

    // The lighting sliders show the level the mouse has. The wheel turned over the brightness
    // slider (a user scrolling past it) and the arrow keys leave it and the mouse as they were; a
    // click on its groove held longer than a quick click moves the level and writes it, so the
    // mouse's brightness is the level the page shows.
    void lightingSlidersShowWhatTheMouseHas()
    {
        QVERIFY(road.reopen());
        clickLeftButton(2);
        QMouseLightEditPage *light = road.mousePage()->lightPage();
        auto *modes = light->findChild<QListWidget *>(QStringLiteral("listWidget"));
        QCOMPARE(light->lightModeIds().indexOf(182), modes->currentRow());
        auto *brightness = light->findChild<QSlider *>(QStringLiteral("SliderLuminance"));
        auto *label = light->findChild<QLabel *>(QStringLiteral("LeightLabel"));
        QVERIFY(brightness && brightness->isVisible() && label);
        // The current mode's brightness is the low digit of its byte, counted from 0.
        const auto mouseLevel = [this] { return (uchar(road.mouse()->mouseConfig().at(68)) & 0x0F) + 1; };
        const auto shownLevel = [label] { return label->text().section(QLatin1Char(':'), -1).toInt(); };
        const int before = mouseLevel();
        QCOMPARE(shownLevel(), before);
        QCOMPARE(brightness->value() / 100, before);
        road.mouse()->clearRecords();
        QTRY_VERIFY(faded());

        // The wheel over the slider, both ways, delivered to the window.
        QWindow *window = road.main->windowHandle();
        const QPoint over = brightness->mapTo(road.main.get(), brightness->rect().center());
        QTest::mouseMove(window, over);
        for (int delta : {-120, -120, 120, -360}) {
            QWheelEvent wheel(QPointF(over), QPointF(road.main->mapToGlobal(over)), QPoint(), QPoint(0, delta),
                              Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
            QApplication::sendEvent(window, &wheel);
        }
        QTRY_VERIFY(road.main->mMaskGrayLabel->isHidden());
        QCOMPARE(brightness->value() / 100, before);
        QCOMPARE(shownLevel(), before);
        QCOMPARE(lightWrites(), 0);

        // A held click on the groove, away from the handle.
        const QRect handle = handleRect(brightness);
        const bool up = brightness->value() < brightness->maximum() - 100;
        const QPoint groove(up ? brightness->width() * 3 / 4 : brightness->width() / 4, brightness->height() / 2);
        QVERIFY(!handle.contains(groove));
        const QPoint at = brightness->mapTo(road.main.get(), groove);
        const int valueBefore = brightness->value();
        QTest::mouseMove(window, at);
        QTest::mousePress(window, Qt::LeftButton, Qt::NoModifier, at);
        QTest::mouseRelease(window, Qt::LeftButton, Qt::NoModifier, at, 400);
        QVERIFY(brightness->value() != valueBefore);
        QTRY_VERIFY(road.main->mMaskGrayLabel->isHidden());
        QCOMPARE(mouseLevel(), brightness->value() / 100);
        QCOMPARE(shownLevel(), mouseLevel());

        // The arrow keys on the focused slider.
        const int writes = lightWrites();
        const int level = mouseLevel();
        road.main->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(road.main.get()));
        brightness->setFocus();
        for (Qt::Key key : {Qt::Key_Left, Qt::Key_Left, Qt::Key_PageDown, Qt::Key_Home, Qt::Key_Right})
            QTest::keyClick(window, key);
        QTRY_VERIFY(road.main->mMaskGrayLabel->isHidden());
        QCOMPARE(shownLevel(), level);
        QCOMPARE(mouseLevel(), level);
        QCOMPARE(lightWrites(), writes);
        QCOMPARE(road.mouse()->errors().total(), 0);
    }

    // The lighting modes move by clicks only: after a click on a mode the arrow keys and typed
    // letters pressed at the window leave the list on the mode the mouse runs.
    void lightingModesMoveByClicksOnly()
    {
        QVERIFY(road.reopen());
        clickLeftButton(2);
        QMouseLightEditPage *light = road.mousePage()->lightPage();
        auto *modes = light->findChild<QListWidget *>(QStringLiteral("listWidget"));
        // A mode in the middle of the list, not the one the mouse runs now.
        int row = modes->count() / 2;
        if (row == modes->currentRow())
            ++row;
        QVERIFY(row > 0 && row < modes->count() - 1);
        const int id = light->lightModeIds().at(row);
        road.main->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(road.main.get()));
        clickMode(modes, row);
        // The byte of the mouse's current mode holds the clicked mode's value.
        const int mouseMode = uchar(road.mouse()->mouseConfig().at(50));
        QCOMPARE(mouseMode, int(light->lightModes().value(id).memValue & 0xFF));
        const int writes = lightWrites();
        for (Qt::Key key : {Qt::Key_Down, Qt::Key_Up, Qt::Key_Up, Qt::Key_End, Qt::Key_Home, Qt::Key_PageDown, Qt::Key_N,
                            Qt::Key_B})
            QTest::keyClick(road.main->windowHandle(), key);
        QTRY_VERIFY(road.main->mMaskGrayLabel->isHidden());
        QCOMPARE(modes->currentRow(), row);
        QCOMPARE(int(uchar(road.mouse()->mouseConfig().at(50))), mouseMode);
        QCOMPARE(lightWrites(), writes);
        // The mode the mouse runs is the one the next slider write changes.
        clickMode(modes, light->lightModeIds().indexOf(182));
    }

    // The control the user last worked with keeps the keyboard focus across a click on a mode that
    // shows it too, so Space stays on the page. (Every control was hidden before the mode's own were
    // shown again, which handed the focus on to the page's exit button: the next Space went back to
    // the device list.)
    void lightingModeClickKeepsTheFocus_data()
    {
        QTest::addColumn<bool>("field");
        QTest::newRow("brightness slider") << false;
        QTest::newRow("red field") << true;
    }

    void lightingModeClickKeepsTheFocus()
    {
        QFETCH(bool, field);
        const QByteArray shipped = road.mouse()->mouseConfig();
        QVERIFY(road.reopen());
        clickLeftButton(2);
        QMouseLightEditPage *light = road.mousePage()->lightPage();
        auto *modes = light->findChild<QListWidget *>(QStringLiteral("listWidget"));
        QCOMPARE(modes->currentRow(), light->lightModeIds().indexOf(182));
        auto *brightness = light->findChild<QSlider *>(QStringLiteral("SliderLuminance"));
        auto *red = light->findChild<QLineEdit *>(QStringLiteral("RedLable"));
        QWidget *control = field ? static_cast<QWidget *>(red) : static_cast<QWidget *>(brightness);
        QVERIFY(control && control->isVisible());
        road.main->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(road.main.get()));
        QWindow *window = road.main->windowHandle();
        // A real click on the slider's handle (its level written again) or into the field.
        QTRY_VERIFY(faded());
        const QPoint at = control->mapTo(road.main.get(), field ? control->rect().center() : handleRect(brightness).center());
        QTest::mouseMove(window, at);
        QTest::mouseClick(window, Qt::LeftButton, Qt::NoModifier, at);
        QTRY_VERIFY(road.main->mMaskGrayLabel->isHidden());
        // The busy spinner's window may have taken the activation: the window gets it back, with
        // its focus where it was, as when the user goes on with the mouse page.
        road.main->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(road.main.get()));
        QCOMPARE(QApplication::focusWidget(), control);

        // Mode 184 shows the brightness slider and the colour widget as 182 does.
        const int other = light->lightModeIds().indexOf(184);
        clickMode(modes, other);
        QVERIFY(control->isVisible());
        QCOMPARE(road.main->focusWidget(), control);
        road.main->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(road.main.get()));
        QCOMPARE(QApplication::focusWidget(), control);
        const int writes = lightWrites();
        QTest::keyClick(window, Qt::Key_Space);
        QTRY_VERIFY(road.main->mMaskGrayLabel->isHidden());
        QCOMPARE(road.main->pageContainer()->currentIndex(), 1);
        QCOMPARE(road.mousePage()->currentTab(), 2);
        QCOMPARE(modes->currentRow(), other);
        QCOMPARE(lightWrites(), writes);
        QCOMPARE(int(uchar(road.mouse()->mouseConfig().at(50))), int(light->lightModes().value(184).memValue & 0xFF));
        road.mouse()->setMouseConfig(shipped);
        QCOMPARE(road.mouse()->errors().total(), 0);
    }

    // A brightness the mouse does not take (it refuses the read the write starts with, or its reply
    // is damaged) is not left on the slider the user dragged: the slider and its caption go back to
    // the level the mouse has, and the next change starts from it.
    void lightingSliderWriteRefused_data()
    {
        QTest::addColumn<bool>("refuseGet");
        QTest::newRow("read refused") << true;
        QTest::newRow("reply damaged") << false;
    }

    void lightingSliderWriteRefused()
    {
        QFETCH(bool, refuseGet);
        QVERIFY(road.reopen());
        clickLeftButton(2);
        QMouseLightEditPage *light = road.mousePage()->lightPage();
        auto *brightness = light->findChild<QSlider *>(QStringLiteral("SliderLuminance"));
        auto *label = light->findChild<QLabel *>(QStringLiteral("LeightLabel"));
        QVERIFY(brightness->isVisible());
        const auto mouseLevel = [this] { return (uchar(road.mouse()->mouseConfig().at(68)) & 0x0F) + 1; };
        const auto shownLevel = [label] { return label->text().section(QLatin1Char(':'), -1).toInt(); };
        const int level = mouseLevel();
        QCOMPARE(brightness->value() / 100, level);
        const QByteArray config = road.mouse()->mouseConfig();
        road.mouse()->clearRecords();

        // The handle dragged to the other end of the groove.
        const QRect handle = handleRect(brightness);
        const bool down = brightness->value() > brightness->minimum() + 100;
        const QPoint from = brightness->mapTo(road.main.get(), handle.center());
        const QPoint to = brightness->mapTo(road.main.get(),
                                            QPoint(down ? 0 : brightness->width() - 1, handle.center().y()));
        refuseNextWrite(refuseGet);
        QTRY_VERIFY(faded());
        QWindow *window = road.main->windowHandle();
        QTest::mouseMove(window, from);
        QTest::mousePress(window, Qt::LeftButton, Qt::NoModifier, from);
        QTest::mouseMove(window, (from + to) / 2);
        QTest::mouseMove(window, to);
        QVERIFY(brightness->value() / 100 != level);
        QTest::mouseRelease(window, Qt::LeftButton, Qt::NoModifier, to);
        QTRY_VERIFY(road.main->mMaskGrayLabel->isHidden());
        road.mouse()->setBadConfigChecksum(false);
        QCOMPARE(lightWrites(), 0);
        QCOMPARE(road.mouse()->mouseConfig(), config);
        QCOMPARE(brightness->value() / 100, level);
        QCOMPARE(shownLevel(), level);
        QCOMPARE(int(light->lightModes().value(182).luminosity) + 1, level);

        // The next drag, taken by the mouse, writes the level it shows.
        QTest::mouseMove(window, from);
        QTest::mousePress(window, Qt::LeftButton, Qt::NoModifier, from);
        QTest::mouseMove(window, (from + to) / 2);
        QTest::mouseMove(window, to);
        QTest::mouseRelease(window, Qt::LeftButton, Qt::NoModifier, to);
        QTRY_VERIFY(road.main->mMaskGrayLabel->isHidden());
        QCOMPARE(lightWrites(), 1);
        QVERIFY(mouseLevel() != level);
        QCOMPARE(brightness->value() / 100, mouseLevel());
        QCOMPARE(shownLevel(), mouseLevel());
        road.mouse()->setMouseConfig(config);
    }

    // A mode the mouse does not take (it refuses the read the write starts with, or its reply is
    // damaged) is not left selected: the list goes back to the mode the mouse runs, with its own
    // controls and zones, and the next click on the mode is written.
    void lightingModeClickRefused_data()
    {
        QTest::addColumn<bool>("refuseGet");
        QTest::newRow("read refused") << true;
        QTest::newRow("reply damaged") << false;
    }

    void lightingModeClickRefused()
    {
        QFETCH(bool, refuseGet);
        QVERIFY(road.reopen());
        clickLeftButton(2);
        QMouseLightEditPage *light = road.mousePage()->lightPage();
        auto *modes = light->findChild<QListWidget *>(QStringLiteral("listWidget"));
        auto *picture = light->findChild<QEditLightPage *>(QStringLiteral("EditWidget"));
        const int running = light->lightModeIds().indexOf(182);
        QCOMPARE(modes->currentRow(), running);
        const QVector<QColor> zones = zoneColours(picture);
        const int other = light->lightModeIds().indexOf(184);
        QVERIFY(other >= 0 && other != running);
        const QByteArray config = road.mouse()->mouseConfig();
        road.mouse()->clearRecords();
        refuseNextWrite(refuseGet);
        QTRY_VERIFY(faded());
        const QRect r = modes->visualItemRect(modes->item(other));
        QTest::mouseClick(road.main->windowHandle(), Qt::LeftButton, Qt::NoModifier,
                          modes->viewport()->mapTo(road.main.get(), r.center()));
        QTRY_VERIFY(road.main->mMaskGrayLabel->isHidden());
        road.mouse()->setBadConfigChecksum(false);
        QCOMPARE(lightWrites(), 0);
        QCOMPARE(road.mouse()->mouseConfig(), config);
        QCOMPARE(modes->currentRow(), running);
        QCOMPARE(zoneColours(picture), zones);
        QVERIFY(light->findChild<QSlider *>(QStringLiteral("SliderLuminance"))->isVisible());

        clickMode(modes, other);
        QCOMPARE(lightWrites(), 1);
        QCOMPARE(int(uchar(road.mouse()->mouseConfig().at(50))),
                 int(light->lightModes().value(184).memValue & 0xFF));
        road.mouse()->setMouseConfig(config);
    }

    // A description whose current-mode byte lies past the mouse's report gives a mode click no
    // place to put the mode: nothing is sent, and the list goes back to the mode it showed rather
    // than show one the mouse never got.
    void lightingModeClickWithoutAPlace()
    {
        const FileRestorer restorer(productFile(QStringLiteral("LightModelConfig.xml")));
        QByteArray changed = restorer.original();
        changed.replace("<Current Address=\"50\"", "<Current Address=\"600\"");
        QVERIFY(changed != restorer.original());
        QVERIFY(restorer.write(changed));
        QVERIFY(road.reopen());
        clickLeftButton(2);
        QMouseLightEditPage *light = road.mousePage()->lightPage();
        auto *modes = light->findChild<QListWidget *>(QStringLiteral("listWidget"));
        QCOMPARE(light->currentModeAddress(), qint16(600));
        const int shown = modes->currentRow();
        const int other = light->lightModeIds().indexOf(181);
        QVERIFY(other >= 0 && other != shown);
        const QByteArray config = road.mouse()->mouseConfig();
        road.mouse()->clearRecords();
        QTRY_VERIFY(faded());
        const QRect r = modes->visualItemRect(modes->item(other));
        QVERIFY(modes->viewport()->rect().contains(r.center()));
        QTest::mouseClick(road.main->windowHandle(), Qt::LeftButton, Qt::NoModifier,
                          modes->viewport()->mapTo(road.main.get(), r.center()));
        QTRY_VERIFY(road.main->mMaskGrayLabel->isHidden());
        QCOMPARE(lightWrites(), 0);
        QCOMPARE(road.mouse()->mouseConfig(), config);
        QCOMPARE(modes->currentRow(), shown);
        QCOMPARE(road.mouse()->errors().total(), 0);
    }

    // A direction the mouse does not take is not left checked: the button of the direction the
    // mouse has is checked again, and the next click is written.
    void lightingDirectionRefused()
    {
        const QByteArray shipped = road.mouse()->mouseConfig();
        QByteArray config = shipped;
        config[53] = char(0x17); // direction 1 in the high digit, the low digit kept on writes
        road.mouse()->setMouseConfig(config);
        QVERIFY(road.reopen());
        clickLeftButton(2);
        QMouseLightEditPage *light = road.mousePage()->lightPage();
        auto *modes = light->findChild<QListWidget *>(QStringLiteral("listWidget"));
        clickMode(modes, light->lightModeIds().indexOf(180));
        config = road.mouse()->mouseConfig();
        auto *first = light->findChild<QAbstractButton *>(QStringLiteral("DirectionButton_1"));
        auto *second = light->findChild<QAbstractButton *>(QStringLiteral("DirectionButton_2"));
        QVERIFY(first->isVisible() && second->isVisible());
        QVERIFY(first->isChecked());
        const int writes = lightWrites();
        // A radio button takes a click on its indicator or caption, at its left.
        const auto pick = [this](QAbstractButton *button) {
            QTRY_VERIFY(faded());
            QTest::mouseClick(road.main->windowHandle(), Qt::LeftButton, Qt::NoModifier,
                              button->mapTo(road.main.get(), QPoint(12, button->height() / 2)));
        };

        road.mouse()->failGetFeature(1);
        pick(second);
        QTRY_VERIFY(road.main->mMaskGrayLabel->isHidden());
        QCOMPARE(lightWrites(), writes);
        QCOMPARE(road.mouse()->mouseConfig(), config);
        QVERIFY(first->isChecked());
        QVERIFY(!second->isChecked());

        pick(second);
        QTRY_VERIFY(road.main->mMaskGrayLabel->isHidden());
        QCOMPARE(lightWrites(), writes + 1);
        QCOMPARE(int(uchar(road.mouse()->mouseConfig().at(53))), 0x27);
        QVERIFY(second->isChecked());
        // Refused again: the direction now on the mouse stays checked.
        road.mouse()->failGetFeature(1);
        pick(first);
        QTRY_VERIFY(road.main->mMaskGrayLabel->isHidden());
        QCOMPARE(int(uchar(road.mouse()->mouseConfig().at(53))), 0x27);
        QVERIFY(second->isChecked());
        road.mouse()->setMouseConfig(shipped);
        QCOMPARE(road.mouse()->errors().total(), 0);
    }

    // The mouse now holds a direction neither button stands for (changed away from the hub): opened
    // again, the page checks no direction rather than the one the last reading left checked, and a
    // brightness change leaves the mouse's direction as it is. (The stale button was written over it.)
    void lightingDirectionNoButtonStandsFor()
    {
        const QByteArray shipped = road.mouse()->mouseConfig();
        auto [first, second] = openOnMode180(shipped, char(0x27)); // direction 2
        QVERIFY(first && second);
        QVERIFY(second->isChecked());

        const auto again = openOnMode180(shipped, char(0x07)); // direction 0: no button's
        QCOMPARE(again.first, first);
        QCOMPARE(again.second, second);
        QMouseLightEditPage *light = road.mousePage()->lightPage();
        QVERIFY(!first->isChecked());
        QVERIFY(!second->isChecked());

        auto *brightness = light->findChild<QSlider *>(QStringLiteral("SliderLuminance"));
        QVERIFY(brightness->isVisible());
        QTRY_VERIFY(faded());
        QWindow *window = road.main->windowHandle();
        const QRect handle = handleRect(brightness);
        const bool up = brightness->value() < brightness->maximum() - 100;
        const QPoint groove(up ? brightness->width() * 3 / 4 : brightness->width() / 4, brightness->height() / 2);
        QVERIFY(!handle.contains(groove));
        const QPoint at = brightness->mapTo(road.main.get(), groove);
        const int writes = lightWrites();
        QTest::mouseMove(window, at);
        QTest::mousePress(window, Qt::LeftButton, Qt::NoModifier, at);
        QTest::mouseRelease(window, Qt::LeftButton, Qt::NoModifier, at, 400);
        QTRY_VERIFY(road.main->mMaskGrayLabel->isHidden());
        QCOMPARE(lightWrites(), writes + 1);
        QCOMPARE(int(uchar(road.mouse()->mouseConfig().at(52)) & 0x0F), brightness->value() / 100 - 1);
        QCOMPARE(int(uchar(road.mouse()->mouseConfig().at(53))), 0x07);

        // A direction the mouse refuses leaves none checked (the mouse's own has no button), and
        // the next brightness write leaves the mouse's direction as it is. (The refused button
        // stayed checked and that write put its direction on the mouse.)
        road.mouse()->failGetFeature(1);
        QTRY_VERIFY(faded());
        QTest::mouseClick(window, Qt::LeftButton, Qt::NoModifier,
                          second->mapTo(road.main.get(), QPoint(12, second->height() / 2)));
        QTRY_VERIFY(road.main->mMaskGrayLabel->isHidden());
        QCOMPARE(lightWrites(), writes + 1);
        QVERIFY(!first->isChecked());
        QVERIFY(!second->isChecked());
        const QPoint back = brightness->mapTo(road.main.get(), QPoint(up ? brightness->width() / 4 : brightness->width() * 3 / 4,
                                                                      brightness->height() / 2));
        QTest::mouseMove(window, back);
        QTest::mousePress(window, Qt::LeftButton, Qt::NoModifier, back);
        QTest::mouseRelease(window, Qt::LeftButton, Qt::NoModifier, back, 400);
        QTRY_VERIFY(road.main->mMaskGrayLabel->isHidden());
        QCOMPARE(lightWrites(), writes + 2);
        QCOMPARE(int(uchar(road.mouse()->mouseConfig().at(52)) & 0x0F), brightness->value() / 100 - 1);
        QCOMPARE(int(uchar(road.mouse()->mouseConfig().at(53))), 0x07);
        road.mouse()->setMouseConfig(shipped);
        QCOMPARE(road.mouse()->errors().total(), 0);
    }

    // A direction caption takes a click on its last letters, which light up under the pointer as
    // the rest does, and the mouse gets that direction. (The radio button's own click area ended
    // before the drawn caption did: such a click did nothing.)
    void lightingDirectionCaptionTakesTheClick()
    {
        const QByteArray shipped = road.mouse()->mouseConfig();
        auto [first, second] = openOnMode180(shipped, char(0x17)); // direction 1
        QVERIFY(first && second);
        QVERIFY(first->isChecked());
        road.mouse()->clearRecords();
        QWindow *window = road.main->windowHandle();
        int writes = 0;
        for (auto [button, digit] : {std::pair<QAbstractButton *, int>{second, 2}, {first, 1}}) {
            // Where the caption's last letter is drawn: the text starts 5 px right of the disc.
            const qreal r = (button->height() - 1) / 2.0;
            const int textEnd = int(int(r / 2) + 15 + r + 5) + button->fontMetrics().horizontalAdvance(button->text());
            const QPoint at = button->mapTo(road.main.get(), QPoint(textEnd - 3, button->height() / 2));
            QTRY_VERIFY(faded());
            QTest::mouseMove(window, at);
            QTest::mouseClick(window, Qt::LeftButton, Qt::NoModifier, at);
            QTRY_VERIFY(road.main->mMaskGrayLabel->isHidden());
            QVERIFY(button->isChecked());
            QCOMPARE(lightWrites(), ++writes);
            QCOMPARE(int(uchar(road.mouse()->mouseConfig().at(53))), digit * 16 + 7);
        }
        // Past the caption's end the button takes nothing.
        const QPoint past = second->mapTo(road.main.get(), QPoint(second->width() - 5, second->height() / 2));
        QTest::mouseClick(window, Qt::LeftButton, Qt::NoModifier, past);
        QTRY_VERIFY(road.main->mMaskGrayLabel->isHidden());
        QVERIFY(first->isChecked());
        QCOMPARE(lightWrites(), writes);
        road.mouse()->setMouseConfig(shipped);
        QCOMPARE(road.mouse()->errors().total(), 0);
    }

    // A press on a mode that does not end as a click on it (the pointer slides to another mode or
    // out of the list before the release, or the right button) chooses nothing: the list goes back
    // to the mode the mouse runs, with its controls, and nothing is sent. (The list stayed on the
    // pressed or last passed mode, which the mouse never got, and the next slider write sent it.)
    void lightingModePressNotClicked_data()
    {
        QTest::addColumn<int>("way"); // 0 released outside the list, 1 on another mode, 2 right button
        QTest::newRow("released outside the list") << 0;
        QTest::newRow("released on another mode") << 1;
        QTest::newRow("right button") << 2;
        // The button comes up over another program's window: the hub never hears of it. (The list
        // came back on the pressed mode, and the next slider write made it the mouse's mode.)
        QTest::newRow("window minimised before the release") << 3;
    }

    void lightingModePressNotClicked()
    {
        QFETCH(int, way);
        QVERIFY(road.reopen());
        clickLeftButton(2);
        QMouseLightEditPage *light = road.mousePage()->lightPage();
        auto *modes = light->findChild<QListWidget *>(QStringLiteral("listWidget"));
        auto *brightness = light->findChild<QSlider *>(QStringLiteral("SliderLuminance"));
        auto *colour = light->findChild<QEditColourDialog *>(QStringLiteral("ColourWidget"));
        const int running = light->lightModeIds().indexOf(182);
        QCOMPARE(modes->currentRow(), running);
        // Two other modes whose rows are in sight: 180 (sliders and direction, no colour), 181.
        const int pressed = light->lightModeIds().indexOf(180);
        const int passed = light->lightModeIds().indexOf(181);
        const QRect pressedRect = modes->visualItemRect(modes->item(pressed));
        const QRect passedRect = modes->visualItemRect(modes->item(passed));
        QVERIFY(modes->viewport()->rect().contains(pressedRect.center()));
        QVERIFY(modes->viewport()->rect().contains(passedRect.center()));
        const QByteArray config = road.mouse()->mouseConfig();
        road.mouse()->clearRecords();
        QTRY_VERIFY(faded());
        QWindow *window = road.main->windowHandle();
        const QPoint from = modes->viewport()->mapTo(road.main.get(), pressedRect.center());
        QPoint to = from;
        if (way == 0)
            to = light->mapTo(road.main.get(), QPoint(700, 400)); // over the picture
        else if (way == 1)
            to = modes->viewport()->mapTo(road.main.get(), passedRect.center());
        const Qt::MouseButton button = way == 2 ? Qt::RightButton : Qt::LeftButton;
        QTest::mouseMove(window, from);
        QTest::mousePress(window, button, Qt::NoModifier, from);
        if (way == 3) {
            QCOMPARE(modes->currentRow(), pressed); // the list selects on the press
            road.main->setWindowState(Qt::WindowMinimized);
            QTRY_VERIFY(road.main->isMinimized());
            QCoreApplication::processEvents();
            QWindow elsewhere;
            elsewhere.setGeometry(0, 0, 50, 50);
            elsewhere.show();
            QTest::mouseRelease(&elsewhere, Qt::LeftButton, Qt::NoModifier, QPoint(25, 25));
            road.main->setWindowState(Qt::WindowNoState);
            road.main->show();
            QVERIFY(QTest::qWaitForWindowExposed(road.main.get()));
        } else {
            QTest::mouseMove(window, (from + to) / 2);
            QTest::mouseMove(window, to);
            QTest::mouseRelease(window, button, Qt::NoModifier, to);
        }
        QTRY_COMPARE(modes->currentRow(), running);
        QTest::qWait(50);
        QCOMPARE(modes->currentRow(), running);
        QVERIFY(modes->item(running)->isSelected());
        QVERIFY(brightness->isVisible() && colour->isVisible());
        QCOMPARE(lightWrites(), 0);
        QCOMPARE(road.mouse()->mouseConfig(), config);

        // A brightness change goes to the mode the mouse runs.
        if (way == 3) {
            QTRY_VERIFY(faded());
            const QRect handle = handleRect(brightness);
            const QPoint grab = brightness->mapTo(road.main.get(), handle.center());
            const QPoint low = brightness->mapTo(road.main.get(), QPoint(0, handle.center().y()));
            QTest::mouseMove(window, grab);
            QTest::mousePress(window, Qt::LeftButton, Qt::NoModifier, grab);
            QTest::mouseMove(window, (grab + low) / 2);
            QTest::mouseMove(window, low);
            QTest::mouseRelease(window, Qt::LeftButton, Qt::NoModifier, low);
            QTRY_VERIFY(road.main->mMaskGrayLabel->isHidden());
            QCOMPARE(lightWrites(), 1);
            const QByteArray after = road.mouse()->mouseConfig();
            QCOMPARE(int(uchar(after.at(50))), 3); // 182 still runs
            QCOMPARE(int(uchar(after.at(68)) & 0x0F), 0); // at brightness 1
            QCOMPARE(after.at(52), config.at(52));
            QCOMPARE(modes->currentRow(), running);
            road.mouse()->setMouseConfig(config);
            road.mouse()->clearRecords();
        }

        // A click on the mode still chooses it.
        clickMode(modes, pressed);
        QCOMPARE(lightWrites(), 1);
        QCOMPARE(int(uchar(road.mouse()->mouseConfig().at(50))), 1);
        road.mouse()->setMouseConfig(config);
        QCOMPARE(road.mouse()->errors().total(), 0);
    }

    // A mouse that runs a mode the list does not name (its current-mode byte holds no mode's value)
    // opens on the first mode: its sliders show the levels the mouse holds for that mode, not those
    // of the mode shown before, so a speed dragged and released sends the brightness the page shows.
    // (The brightness slider kept the level of the mode shown last, and the write sent another.)
    void lightingSlidersWhenNoListedModeRuns()
    {
        // A description whose first mode has both sliders (the sample's first mode has none).
        const FileRestorer restorer(productFile(QStringLiteral("LightModelConfig.xml")));
        QByteArray changed = restorer.original();
        changed.replace("<LightNames datas=\"180|181|182|184|98\"", "<LightNames datas=\"180|181|182|184\"");
        QVERIFY(changed != restorer.original());
        QVERIFY(restorer.write(changed));
        const QByteArray shipped = road.mouse()->mouseConfig();
        QByteArray config = shipped;
        config[50] = char(0x03); // the running mode: 182 at brightness 5
        config[68] = char(0x44);
        road.mouse()->setMouseConfig(config);
        QVERIFY(road.reopen());
        clickLeftButton(2);
        QMouseLightEditPage *light = road.mousePage()->lightPage();
        auto *modes = light->findChild<QListWidget *>(QStringLiteral("listWidget"));
        auto *brightness = light->findChild<QSlider *>(QStringLiteral("SliderLuminance"));
        auto *speed = light->findChild<QSlider *>(QStringLiteral("SliderSpeed"));
        auto *brightnessLabel = light->findChild<QLabel *>(QStringLiteral("LeightLabel"));
        auto *speedLabel = light->findChild<QLabel *>(QStringLiteral("SleepLabel"));
        const auto shown = [](const QLabel *label) { return label->text().section(QLatin1Char(':'), -1).toInt(); };
        // The running mode's brightness differs from the one the first mode holds.
        QCOMPARE(modes->currentRow(), light->lightModeIds().indexOf(182));
        QCOMPARE(shown(brightnessLabel), 5);
        QCOMPARE(light->lightModeIds().first(), 180);

        config[50] = char(0x09); // no mode of the list has the value 9
        config[52] = char(0x12); // the first mode: speed 2, brightness 3 (counted from 1)
        road.mouse()->setMouseConfig(config);
        QVERIFY(road.reopen());
        clickLeftButton(2);
        QCOMPARE(modes->currentRow(), 0);
        QVERIFY(brightness->isVisible() && speed->isVisible());
        QCOMPARE(shown(brightnessLabel), 3);
        QCOMPARE(brightness->value() / 100, 3);
        QCOMPARE(shown(speedLabel), 2);
        QCOMPARE(speed->value() / 100, 2);

        // The speed dragged to the top end and released below the slider.
        road.mouse()->clearRecords();
        QTRY_VERIFY(faded());
        QWindow *window = road.main->windowHandle();
        const QRect handle = handleRect(speed);
        const QPoint from = speed->mapTo(road.main.get(), handle.center());
        const QPoint to = speed->mapTo(road.main.get(), QPoint(speed->width() + 20, speed->height() + 30));
        QTest::mouseMove(window, from);
        QTest::mousePress(window, Qt::LeftButton, Qt::NoModifier, from);
        QTest::mouseMove(window, (from + to) / 2);
        QTest::mouseMove(window, to);
        QTest::mouseRelease(window, Qt::LeftButton, Qt::NoModifier, to);
        QTRY_VERIFY(road.main->mMaskGrayLabel->isHidden());
        QCOMPARE(lightWrites(), 1);
        const QByteArray after = road.mouse()->mouseConfig();
        QCOMPARE(int(uchar(after.at(52))), 0x42);
        QCOMPARE(int(uchar(after.at(50))), 1); // the mode the list shows is the one written
        QCOMPARE(shown(speedLabel), 5);
        QCOMPARE(shown(brightnessLabel), (uchar(after.at(52)) & 0x0F) + 1);
        road.mouse()->setMouseConfig(shipped);
        QCOMPARE(road.mouse()->errors().total(), 0);
    }

    // A text typed into a level's edit that Enter did not take (emptied, letters, zero, a value off
    // the scale, a value never entered) is not left in the edit when the user leaves it with Tab or
    // Esc or opens another page and comes back: the edit shows the level the mouse has again, and
    // nothing is written. (The emptied edit stayed empty: the level showed no value at all.)
    void untakenTextGoesBack_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("leave"); // 0 Tab, 1 Esc, 2 the button page and back
        QTest::newRow("emptied, Tab") << QString() << 0;
        QTest::newRow("emptied, Enter, Esc") << QStringLiteral("\r") << 1;
        QTest::newRow("zero, Enter, Tab") << QStringLiteral("0\r") << 0;
        QTest::newRow("letters, Tab") << QStringLiteral("abc") << 0;
        QTest::newRow("below the scale, Enter, Esc") << QStringLiteral("50\r") << 1;
        QTest::newRow("not on a step, Tab") << QStringLiteral("1234") << 0;
        QTest::newRow("not entered, other page") << QStringLiteral("5000") << 2;
    }

    void untakenTextGoesBack()
    {
        QFETCH(QString, typed);
        QFETCH(int, leave);
        QVERIFY(road.reopen());
        clickLeftButton(1);
        EditDpiLine *line = road.dpiPage()->lineEditor();
        QTRY_VERIFY(!line->editsLocked());
        QLineEdit *edit = line->activePoints().at(0)->edit();
        const QString value = edit->text();
        QCOMPARE(value, QStringLiteral("800"));
        const QByteArray config = road.mouse()->mouseConfig();
        road.mouse()->clearRecords();
        road.main->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(road.main.get()));
        QWindow *window = road.main->windowHandle();
        click(edit);
        QTRY_VERIFY(edit->hasFocus());
        QTest::keyClick(window, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(window, Qt::Key_Backspace);
        for (const QChar c : typed) {
            if (c == QLatin1Char('\r'))
                QTest::keyClick(window, Qt::Key_Return);
            else
                QTest::keyClick(window, c.toLatin1());
        }
        QVERIFY(edit->hasFocus());
        QVERIFY(edit->text() != value);
        if (leave == 0) {
            QTest::keyClick(window, Qt::Key_Tab);
        } else if (leave == 1) {
            QTest::keyClick(window, Qt::Key_Escape);
        } else {
            clickLeftButton(0);
            clickLeftButton(1);
            QTRY_VERIFY(!line->editsLocked());
        }
        QTRY_VERIFY(!edit->hasFocus());
        QTRY_COMPARE(edit->text(), value);
        QTest::qWait(50);
        QTRY_VERIFY(road.main->mMaskGrayLabel->isHidden());
        QCOMPARE(edit->text(), value);
        QCOMPARE(lightWrites(), 0);
        QCOMPARE(road.mouse()->mouseConfig(), config);
        // The edit still takes a value typed and entered (the left buttons' hints may have taken the
        // activation meanwhile).
        road.main->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(road.main.get()));
        click(edit);
        QTRY_VERIFY(edit->hasFocus());
        QTest::keyClick(window, Qt::Key_A, Qt::ControlModifier);
        for (const QChar c : QStringLiteral("900"))
            QTest::keyClick(window, c.toLatin1());
        QTest::keyClick(window, Qt::Key_Return);
        QTRY_COMPARE(lightWrites(), 1);
        QTRY_VERIFY(road.main->mMaskGrayLabel->isHidden());
        QCOMPARE(edit->text(), QStringLiteral("900"));
        road.mouse()->setMouseConfig(config);
        QCOMPARE(road.mouse()->errors().total(), 0);
    }

    // The mouse leaves while the colour's write waits: the page is cleared meanwhile, nothing of
    // it is used after the wait, and the window is usable.
    void mouseLeavesDuringTheColourWrite()
    {
        QVERIFY(road.reopen());
        clickLeftButton(2);
        QMouseLightEditPage *light = road.mousePage()->lightPage();
        auto *colour = light->findChild<QEditColourDialog *>(QStringLiteral("ColourWidget"));
        // A wait long enough that a slow (sanitizer) build also handles the removal inside it.
        Clock::setScale(0.2);
        QTimer::singleShot(0, road.main.get(), [this] { road.sim->unplug(road.mouseId); });
        click(colour->findChild<QWidget *>(QStringLiteral("BiyColor_7")));
        Clock::setScale(0.01);
        QTRY_COMPARE(road.main->pageContainer()->currentIndex(), 0);
        QTRY_VERIFY(road.main->mMaskGrayLabel->isHidden());
        QVERIFY(light->lightModeIds().isEmpty());
        QVERIFY(light->findChild<QEditLightPage *>(QStringLiteral("EditWidget"))->lightZones().isEmpty());
        road.mouseId = road.sim->plug(SimDeviceSetup::mouse(prm1()));
        QTRY_VERIFY(road.main->mHID_API->deviceCards().value(road.mouseId));
        QVERIFY(road.openCard());
    }

    // The mouse leaves while a brightness or direction is written: the page is cleared meanwhile,
    // the write's check of what it left behind finds nothing to put back, and the window is usable.
    void mouseLeavesDuringTheLevelWrite_data()
    {
        QTest::addColumn<bool>("direction");
        QTest::newRow("brightness") << false;
        QTest::newRow("direction") << true;
    }

    void mouseLeavesDuringTheLevelWrite()
    {
        QFETCH(bool, direction);
        QVERIFY(road.reopen());
        clickLeftButton(2);
        QMouseLightEditPage *light = road.mousePage()->lightPage();
        auto *modes = light->findChild<QListWidget *>(QStringLiteral("listWidget"));
        QWindow *window = road.main->windowHandle();
        QPoint from, to;
        if (direction) {
            clickMode(modes, light->lightModeIds().indexOf(180));
            auto *second = light->findChild<QAbstractButton *>(QStringLiteral("DirectionButton_2"));
            from = to = second->mapTo(road.main.get(), QPoint(12, second->height() / 2));
        } else {
            auto *brightness = light->findChild<QSlider *>(QStringLiteral("SliderLuminance"));
            const QRect handle = handleRect(brightness);
            from = brightness->mapTo(road.main.get(), handle.center());
            to = brightness->mapTo(road.main.get(), QPoint(0, handle.center().y()));
        }
        QTRY_VERIFY(faded());
        QTest::mouseMove(window, from);
        QTest::mousePress(window, Qt::LeftButton, Qt::NoModifier, from);
        QTest::mouseMove(window, to);
        // A wait long enough that a slow (sanitizer) build also handles the removal inside it.
        Clock::setScale(0.2);
        QTimer::singleShot(0, road.main.get(), [this] { road.sim->unplug(road.mouseId); });
        QTest::mouseRelease(window, Qt::LeftButton, Qt::NoModifier, to);
        Clock::setScale(0.01);
        QTRY_COMPARE(road.main->pageContainer()->currentIndex(), 0);
        QTRY_VERIFY(road.main->mMaskGrayLabel->isHidden());
        QVERIFY(light->lightModeIds().isEmpty());
        QCOMPARE(modes->count(), 0);
        road.mouseId = road.sim->plug(SimDeviceSetup::mouse(prm1()));
        QTRY_VERIFY(road.main->mHID_API->deviceCards().value(road.mouseId));
        QVERIFY(road.openCard());
    }
};

VORTAN_TEST_MAIN(TestMouseWindow)
#include "tst_mousewindow.moc"
