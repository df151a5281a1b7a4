// The layer tabs: what BuildButtons makes, what a click reports, how the tabs paint, and emptying
// the bar (also from a tab's own click).

#include "pages/QDiyQRadioButton.h"
#include "pages/QLayerNavigationBar.h"

#include <QApplication>
#include <QButtonGroup>
#include <QHBoxLayout>
#include <QImage>
#include <QSignalSpy>
#include <QtTest>

// Checks the layer tab bar from outside, through its signals, children, button group and layout.
// BuildButtons makes one QDiyQRadioButton per caption, named "LayerRadioButton_" plus the caption,
// with group ids from 0 in caption order and the same order in the horizontal layout. A click on a
// tab emits both ButtonChange signals, the one with the caption first. Each tab is rendered into a
// transparent image to check its bottom bar colour for plain, hovered and checked states and a
// caption pixel above it. UnBuilbButtons empties the group, layout and children, even when called
// from a tab's own click, while the removed tabs are deleted only once deferred deletes are
// flushed.
class tst_LayerBar : public QObject
{
    Q_OBJECT

private slots:
    void buildsOneTabPerCaption();
    void minimumWidthOverridesCaptionWidth();
    void clickReportsIdAndCaption();
    void paintsBarAndCaption_data();
    void paintsBarAndCaption();
    void emptyingTheBar();
    void emptyingFromATabsOwnClick();
    void atMost255Tabs();
};

void tst_LayerBar::buildsOneTabPerCaption()
{
    QLayerNavigationBar bar;
    QCOMPARE(bar.objectName(), QStringLiteral("QLayerNavigationBar"));
    bar.BuildButtons({QStringLiteral("Layer1"), QStringLiteral("Layer2")}, 0);
    const QList<QDiyQRadioButton *> tabs = bar.findChildren<QDiyQRadioButton *>();
    QCOMPARE(tabs.size(), 2);
    auto *first = bar.findChild<QDiyQRadioButton *>(QStringLiteral("LayerRadioButton_Layer1"));
    auto *second = bar.findChild<QDiyQRadioButton *>(QStringLiteral("LayerRadioButton_Layer2"));
    QVERIFY(first && second);
    // With a minimum width of 0 each tab is still at least 108 pixels wide, however short its
    // caption.
    QVERIFY(first->minimumWidth() >= 108);
    QVERIFY(second->minimumWidth() >= 108);
    QCOMPARE(bar.mbuttonGroup->id(first), 0);
    QCOMPARE(bar.mbuttonGroup->id(second), 1);
    // Building checks no tab; only a click checks one, as the end of clickReportsIdAndCaption
    // shows.
    QVERIFY(!first->isChecked() && !second->isChecked());
    QCOMPARE(bar.horizontalLayout->indexOf(first), 0);
    QCOMPARE(bar.horizontalLayout->indexOf(second), 1);
}

void tst_LayerBar::minimumWidthOverridesCaptionWidth()
{
    QLayerNavigationBar bar;
    // A nonzero minimum width is set exactly on every tab, so 80 holds even for a caption that
    // would need more room.
    bar.BuildButtons({QStringLiteral("A"), QStringLiteral("A much longer caption")}, 80);
    for (QDiyQRadioButton *tab : bar.findChildren<QDiyQRadioButton *>())
        QCOMPARE(tab->minimumWidth(), 80);
}

void tst_LayerBar::clickReportsIdAndCaption()
{
    QLayerNavigationBar bar;
    bar.BuildButtons({QStringLiteral("Layer1"), QStringLiteral("Layer2")}, 0);
    // The bar is shown so that QTest::mouseClick acts on a visible tab.
    bar.show();
    QSignalSpy withText(&bar, QOverload<int, QString>::of(&QLayerNavigationBar::ButtonChange));
    QSignalSpy idOnly(&bar, QOverload<int>::of(&QLayerNavigationBar::ButtonChange));
    // The two signals go out in that order.
    QStringList order;
    connect(&bar, QOverload<int, QString>::of(&QLayerNavigationBar::ButtonChange), this,
            [&](int, QString) { order << QStringLiteral("text"); });
    connect(&bar, QOverload<int>::of(&QLayerNavigationBar::ButtonChange), this,
            [&](int) { order << QStringLiteral("id"); });
    auto *second = bar.findChild<QDiyQRadioButton *>(QStringLiteral("LayerRadioButton_Layer2"));
    QTest::mouseClick(second, Qt::LeftButton);
    QCOMPARE(withText.size(), 1);
    // Ids come from the button group, so Layer2, the second caption, reports 1 along with its
    // caption.
    QCOMPARE(withText.at(0).at(0).toInt(), 1);
    QCOMPARE(withText.at(0).at(1).toString(), QStringLiteral("Layer2"));
    QCOMPARE(idOnly.size(), 1);
    QCOMPARE(idOnly.at(0).at(0).toInt(), 1);
    QCOMPARE(order, QStringList({QStringLiteral("text"), QStringLiteral("id")}));
    QVERIFY(second->isChecked());
}

void tst_LayerBar::paintsBarAndCaption_data()
{
    QTest::addColumn<bool>("checked");
    QTest::addColumn<bool>("hovered");
    QTest::addColumn<QColor>("bar");
    QTest::newRow("plain") << false << false << QColor(0, 180, 0);
    QTest::newRow("hovered") << false << true << QColor(0, 230, 0);
    QTest::newRow("checked") << true << false << QColor(230, 0, 0);
    // Checked wins over hover: the bar stays at (230, 0, 0) whether or not the pointer is over the
    // tab.
    QTest::newRow("checked and hovered") << true << true << QColor(230, 0, 0);
}

void tst_LayerBar::paintsBarAndCaption()
{
    QFETCH(bool, checked);
    QFETCH(bool, hovered);
    QFETCH(QColor, bar);
    QDiyQRadioButton tab;
    tab.setText(QStringLiteral("X"));
    tab.setChecked(checked);
    tab.resize(100, 50);
    if (hovered) {
        // Sending Enter straight to the tab sets its hover state without a real pointer, and
        // isHovered confirms it.
        QEvent enter(QEvent::Enter);
        QApplication::sendEvent(&tab, &enter);
        QVERIFY(tab.isHovered());
    }
    QImage image(100, 50, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    // With no render flags only the tab's own painting lands in the image, so a pixel still at
    // alpha 0 was never painted.
    tab.render(&image, QPoint(), QRegion(), QWidget::RenderFlags()); // no window background
    // The bar fills rows 40 to 49 over the whole width; nothing is drawn above it at the edges.
    QCOMPARE(QColor(image.pixel(0, 40)), bar);
    QCOMPARE(QColor(image.pixel(99, 49)), bar);
    // Row 39 at the left edge stays transparent, so the bar starts exactly at row 40.
    QCOMPARE(qAlpha(image.pixel(0, 39)), 0);
    // The caption sits in the top 40 rows.
    const QColor captionPen = checked ? QColor(255, 255, 255) : QColor(180, 180, 180);
    bool captionFound = false;
    for (int y = 0; y < 40 && !captionFound; ++y) {
        for (int x = 0; x < 100 && !captionFound; ++x) {
            const QRgb px = image.pixel(x, y);
            // Only fully opaque pixels in the exact pen colour count; antialiased caption edges
            // are blended and would not match.
            if (qAlpha(px) == 255 && QColor(px) == captionPen)
                captionFound = true;
        }
    }
    QVERIFY(captionFound);
    if (hovered) {
        QEvent leave(QEvent::Leave);
        QApplication::sendEvent(&tab, &leave);
        QVERIFY(!tab.isHovered());
    }
}

void tst_LayerBar::emptyingTheBar()
{
    QLayerNavigationBar bar;
    // Emptying a bar that has no tabs must do nothing and must not fail.
    bar.UnBuilbButtons(); // nothing to do
    bar.BuildButtons({QStringLiteral("Layer1"), QStringLiteral("Layer2")}, 0);
    bar.show();
    // The QPointer turns null only once the old tab is really deleted, which tells removal and
    // deletion apart.
    QPointer<QDiyQRadioButton> old = bar.findChild<QDiyQRadioButton *>(QStringLiteral("LayerRadioButton_Layer2"));
    bar.UnBuilbButtons();
    QVERIFY(bar.findChildren<QDiyQRadioButton *>().isEmpty());
    QVERIFY(bar.mbuttonGroup->buttons().isEmpty());
    QCOMPARE(bar.horizontalLayout->count(), 0);
    QSignalSpy spy(&bar, QOverload<int>::of(&QLayerNavigationBar::ButtonChange));
    if (old)
        old->click();
    QCOMPARE(spy.size(), 0);
    // Flushing DeferredDelete events runs the pending deletions; the tab is gone only after this.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(old.isNull());
    // A bar emptied and filled again numbers its tabs from 0.
    bar.BuildButtons({QStringLiteral("Fn")}, 0);
    QCOMPARE(bar.mbuttonGroup->id(bar.findChild<QDiyQRadioButton *>(QStringLiteral("LayerRadioButton_Fn"))), 0);
}

void tst_LayerBar::emptyingFromATabsOwnClick()
{
    QLayerNavigationBar bar;
    bar.BuildButtons({QStringLiteral("Layer1"), QStringLiteral("Layer2")}, 0);
    bar.show();
    // The bar empties itself inside the signal the clicked tab causes, while that click is still
    // running; the tab leaves the bar at once and is deleted only when deferred deletes are
    // flushed below.
    connect(&bar, QOverload<int>::of(&QLayerNavigationBar::ButtonChange), &bar, &QLayerNavigationBar::UnBuilbButtons);
    QTest::mouseClick(bar.findChild<QDiyQRadioButton *>(QStringLiteral("LayerRadioButton_Layer1")), Qt::LeftButton);
    QVERIFY(bar.findChildren<QDiyQRadioButton *>().isEmpty());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

void tst_LayerBar::atMost255Tabs()
{
    QLayerNavigationBar bar;
    QStringList captions;
    for (int i = 0; i < 300; ++i)
        captions << QString::number(i);
    // 300 captions are cut to MaxButtons tabs; the captions past that count get no tab.
    bar.BuildButtons(captions, 10);
    QCOMPARE(bar.findChildren<QDiyQRadioButton *>().size(), QLayerNavigationBar::MaxButtons);
}

QTEST_MAIN(tst_LayerBar)
#include "tst_layerbar.moc"
