// The mouse page as a user meets it: the main window as the hub shows it, at its own size, with the
// shipped mouse PRM1 on the simulator, driven by real clicks. Every control of each of the three
// pages, on every layer of the button page, lies wholly inside the window and is not cut off by a
// parent, and every label's text fits its label.
#include "MousePageFixture.h"

#include "frame/QCaroonMaskLabel.h"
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
};

VORTAN_TEST_MAIN(TestMouseWindow)
#include "tst_mousewindow.moc"
