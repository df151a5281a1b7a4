// The layer of key colours the on-screen keyboard lays over its picture in lighting and music: it
// must look like the painter's own antialiased rounded rectangle, keep to its picture and clear.

#include "pages/KeyColourLayer.h"

#include <QPainter>
#include <QtTest>

class TestKeyColourLayer : public QObject
{
    Q_OBJECT

    // A picture with something under the keys, so that blending shows.
    static QImage background(const QSize &size)
    {
        QImage image(size, QImage::Format_ARGB32_Premultiplied);
        QPainter painter(&image);
        painter.fillRect(image.rect(), QColor(40, 60, 80));
        painter.fillRect(QRect(0, 0, size.width() / 2, size.height()), QColor(200, 180, 20, 128));
        return image;
    }

    static int largestDifference(const QImage &a, const QImage &b)
    {
        int most = 0;
        for (int y = 0; y < a.height(); ++y) {
            for (int x = 0; x < a.width(); ++x) {
                const QRgb p = a.pixel(x, y);
                const QRgb q = b.pixel(x, y);
                most = qMax(most, qAbs(qRed(p) - qRed(q)));
                most = qMax(most, qAbs(qGreen(p) - qGreen(q)));
                most = qMax(most, qAbs(qBlue(p) - qBlue(q)));
                most = qMax(most, qAbs(qAlpha(p) - qAlpha(q)));
            }
        }
        return most;
    }

private slots:
    // Over a picture, the layer gives what filling the keys with an antialiased painter gives
    // (to rounding), for keys of several sizes and colours, opaque and see-through.
    void looksLikeThePainter_data()
    {
        QTest::addColumn<QRect>("shape");
        QTest::addColumn<QColor>("colour");
        QTest::newRow("square key") << QRect(10, 10, 40, 40) << QColor(255, 0, 0, 255);
        QTest::newRow("wide key, see-through") << QRect(7, 20, 93, 38) << QColor(0, 200, 120, 180);
        QTest::newRow("narrow, faint") << QRect(3, 3, 12, 30) << QColor(250, 250, 250, 20);
        QTest::newRow("smaller than its corners") << QRect(30, 30, 8, 6) << QColor(10, 100, 250, 200);
    }
    void looksLikeThePainter()
    {
        QFETCH(QRect, shape);
        QFETCH(QColor, colour);
        const QSize size(120, 80);
        QImage expected = background(size);
        {
            QPainter painter(&expected);
            painter.setRenderHint(QPainter::Antialiasing);
            painter.setPen(Qt::NoPen);
            painter.setBrush(colour);
            painter.drawRoundedRect(shape, 5, 5);
        }
        KeyColourLayer layer;
        layer.reset(size);
        layer.setKey(shape, colour.rgba());
        QImage shown = background(size);
        QPainter(&shown).drawImage(0, 0, layer.image());
        QVERIFY2(largestDifference(shown, expected) <= 2, qPrintable(QString::number(largestDifference(shown, expected))));
        // Nothing outside the key.
        for (int y = 0; y < size.height(); ++y)
            for (int x = 0; x < size.width(); ++x)
                if (!shape.contains(x, y))
                    QCOMPARE(qAlpha(layer.image().pixel(x, y)), 0);
    }

    // A key written again with another colour, with a transparent one (cleared), and after a
    // reset (written again though its colour did not change); parts outside the picture are
    // left out.
    void rewritesClearsAndClips()
    {
        KeyColourLayer layer;
        layer.setKey(QRect(0, 0, 10, 10), qRgba(1, 2, 3, 255)); // no picture yet: nothing
        QVERIFY(layer.image().isNull());
        layer.reset(QSize(60, 40));
        const QRect key(10, 10, 20, 20);
        layer.setKey(key, qRgba(255, 0, 0, 255));
        QCOMPARE(layer.image().pixel(20, 20), qRgba(255, 0, 0, 255));
        layer.setKey(key, qRgba(0, 0, 255, 255));
        QCOMPARE(layer.image().pixel(20, 20), qRgba(0, 0, 255, 255));
        layer.setKey(key, 0);
        QCOMPARE(layer.image().pixel(20, 20), QRgb(0));
        layer.setKey(key, qRgba(0, 0, 255, 255));
        layer.reset(QSize(60, 40));
        QCOMPARE(layer.image().pixel(20, 20), QRgb(0));
        layer.setKey(key, qRgba(0, 0, 255, 255));
        QCOMPARE(layer.image().pixel(20, 20), qRgba(0, 0, 255, 255));

        // Half outside on the right and at the bottom, and wholly outside.
        layer.setKey(QRect(50, 30, 20, 20), qRgba(0, 255, 0, 255));
        QCOMPARE(layer.image().pixel(55, 35), qRgba(0, 255, 0, 255));
        layer.setKey(QRect(-10, -10, 20, 20), qRgba(0, 255, 0, 255));
        QCOMPARE(layer.image().pixel(2, 2), qRgba(0, 255, 0, 255));
        layer.setKey(QRect(100, 100, 20, 20), qRgba(0, 255, 0, 255));
        layer.reset(QSize());
        QVERIFY(layer.image().isNull());
    }
};

QTEST_GUILESS_MAIN(TestKeyColourLayer)
#include "tst_keycolourlayer.moc"
