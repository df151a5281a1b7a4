// The key colours the on-screen keyboard lays over its picture in lighting and music. The layer of
// colours alone must look like the painter's own antialiased rounded rectangle, keep to its picture
// and clear. The picture with the colours composed over it, which the preview's frames go through,
// must give exactly the pixels of drawing that layer over the picture with a painter, as the board
// did before, for keys of every size of the board at its own scale and fitted into a small window.

#include "pages/KeyColourLayer.h"
#include "PictureReference.h"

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

    // A board-like picture: a case with a gradient and key caps of their own shades, opaque all
    // over but for a transparent margin (its rounded corners), so that blending over it shows.
    static QImage boardPicture(const QSize &size)
    {
        QImage image(size, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        QLinearGradient shade(0, 0, size.width(), size.height());
        shade.setColorAt(0, QColor(70, 74, 80));
        shade.setColorAt(1, QColor(20, 21, 27));
        painter.setPen(Qt::NoPen);
        painter.setBrush(shade);
        painter.drawRoundedRect(QRectF(1, 1, size.width() - 2, size.height() - 2), 3, 3);
        for (int y = 4; y < size.height() - 8; y += 9)
            for (int x = 4; x < size.width() - 8; x += 7)
                painter.fillRect(QRect(x, y, 5, 6), QColor(30 + x % 200, 90 + y % 150, 200 - x % 180));
        return image;
    }

    // The keys of a small layout on a picture of 310 x 130 at the board's own scale: keys of one
    // unit, wide ones, a space bar, a narrow one and one smaller than its corners.
    static QVector<QRect> layout()
    {
        return {QRect(10, 10, 40, 40),   QRect(54, 10, 40, 40),   QRect(98, 10, 84, 40),  QRect(186, 10, 61, 40),
                QRect(251, 10, 40, 40),  QRect(10, 54, 12, 30),   QRect(26, 54, 250, 40), QRect(280, 54, 8, 6),
                QRect(280, 64, 15, 45),  QRect(10, 98, 45, 21),   QRect(59, 98, 21, 21)};
    }

    // A key's place on a picture shown at `scale`, as the board places it.
    static QRect placed(const QRect &layout, qreal scale)
    {
        const auto at = [scale](int v) { return qRound(v * scale); };
        return QRect(at(layout.x()), at(layout.y()), qMax(1, at(layout.x() + layout.width()) - at(layout.x())),
                     qMax(1, at(layout.y() + layout.height()) - at(layout.y())));
    }

    // How the board painted its key colours before they were composed over the picture: each key
    // is the coverage of a painter's antialiased rounded rectangle (radius 5) times its colour
    // ((channel * coverage + 127) / 255, premultiplied), written into a transparent layer (a later
    // key's rectangle over an earlier one's), and the layer is then drawn over the picture.
    static QImage paintedTheOldWay(const QImage &picture, const QVector<QRect> &shapes, const QVector<QRgb> &colours)
    {
        QImage layer(picture.size(), QImage::Format_ARGB32_Premultiplied);
        layer.fill(Qt::transparent);
        for (int i = 0; i < shapes.size(); ++i) {
            const QRect shape = shapes.at(i);
            QImage mask(shape.size(), QImage::Format_ARGB32_Premultiplied);
            mask.fill(Qt::transparent);
            {
                QPainter painter(&mask);
                painter.setRenderHint(QPainter::Antialiasing);
                painter.setPen(Qt::NoPen);
                painter.setBrush(Qt::white);
                painter.drawRoundedRect(QRect(QPoint(0, 0), shape.size()), 5, 5);
            }
            const QRgb fill = qPremultiply(colours.at(i));
            const QRect visible = shape & layer.rect();
            for (int y = visible.top(); y <= visible.bottom(); ++y) {
                for (int x = visible.left(); x <= visible.right(); ++x) {
                    const uint cover = uint(qAlpha(mask.pixel(x - shape.left(), y - shape.top())));
                    const auto channel = [cover](int c) { return int((uint(c) * cover + 127) / 255); };
                    layer.setPixel(x, y, qRgba(channel(qRed(fill)), channel(qGreen(fill)), channel(qBlue(fill)),
                                               channel(qAlpha(fill))));
                }
            }
        }
        QImage shown = picture.copy();
        QPainter(&shown).drawImage(0, 0, layer);
        return shown;
    }

    // The first pixel where the composed picture differs from `expected` in its area, or none.
    static QString firstDifference(const KeyColourPicture &composed, const QImage &expected)
    {
        const QRect area = composed.area();
        for (int y = 0; y < area.height(); ++y) {
            for (int x = 0; x < area.width(); ++x) {
                const QRgb shown = composed.image().pixel(x, y);
                const QRgb wanted = expected.pixel(area.left() + x, area.top() + y);
                if (shown != wanted)
                    return QStringLiteral("at %1,%2: %3 in place of %4")
                        .arg(area.left() + x)
                        .arg(area.top() + y)
                        .arg(shown, 8, 16, QLatin1Char('0'))
                        .arg(wanted, 8, 16, QLatin1Char('0'));
            }
        }
        return QString();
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

    // The preview's frames composed over the picture give the pixels of the layer drawn over it
    // with a painter, exactly: at the board's own scale, fitted into the main window's page, and
    // smaller still; with colours opaque, see-through, faint and transparent (the picture shows).
    void composedLikeTheLayerOverThePicture_data()
    {
        QTest::addColumn<qreal>("scale");
        QTest::addColumn<QRgb>("colour");
        QTest::newRow("own size, see-through") << 1.0 << qRgba(255, 40, 0, 180);
        QTest::newRow("own size, opaque") << 1.0 << qRgba(10, 200, 250, 255);
        QTest::newRow("fitted, see-through") << 0.531 << qRgba(0, 255, 90, 180);
        QTest::newRow("fitted, faint") << 0.531 << qRgba(250, 250, 250, 20);
        QTest::newRow("small, nearly opaque") << 0.3 << qRgba(120, 0, 255, 254);
        QTest::newRow("odd scale, dark") << 0.777 << qRgba(3, 2, 1, 90);
    }
    void composedLikeTheLayerOverThePicture()
    {
        QFETCH(qreal, scale);
        QFETCH(QRgb, colour);
        const QImage picture = boardPicture(placed(QRect(0, 0, 310, 130), scale).size());
        QVector<QRect> shapes;
        QRect keys;
        for (const QRect &key : layout()) {
            shapes.append(placed(key, scale));
            keys |= shapes.last();
        }
        KeyColourPicture composed;
        QVERIFY(composed.reset(picture, keys));
        QCOMPARE(composed.area(), keys);
        QCOMPARE(composed.image().format(), QImage::Format_RGB32);
        QVERIFY(composed.isNull() == false);

        // Every key in the colour, then every other key in another one and a third of them
        // transparent again: only keys whose colour changed are written, and each step looks as
        // the layer over the picture does.
        QVector<QRgb> colours(shapes.size(), colour);
        for (int i = 0; i < shapes.size(); ++i)
            QVERIFY(composed.setKey(i, shapes.at(i), colours.at(i)));
        QString difference = firstDifference(composed, paintedTheOldWay(picture, shapes, colours));
        QVERIFY2(difference.isEmpty(), qPrintable(difference));
        for (int i = 0; i < shapes.size(); ++i) {
            const QRgb next = i % 3 == 0 ? qRgba(0, 0, 0, 0) : (i % 2 ? qRgba(200, 100, 50, 140) : colour);
            QCOMPARE(composed.setKey(i, shapes.at(i), next), next != colours.at(i));
            colours[i] = next;
        }
        difference = firstDifference(composed, paintedTheOldWay(picture, shapes, colours));
        QVERIFY2(difference.isEmpty(), qPrintable(difference));
    }

    // Frame after frame, as an effect runs: one alpha while the colours change, then another
    // one and back, opaque and nearly transparent, at the board's own scale and fitted, with the
    // area cut short of the keys too. Only the keys whose colour changed are written each time,
    // and every frame looks as the layer over the picture does.
    void framesOneAfterAnother_data()
    {
        QTest::addColumn<qreal>("scale");
        QTest::addColumn<bool>("cut");
        QTest::newRow("own size") << 1.0 << false;
        QTest::newRow("fitted") << 0.531 << false;
        QTest::newRow("own size, keys past the area") << 1.0 << true;
        QTest::newRow("odd scale, keys past the area") << 0.777 << true;
    }
    void framesOneAfterAnother()
    {
        QFETCH(qreal, scale);
        QFETCH(bool, cut);
        const QImage picture = boardPicture(placed(QRect(0, 0, 310, 130), scale).size());
        QVector<QRect> shapes;
        QRect keys;
        for (const QRect &key : layout()) {
            shapes.append(placed(key, scale));
            keys |= shapes.last();
        }
        if (cut)
            keys.adjust(7, 3, -9, -4);
        KeyColourPicture composed;
        QVERIFY(composed.reset(picture, keys));
        const int alphas[] = {140, 140, 140, 140, 60, 140, 140, 255, 255, 140, 1, 1, 1, 200, 200};
        for (int frame = 0; frame < int(sizeof(alphas) / sizeof(alphas[0])); ++frame) {
            QVector<QRgb> colours;
            for (int i = 0; i < shapes.size(); ++i) {
                // Now and then a key goes dark (the picture shows) or keeps its colour.
                const bool dark = (frame + i) % 5 == 0;
                const bool kept = frame > 0 && (frame * 3 + i) % 7 == 0;
                colours.append(dark ? qRgba(0, 0, 0, 0)
                                    : qRgba((frame * 71 + i * 29 + (kept ? 0 : frame)) % 256,
                                            (frame * 13 + i * 101) % 256, (i * 57) % 256, alphas[frame]));
                composed.setKey(i, shapes.at(i), colours.last());
            }
            const QString difference = firstDifference(composed, paintedTheOldWay(picture, shapes, colours));
            QVERIFY2(difference.isEmpty(), qPrintable(QStringLiteral("frame %1: %2").arg(frame).arg(difference)));
        }
    }

    // Keys whose places overlap: each frame writes every key, the later one over the earlier one
    // where they meet, as the layer does; once the earlier one has moved away, the later one's
    // colour covers its whole place again.
    void overlappingKeys()
    {
        const QImage picture = boardPicture(QSize(310, 130));
        QVector<QRect> shapes = {QRect(10, 10, 40, 40), QRect(40, 20, 40, 40), QRect(100, 10, 30, 30)};
        KeyColourPicture composed;
        QVERIFY(composed.reset(picture, QRect(5, 5, 290, 110)));
        QVector<QRgb> colours(shapes.size());
        const auto frame = [&](int n) {
            for (int i = 0; i < shapes.size(); ++i) {
                colours[i] = qRgba((n * 90 + i * 40) % 256, (n * 30) % 256, 200 - i * 50, 150);
                composed.setKey(i, shapes.at(i), colours.at(i));
            }
            return firstDifference(composed, paintedTheOldWay(picture, shapes, colours));
        };
        for (int n = 0; n < 3; ++n) {
            const QString difference = frame(n);
            QVERIFY2(difference.isEmpty(), qPrintable(QStringLiteral("frame %1: %2").arg(n).arg(difference)));
        }
        shapes[0] = QRect(200, 60, 40, 40);
        for (int n = 3; n < 6; ++n) {
            const QString difference = frame(n);
            QVERIFY2(difference.isEmpty(), qPrintable(QStringLiteral("frame %1: %2").arg(n).arg(difference)));
        }
    }

    // A key moved to another place shows its colour there and the picture where it was; a key
    // reaching past the area is written inside it only; the picture taken stays as it was.
    void composedKeysMoveAndKeepToTheArea()
    {
        const QImage picture = boardPicture(QSize(300, 120));
        const QImage untouched = picture.copy();
        const QRect area(4, 4, 290, 110);
        KeyColourPicture composed;
        QVERIFY(composed.reset(picture, area));
        QVector<QRect> shapes = {QRect(10, 10, 40, 40), QRect(270, 90, 40, 40), QRect(0, 60, 30, 30)};
        QVector<QRgb> colours = {qRgba(255, 0, 0, 200), qRgba(0, 255, 0, 255), qRgba(0, 0, 255, 100)};
        for (int i = 0; i < shapes.size(); ++i)
            composed.setKey(i, shapes.at(i), colours.at(i));
        QString difference = firstDifference(composed, paintedTheOldWay(picture, shapes, colours));
        QVERIFY2(difference.isEmpty(), qPrintable(difference));
        shapes[0] = QRect(60, 10, 40, 40);
        QVERIFY(composed.setKey(0, shapes.at(0), colours.at(0)));
        difference = firstDifference(composed, paintedTheOldWay(picture, shapes, colours));
        QVERIFY2(difference.isEmpty(), qPrintable(difference));
        QCOMPARE(picture, untouched);
        // Nothing outside the area, nor a key without a place.
        QVERIFY(!composed.setKey(3, QRect(), qRgba(1, 2, 3, 255)));
        QVERIFY(!composed.setKey(-1, QRect(10, 10, 5, 5), qRgba(1, 2, 3, 255)));
        QCOMPARE(composed.image().size(), area.size());
    }

    // The composed picture stands for an opaque part of the picture only: an area that reaches a
    // transparent pixel (the picture's rounded corner), lies outside the picture or is empty is
    // refused, and nothing is kept or written then.
    void composedOnlyWhereThePictureIsOpaque()
    {
        const QImage picture = boardPicture(QSize(300, 120));
        KeyColourPicture composed;
        QVERIFY(composed.reset(picture, QRect(2, 2, 296, 116)));
        QVERIFY(!composed.reset(picture, QRect(0, 0, 300, 120)));
        QVERIFY(composed.isNull());
        QVERIFY(composed.image().isNull());
        QVERIFY(!composed.setKey(0, QRect(10, 10, 20, 20), qRgba(255, 0, 0, 255)));
        QVERIFY(!composed.reset(picture, QRect(200, 50, 200, 20)));
        QVERIFY(!composed.reset(picture, QRect()));
        QVERIFY(!composed.reset(QImage(), QRect(0, 0, 1, 1)));
        // A picture in another format is taken as its premultiplied form.
        QVERIFY(composed.reset(PictureReference::inFormat(picture, QImage::Format_ARGB32), QRect(8, 8, 100, 100)));
        composed.setKey(0, QRect(8, 8, 40, 40), qRgba(255, 0, 0, 128));
        const QString difference = firstDifference(
            composed, paintedTheOldWay(picture, {QRect(8, 8, 40, 40)}, {qRgba(255, 0, 0, 128)}));
        QVERIFY2(difference.isEmpty(), qPrintable(difference));
    }
};

QTEST_GUILESS_MAIN(TestKeyColourLayer)
#include "tst_keycolourlayer.moc"
