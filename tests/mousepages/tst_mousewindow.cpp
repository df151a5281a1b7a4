// The mouse page as a user meets it: the main window as the hub shows it, at its own size, with the
// shipped mouse PRM1 on the simulator, driven by real clicks. Every control of each of the three
// pages, on every layer of the button page, lies wholly inside the window and is not cut off by a
// parent, and every label's text fits its label.
#include "MousePageFixture.h"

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

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QButtonGroup>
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
};

VORTAN_TEST_MAIN(TestMouseWindow)
#include "tst_mousewindow.moc"
