// The small widgets of the lighting pages: the slider that reports quick clicks, the round
// multicolour toggle, the clickable ramp, the colour dialog with its screen picks, and the mouse
// picture with its zones.
#include "TestSupport.h"

#include "lighting/QEditColourDialog.h"
#include "lighting/QEditLightPage.h"
#include "lighting/QGradientRampEditWidget.h"
#include "lighting/QMultiSelectButton.h"
#include "lighting/QSliderAlter.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QStyleOptionSlider>
#include <QWheelEvent>
#include <QWindow>

namespace {

class ExposedSlider : public QSliderAlter
{
public:
    using QSliderAlter::QSliderAlter;
    QRect handleRect()
    {
        QStyleOptionSlider opt;
        initStyleOption(&opt);
        return style()->subControlRect(QStyle::CC_Slider, &opt, QStyle::SC_SliderHandle, this);
    }
};

// A window of one colour, to pick from.
QWidget *colourWindow(const QColor &colour, const QPoint &at)
{
    auto *w = new QWidget;
    w->setAttribute(Qt::WA_DeleteOnClose);
    w->setStyleSheet(QStringLiteral("background-color: %1;").arg(colour.name()));
    w->setAutoFillBackground(true);
    w->setGeometry(QRect(at, QSize(60, 60)));
    w->show();
    return w;
}

bool near(const QColor &a, const QColor &b, int tolerance = 3)
{
    return qAbs(a.red() - b.red()) <= tolerance && qAbs(a.green() - b.green()) <= tolerance
           && qAbs(a.blue() - b.blue()) <= tolerance;
}

} // namespace

class TestLightWidgets : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        static TestSupport::TestInstall install({QStringLiteral("LingualDir")});
        QVERIFY(install.isValid());
    }

    // A quick left click on the groove counts as a release; so does a late one, or one released
    // off the groove's band, that moved the value (else the page shows a level the keyboard does
    // not have); such a click that moved nothing, or a right click, does not; a click on the
    // handle is reported twice.
    void sliderQuickClick_data()
    {
        QTest::addColumn<int>("button");
        QTest::addColumn<int>("releaseY");
        QTest::addColumn<int>("delayMs");
        QTest::addColumn<int>("pageStep");
        QTest::addColumn<int>("released");
        QTest::newRow("quick, on the band") << int(Qt::LeftButton) << 10 << 0 << 10 << 1;
        QTest::newRow("band edge 6") << int(Qt::LeftButton) << 6 << 0 << 10 << 1;
        QTest::newRow("band edge 14") << int(Qt::LeftButton) << 14 << 0 << 10 << 1;
        QTest::newRow("released at y 20, value moved") << int(Qt::LeftButton) << 20 << 0 << 10 << 1;
        QTest::newRow("after 300 ms, value moved") << int(Qt::LeftButton) << 10 << 300 << 10 << 1;
        QTest::newRow("released at y 20, nothing moved") << int(Qt::LeftButton) << 20 << 0 << 0 << 0;
        QTest::newRow("after 300 ms, nothing moved") << int(Qt::LeftButton) << 10 << 300 << 0 << 0;
        QTest::newRow("right button") << int(Qt::RightButton) << 10 << 0 << 10 << 0;
    }
    void sliderQuickClick()
    {
        QFETCH(int, button);
        QFETCH(int, releaseY);
        QFETCH(int, delayMs);
        QFETCH(int, pageStep);
        QFETCH(int, released);
        ExposedSlider slider;
        slider.setOrientation(Qt::Horizontal);
        slider.setRange(10, 40);
        slider.setPageStep(pageStep);
        slider.resize(200, 20);
        slider.show();
        QSignalSpy spy(&slider, &QSlider::sliderReleased);
        QTest::mousePress(&slider, Qt::MouseButton(button), Qt::NoModifier, QPoint(170, 10));
        QTest::mouseRelease(&slider, Qt::MouseButton(button), Qt::NoModifier, QPoint(170, releaseY),
                            delayMs > 0 ? delayMs : -1);
        QCOMPARE(spy.count(), released);
    }
    // The wheel and the keys would move the value without a release: they leave it, and the wheel
    // goes on to the widget below.
    void sliderIgnoresWheelAndKeys()
    {
        QWidget below;
        below.resize(220, 40);
        auto *slider = new ExposedSlider(&below);
        slider->setOrientation(Qt::Horizontal);
        slider->setRange(10, 40);
        slider->setValue(20);
        slider->setGeometry(10, 10, 200, 20);
        below.show();
        QVERIFY(QTest::qWaitForWindowExposed(&below));
        QSignalSpy released(slider, &QSlider::sliderReleased);
        QSignalSpy moved(slider, &QSlider::valueChanged);
        for (int delta : {120, -120, -360}) {
            const QPoint at(100, 20);
            QWheelEvent wheel(QPointF(at), QPointF(below.mapToGlobal(at)), QPoint(), QPoint(0, delta), Qt::NoButton,
                              Qt::NoModifier, Qt::NoScrollPhase, false);
            QApplication::sendEvent(below.windowHandle(), &wheel);
        }
        slider->setFocus();
        for (Qt::Key key : {Qt::Key_Right, Qt::Key_Left, Qt::Key_PageUp, Qt::Key_End, Qt::Key_Home})
            QTest::keyClick(below.windowHandle(), key);
        QCOMPARE(slider->value(), 20);
        QCOMPARE(moved.count(), 0);
        QCOMPARE(released.count(), 0);
    }
    void sliderHandleClickReportsTwice()
    {
        ExposedSlider slider;
        slider.setOrientation(Qt::Horizontal);
        slider.setRange(10, 40);
        slider.resize(200, 20);
        slider.show();
        QSignalSpy spy(&slider, &QSlider::sliderReleased);
        const QPoint handle(slider.handleRect().center().x(), 10);
        QTest::mouseClick(&slider, Qt::LeftButton, Qt::NoModifier, handle);
        QCOMPARE(spy.count(), 2);
    }

    // The disc: diameter height - 1, left edge at 7 for 31 pixels, red when checked; text from 42.
    void multiSelectButtonPaints()
    {
        QWidget back;
        back.setStyleSheet(QStringLiteral("background-color: black;"));
        back.resize(200, 31);
        auto *b = new QMultiSelectButton(&back);
        b->setGeometry(0, 0, 200, 31);
        QCOMPARE(b->text(), QStringLiteral("MColor"));
        QVERIFY(b->isCheckable());
        back.show();
        for (bool checked : {true, false}) {
            b->setChecked(checked);
            const QImage img = back.grab().toImage();
            const QColor centre = img.pixelColor(22, 15);
            QVERIFY2(checked ? near(centre, QColor(229, 0, 0)) : near(centre, QColor(229, 229, 229)),
                     qPrintable(centre.name()));
            QCOMPARE(img.pixelColor(5, 15), QColor(Qt::black));
            QVERIFY(img.pixelColor(9, 15) != QColor(Qt::black));
            for (int x = 38; x < 42; ++x)
                for (int y = 0; y < 31; ++y)
                    QCOMPARE(img.pixelColor(x, y), QColor(Qt::black));
            bool text = false;
            for (int x = 42; x < 120 && !text; ++x)
                for (int y = 0; y < 31 && !text; ++y)
                    text = img.pixelColor(x, y).lightness() > 150;
            QVERIFY(text);
        }
    }

    // The press grabs the mouse: a release away from the ramp still completes the click.
    void rampClick()
    {
        QGradientRampEditWidget ramp;
        ramp.resize(100, 50);
        ramp.show();
        QSignalSpy clicks(&ramp, &QGradientRampEditWidget::LeftClick);
        QTest::mousePress(&ramp, Qt::LeftButton, Qt::NoModifier, QPoint(10, 10));
        QTest::mouseRelease(&ramp, Qt::LeftButton, Qt::NoModifier, QPoint(300, 200));
        QCOMPARE(clicks.count(), 1);
        QTest::mouseRelease(&ramp, Qt::LeftButton, Qt::NoModifier, QPoint(10, 10)); // no press before
        QTest::mouseClick(&ramp, Qt::RightButton, Qt::NoModifier, QPoint(10, 10));
        QCOMPARE(clicks.count(), 1);
    }

    void colourDialogStartsRed()
    {
        QEditColourDialog dialog;
        QCOMPARE(dialog.hexColourText(), QStringLiteral("#FF0000"));
        QCOMPARE(dialog.currentColour(), QColor(255, 0, 0, 255));
        QCOMPARE(dialog.findChild<QLineEdit *>("RedLable")->text(), QStringLiteral("255"));
        QCOMPARE(dialog.findChild<QLineEdit *>("GreenLable")->text(), QStringLiteral("0"));
        QVERIFY(dialog.findChild<QRadioButton *>("CurrntColourLabel")->styleSheet().contains("#FF008A"));
        QVERIFY(dialog.findChild<QRadioButton *>("BiyColor_1")->isChecked());
        QVERIFY(!dialog.isMultiColourChecked());
        QVERIFY(dialog.isColourEditEnabled() && dialog.isMultiColourEnabled());
        QVERIFY(dialog.findChild<QLabel *>("label")->isHidden());
    }

    // Presets, Enter in a field, and the setters that emit nothing.
    void colourDialogEdits()
    {
        QEditColourDialog dialog;
        dialog.show();
        QSignalSpy picks(&dialog, &QEditColourDialog::ChickColorChange);
        QSignalSpy multi(&dialog, &QEditColourDialog::MoreColorChange);

        auto *preset = dialog.findChild<QRadioButton *>("BiyColor_3");
        preset->click();
        preset->click(); // the one already checked reports again
        QCOMPARE(picks.count(), 2);
        QCOMPARE(picks.at(1), (QVariantList{255, 240, 5}));
        QCOMPARE(dialog.hexColourText(), QStringLiteral("#FFF005"));
        QVERIFY(dialog.findChild<QRadioButton *>("CurrntColourLabel")->styleSheet().contains("rgb(255, 240, 5)"));

        auto *red = dialog.findChild<QLineEdit *>("RedLable");
        auto *green = dialog.findChild<QLineEdit *>("GreenLable");
        auto *blue = dialog.findChild<QLineEdit *>("BlueLable");
        red->clear();
        green->setText("10");
        QTest::keyClick(green, Qt::Key_Return);
        QCOMPARE(picks.last(), (QVariantList{0, 10, 5}));
        QCOMPARE(red->text(), QString()); // the fields are not rewritten
        QCOMPARE(dialog.hexColourText(), QStringLiteral("#000A05"));
        // A value the validator has not accepted yet is kept within a byte.
        red->setText("300");
        QTest::keyClick(blue, Qt::Key_Return);
        QCOMPARE(picks.last(), (QVariantList{255, 10, 5}));

        const int before = picks.count();
        dialog.setCurrentColour(1, 2, 3);
        QCOMPARE(dialog.hexColourText(), QStringLiteral("#010203"));
        QCOMPARE(blue->text(), QStringLiteral("3"));
        dialog.setMultiColourChecked(true);
        QCOMPARE(picks.count(), before);
        QCOMPARE(multi.count(), 0);
        auto *button = dialog.findChild<QPushButton *>("MColorButton");
        QTest::mouseClick(button, Qt::LeftButton);
        QCOMPARE(multi.count(), 1);
        QCOMPARE(multi.at(0).at(0).toBool(), false);

        // Colour editing and the multicolour toggle are switched apart.
        dialog.setColourEditEnabled(false);
        QVERIFY(!dialog.isColourEditEnabled());
        QVERIFY(dialog.isMultiColourEnabled());
        QVERIFY(!preset->isEnabled() && !red->isEnabled() && button->isEnabled());
        dialog.setMultiColourEnabled(false);
        dialog.setColourEditEnabled(true);
        QVERIFY(!dialog.isMultiColourEnabled() && dialog.isColourEditEnabled());
    }

    // A pick reads the pixel under the pointer from the hub's own window; a hue pick restyles the
    // ramp only; a pick where nothing can be read changes nothing.
    void screenPicks()
    {
        QEditColourDialog dialog;
        dialog.move(300, 300);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        QSignalSpy picks(&dialog, &QEditColourDialog::ChickColorChange);

        QWidget *white = colourWindow(Qt::white, QPoint(40, 40));
        QVERIFY(QTest::qWaitForWindowExposed(white));
        QCursor::setPos(white->mapToGlobal(QPoint(30, 30)));
        dialog.on_StrawColourLabelClick();
        const QString style = dialog.findChild<QWidget *>("GradientRampEdit")->styleSheet();
        for (const char *stop : {"stop:0 rgba(255, 255, 255, 255)", "stop:0.433333 rgba(204, 204, 204, 255)",
                                 "stop:0.833333 rgba(76, 76, 76, 255)", "stop:1 rgba(25, 25, 25, 255)",
                                 "stop:0 rgba(255, 0, 0, 100)"})
            QVERIFY2(style.contains(QLatin1String(stop)), stop);
        QCOMPARE(picks.count(), 0);
        QCOMPARE(dialog.hexColourText(), QStringLiteral("#FF0000"));
        white->close();

        QWidget *teal = colourWindow(QColor(12, 34, 56), QPoint(140, 40));
        QVERIFY(QTest::qWaitForWindowExposed(teal));
        QCursor::setPos(teal->mapToGlobal(QPoint(30, 30)));
        dialog.on_GradientRampEditClick();
        QCOMPARE(picks.count(), 1);
        QCOMPARE(picks.at(0), (QVariantList{12, 34, 56}));
        QCOMPARE(dialog.hexColourText(), QStringLiteral("#0C2238"));
        teal->close();

        // A click on the ramp itself picks the ramp's own colour there: after the white hue pick, a
        // grey of the white ramp.
        auto *ramp = dialog.findChild<QGradientRampEditWidget *>("GradientRampEdit");
        const QPoint inside(ramp->width() / 2, ramp->height() / 2);
        QCursor::setPos(ramp->mapToGlobal(inside));
        QTest::mouseClick(ramp, Qt::LeftButton, Qt::NoModifier, inside);
        QCOMPARE(picks.count(), 2);
        const QVariantList grey = picks.at(1);
        QVERIFY2(grey.at(0).toInt() > 10 && grey.at(0) == grey.at(1) && grey.at(1) == grey.at(2),
                 qPrintable(QStringLiteral("%1 %2 %3").arg(grey.at(0).toInt()).arg(grey.at(1).toInt()).arg(grey.at(2).toInt())));

        TestSupport::saveScreenshot(&dialog, QStringLiteral("lighting_colour_dialog"));

        QCursor::setPos(QPoint(5000, 5000));
        dialog.on_GradientRampEditClick();
        dialog.on_StrawColourLabelClick();
        QCOMPARE(picks.count(), 2);
    }

    // The mouse picture: kept at its size and centred when small, stretched when large.
    void lightPictureRect_data()
    {
        QTest::addColumn<QSize>("picture");
        QTest::addColumn<QRect>("rect");
        QTest::newRow("small, centred") << QSize(600, 400) << QRect(100, 150, 600, 400);
        QTest::newRow("odd, truncated") << QSize(700, 600) << QRect(50, 50, 700, 600);
        QTest::newRow("large, stretched") << QSize(900, 900) << QRect(0, 0, 801, 701);
    }
    void lightPictureRect()
    {
        QFETCH(QSize, picture);
        QFETCH(QRect, rect);
        QEditLightPage page;
        page.resize(801, 701);
        QImage image(picture, QImage::Format_RGB32);
        image.fill(Qt::darkGray);
        page.setLightImage(image);
        QCOMPARE(page.drawRect(), rect);
        page.setLightImage(QImage());
        QCOMPARE(page.drawRect(), rect);
    }

    // Zones glow in their colour, fading to half and a third; the height does not move the centre.
    void lightZones()
    {
        QEditLightPage page;
        page.resize(801, 701);
        QImage image(600, 400, QImage::Format_RGB32);
        image.fill(Qt::black);
        page.setLightImage(image);
        MouseLedZone round;
        round.rect = QRect(200, 200, 100, 100);
        round.colour = Qt::white;
        MouseLedZone tall;
        tall.rect = QRect(400, 200, 20, 40);
        tall.colour = Qt::white;
        page.setLightZones({round, tall});

        QImage shown = page.grab().toImage();
        QCOMPARE(shown.pixelColor(250, 250), QColor(Qt::black)); // drawing off: the picture only
        page.setZonesVisible(true);
        shown = page.grab().toImage();
        QVERIFY(near(shown.pixelColor(250, 250), Qt::white));
        QVERIFY2(near(shown.pixelColor(290, 250), QColor(127, 127, 127), 6), qPrintable(shown.pixelColor(290, 250).name()));
        QVERIFY(near(shown.pixelColor(410, 210), Qt::white));
        QVERIFY2(near(shown.pixelColor(410, 232), QColor(85, 85, 85), 3), qPrintable(shown.pixelColor(410, 232).name()));
        QCOMPARE(shown.pixelColor(425, 220), QColor(Qt::black)); // outside the 20 x 40 ellipse
    }
};

VORTAN_TEST_MAIN(TestLightWidgets)
#include "tst_lightwidgets.moc"
