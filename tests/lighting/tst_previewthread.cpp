// The preview thread on the shipped lighting tables of the largest keyboard: effect changes, stops
// and starts, the frames it hands over, and requests that arrive while a change waits.
#include "PictureReference.h"
#include "TestSupport.h"

#include "base/CommonHelpers.h"
#include "device/files/By_KeyBord_Key_Info_toXml.h"
#include "base/CurrentProduct.h"
#include "lighting/QBaseEffctThread.h"
#include "platform/Clock.h"

#include <QFile>
#include <QPainter>
#include <QSignalSpy>
#include <QTimer>

#include <cstdlib>

namespace {

// Takes the frames as the on-screen keyboard does: keeps a copy of the last one and frees it.
class FrameSink : public QObject
{
    Q_OBJECT
public:
    int frames = 0;
    int alpha = -1;
    QByteArray last;
    bool nullFrame = false;
public slots:
    void take(uchar *datas, uchar transparence)
    {
        ++frames;
        alpha = transparence;
        nullFrame = !datas;
        last = datas ? QByteArray(reinterpret_cast<const char *>(datas), 520) : QByteArray();
        std::free(datas);
    }
};

QVector<ushort> prd3Keys()
{
    QVector<ushort> keys;
    for (int k = 0; k < 99; ++k)
        keys << ushort(8 + 3 * k);
    return keys;
}

} // namespace

class TestPreviewThread : public QObject
{
    Q_OBJECT

    std::unique_ptr<TestSupport::TestInstall> install;
    QString product = QStringLiteral("PRD3");

    void connectSink(QBaseEffctThread &t, FrameSink &sink)
    {
        connect(&t, QOverload<uchar *, uchar>::of(&QBaseEffctThread::DispLagEffect), &sink, &FrameSink::take);
    }

private slots:
    void initTestCase()
    {
        install.reset(new TestSupport::TestInstall({QStringLiteral("Products/PRD3")}));
        QVERIFY(install->isValid());
        setCurrentProductSource([this] { return product; });
        // A product of our own for effects the shipped tables do not preview.
        const QString own = install->filePath(QStringLiteral("Products/OWN"));
        QVERIFY(QDir().mkpath(own));
        QFile f(own + QStringLiteral("/rhythmLight.ini"));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("[FLASH_AWAY]\r\nIndex_numble=1\r\n\r\n[NEON_STREAM]\r\nIndex_numble=2\r\nRowButton_1=\"8,11\"\r\n"
                "RowButton_2=14\r\n\r\n[RAINDROPS]\r\nIndex_numble=1\r\nRowButton_1=\"");
        for (int k = 0; k < 30; ++k)
            f.write((k ? "," : "") + QByteArray::number(8 + 3 * k));
        f.write("\"\r\n");
    }
    void init()
    {
        Clock::setScale(0.02);
        product = QStringLiteral("PRD3");
    }
    void cleanup() { Clock::setScale(1.0); }
    void cleanupTestCase() { setCurrentProductSource(nullptr); }

    // An effect the on-screen keyboard does not offer: told so, the keys cleared, nothing started.
    void starsAreNotOffered()
    {
        QBaseEffctThread t;
        t.setKeyLightOffsets(prd3Keys());
        QSignalSpy supported(&t, &QBaseEffctThread::SupportedLightEffect);
        QSignalSpy clear(&t, &QBaseEffctThread::ClearDisp);
        t.on_ChangLightModel(88, 0, 4, 4, 255, 255, 255);
        QCOMPARE(supported.count(), 1);
        QCOMPARE(supported.at(0).at(0).toBool(), true);
        QVERIFY(clear.count() >= 1);
        QVERIFY(!t.isRunning());
        QVERIFY(!t.isPreviewing());
    }

    // FIXED_ON: a frame with the colour on every key at the brightness alpha, until stopped.
    void fixedOnPreviewsUntilStopped()
    {
        QBaseEffctThread t;
        FrameSink sink;
        connectSink(t, sink);
        t.setKeyLightOffsets(prd3Keys());
        QSignalSpy supported(&t, &QBaseEffctThread::SupportedLightEffect);
        t.on_ChangLightModel(81, 0, 4, 2, 255, 0, 0);
        QCOMPARE(supported.at(0).at(0).toBool(), false);
        QVERIFY(t.isRunning());
        QTRY_VERIFY(sink.frames >= 2);
        QCOMPARE(sink.alpha, 120);
        QCOMPARE(sink.last.mid(8, 3), QByteArray::fromHex("ff0000"));
        QCOMPARE(sink.last.mid(8 + 3 * 98, 3), QByteArray::fromHex("ff0000"));
        QCOMPARE(sink.last.mid(8 + 3 * 99, 3), QByteArray(3, '\0'));

        QSignalSpy clear(&t, &QBaseEffctThread::ClearDisp);
        t.On_StopThread();
        QVERIFY(!t.isRunning());
        QCOMPARE(clear.count(), 1);
        const int frames = sink.frames;
        QTest::qWait(250);
        QCOMPARE(sink.frames, frames);
    }

    // Going to the painted effect stops the preview without clearing the painted keys afterwards.
    void selfDefineKeepsThePaintedKeys()
    {
        QBaseEffctThread t;
        FrameSink sink;
        connectSink(t, sink);
        t.setKeyLightOffsets(prd3Keys());
        t.on_ChangLightModel(81, 0, 4, 4, 1, 2, 3);
        QTRY_VERIFY(sink.frames >= 1);
        QSignalSpy clear(&t, &QBaseEffctThread::ClearDisp);
        t.on_ChangLightModel(97, 0, 4, 4, 0, 0, 0);
        QCOMPARE(clear.count(), 1); // only the stop of the effect that was shown
        QVERIFY(!t.isRunning());
        QCOMPARE(int(t.effectCode()), 98);
    }

    void startWithZeroClearsTwice()
    {
        QBaseEffctThread t;
        QSignalSpy clear(&t, &QBaseEffctThread::ClearDisp);
        t.On_StartThread(0);
        QCOMPARE(clear.count(), 2);
        t.On_ReSetUpdataTime(0);
        QCOMPARE(clear.count(), 4);
        t.On_ReSetUpdataTime(5);
        QCOMPARE(clear.count(), 4);
    }

    // A speed change restarts the worker with the drops that are falling.
    void speedChangeKeepsTheDrops()
    {
        product = QStringLiteral("OWN"); // one path of 30 keys: one drop, 29 ticks long
        QBaseEffctThread t;
        FrameSink sink;
        connectSink(t, sink);
        t.setKeyLightOffsets(prd3Keys());
        t.on_ChangLightModel(85, 0, 4, 4, 200, 100, 50);
        const auto headOf = [&] {
            for (int k = 29; k >= 0; --k)
                if (sink.last.at(8 + 3 * k) != 0)
                    return k;
            return -1;
        };
        QTRY_VERIFY(sink.frames >= 1 && headOf() >= 6);
        t.on_Reset_Speed_Luminance(3, 1);
        QVERIFY(t.isRunning());
        const int before = sink.frames;
        QTRY_VERIFY(sink.frames > before);
        // A frame the worker handed over just before the restart may still be on its way, with
        // the old luminance: the frames that follow it have the new one.
        QTRY_COMPARE(sink.alpha, 90);
        // A new drop would light keys 0 and 1; this one went on where it was.
        QVERIFY2(headOf() >= 6, qPrintable(QString::number(headOf())));
        t.On_StopThread();
    }

    void effectWithoutGeneratorDrawsNothing()
    {
        product = QStringLiteral("OWN");
        QBaseEffctThread t;
        FrameSink sink;
        connectSink(t, sink);
        QSignalSpy keys(&t, &QBaseEffctThread::DispKeyFrame);
        QSignalSpy supported(&t, &QBaseEffctThread::SupportedLightEffect);
        t.setKeyLightOffsets(prd3Keys());
        t.on_ChangLightModel(84, 0, 4, 4, 1, 1, 1);
        QCOMPARE(supported.at(0).at(0).toBool(), true);
        QVERIFY(t.isRunning());
        QTest::qWait(250);
        QCOMPARE(sink.frames, 0);
        QCOMPARE(keys.count(), 0);
        t.On_StopThread();
        QVERIFY(!t.isRunning());
    }

    // Per-key effects hand over one frame per tick: each key once, with its last value.
    void perKeyTicksComeWhole()
    {
        product = QStringLiteral("OWN");
        QBaseEffctThread t;
        qRegisterMetaType<PreviewKeyFrame>();
        QSignalSpy keys(&t, &QBaseEffctThread::DispKeyFrame);
        QSignalSpy single(&t, &QBaseEffctThread::DispButtonColor);
        t.setKeyLightOffsets(prd3Keys());
        t.on_ChangLightModel(91, 0, 4, 4, 9, 8, 7);
        QTRY_VERIFY(keys.count() >= 2);
        t.On_StopThread();
        const PreviewKeyFrame frame = keys.at(0).at(0).value<PreviewKeyFrame>();
        QCOMPARE(frame.keys.size(), 3);
        QSet<int> offsets;
        for (const PreviewKeyColour &k : frame.keys) {
            offsets << k.offset;
            QCOMPARE(QColor(k.R, k.G, k.B), QColor(9, 8, 7));
        }
        QCOMPARE(offsets, (QSet<int>{8, 11, 14}));
        QCOMPARE(single.count(), 0);
    }

    // A display that takes the ticks together gets each hand-over in one call, one frame per
    // tick: an effect faster than the screen comes two ticks at a time, in order, and nothing
    // goes through the per-tick signals then.
    void ticksHandedOverTogether()
    {
        product = QStringLiteral("PRD3");
        QBaseEffctThread t;
        FrameSink sink;
        connectSink(t, sink);
        QSignalSpy keys(&t, &QBaseEffctThread::DispKeyFrame);
        QVector<PreviewTicks> handOvers;
        connect(&t, &QBaseEffctThread::DispTicks, this, [&](const PreviewTicks &ticks) { handOvers.append(ticks); });
        t.setKeyLightOffsets(prd3Keys());
        t.on_ChangLightModel(94, 1, 4, 4, 255, 0, 0); // ROTATING_WINDMILL, a tick every 10 ms
        QTRY_VERIFY(handOvers.size() >= 10);
        t.On_StopThread();
        int ticks = 0;
        for (const PreviewTicks &handOver : qAsConst(handOvers)) {
            QVERIFY(!handOver.isEmpty());
            for (const PreviewShownTick &tick : handOver) {
                QVERIFY(tick.hasFrame || tick.hasKeys || tick.clearDisp);
                if (tick.hasFrame)
                    QVERIFY(tick.frame.isEmpty() || tick.frame.size() == 520);
                ++ticks;
            }
        }
        QVERIFY2(ticks > handOvers.size(), qPrintable(QStringLiteral("%1 ticks in %2 hand-overs").arg(ticks).arg(handOvers.size())));
        QCOMPARE(sink.frames, 0);
        QCOMPARE(keys.count(), 0);
    }

    // With no key on the board nothing is produced; the worker rests between passes.
    void noKeysNoFrames()
    {
        QBaseEffctThread t;
        FrameSink sink;
        connectSink(t, sink);
        t.on_ChangLightModel(81, 0, 4, 4, 1, 1, 1);
        QVERIFY(t.isRunning());
        QTest::qWait(150);
        QCOMPARE(sink.frames, 0);
        t.setKeyLightOffsets(prd3Keys());
        QTRY_VERIFY(sink.frames >= 1);
        t.On_StopThread();
    }

    // Requests that arrive while a change waits: the latest one wins, a stop stays a stop.
    void latestRequestWins()
    {
        QBaseEffctThread t;
        FrameSink sink;
        connectSink(t, sink);
        t.setKeyLightOffsets(prd3Keys());
        QTimer::singleShot(0, &t, [&] { t.on_ChangLightModel(82, 0, 4, 4, 1, 1, 1); });
        t.on_ChangLightModel(81, 0, 4, 4, 1, 1, 1);
        QCOMPARE(int(t.effectCode()), 82);
        QVERIFY(t.isRunning());

        QTimer::singleShot(0, &t, [&] { t.On_StopThread(); });
        t.on_ChangLightModel(81, 0, 4, 4, 1, 1, 1);
        QVERIFY(!t.isRunning());
        QVERIFY(!t.isPreviewing());
        QCOMPARE(int(t.effectCode()), 98);

        // A speed change inside a change's wait is kept for the start.
        QTimer::singleShot(0, &t, [&] { t.on_Reset_Speed_Luminance(1, 1); });
        t.on_ChangLightModel(81, 0, 4, 4, 1, 1, 1);
        QVERIFY(t.isRunning());
        QCOMPARE(t.generators().luminance(), 1);
        t.On_StopThread();
    }

    // The stop of a hidden board, asked for inside the toolkit's hide, waits for nothing there and
    // stops the preview from the event loop; a change asked for before it runs (the board shown
    // again at once) wins, as it would have won over a stop made at once.
    void stopSoonRunsLaterAndYieldsToNewerRequests()
    {
        QBaseEffctThread t;
        FrameSink sink;
        connectSink(t, sink);
        t.setKeyLightOffsets(prd3Keys());
        t.on_ChangLightModel(81, 0, 4, 4, 1, 1, 1);
        QVERIFY(t.isRunning());

        QSignalSpy clears(&t, &QBaseEffctThread::ClearDisp); // a stop's first step
        t.stopSoon();
        QCOMPARE(clears.count(), 0);
        QVERIFY(t.isPreviewing());
        QTRY_VERIFY(!t.isPreviewing());
        QTRY_VERIFY(!t.isRunning());
        QCOMPARE(int(t.effectCode()), 98);

        t.stopSoon();
        t.on_ChangLightModel(82, 0, 4, 4, 1, 1, 1);
        QTest::qWait(200);
        QVERIFY(t.isPreviewing());
        QVERIFY(t.isRunning());
        QCOMPARE(int(t.effectCode()), 82);
        t.On_StopThread();
    }

    // Without a receiver the preview frees its own frames; deleting it while it runs waits for it.
    void framesWithoutReceiverAndDeletion()
    {
        auto *t = new QBaseEffctThread;
        t->setKeyLightOffsets(prd3Keys());
        t->on_ChangLightModel(81, 0, 4, 4, 1, 1, 1);
        QTest::qWait(450);
        QVERIFY(t->isRunning());
        delete t;
    }

    // One frame of each effect as the on-screen keyboard shows it: the key rectangles of the board
    // picture in the colours and alphas of the effect's fourth tick, for people to look at.
    void oneFrameOfEachEffect()
    {
        auto layout = By_KeyBord_Key_Info_toXml().readKeyArrs(install->filePath("Products/PRD3/PRD3_KeyBoed.xml"));
        const QImage board(install->filePath("Products/PRD3/PRD3_Board.png"));
        QVERIFY(!board.isNull());
        QHash<int, QRect> rects;
        for (const KeyLayoutRecord *k : layout.value(0))
            rects.insert(k->Effectpos, QRect(k->x, k->y, k->width, k->height));
        By_KeyBord_Key_Info_toXml::freeKeyLayoutMap(layout);
        const QString path = install->filePath("Products/PRD3/rhythmLight.ini");
        for (int code : {81, 82, 83, 85, 90, 91, 93, 94, 95, 96}) {
            PreviewGenerators g;
            g.setParams(code != 81, 4, 4, 0, 160, 255);
            g.resetForEffect(code);
            QVERIFY(g.loadEffectConfig(path, code));
            QHash<int, QColor> shown;
            for (int i = 0; i < 30; ++i) {
                PreviewTick t;
                g.tick(code, prd3Keys(), path, t);
                if (t.clearDisp || t.keys.clearFirst)
                    shown.clear();
                if (t.hasFrame)
                    for (auto it = rects.cbegin(); it != rects.cend(); ++it)
                        shown[it.key()] = t.frame ? QColor(t.frame[it.key()], t.frame[it.key() + 1], t.frame[it.key() + 2], t.frameAlpha)
                                                  : QColor(0, 0, 0, 0);
                for (const PreviewKeyColour &k : t.keys.keys)
                    shown[k.offset] = QColor(k.R, k.G, k.B, k.alpha);
            }
            QImage picture = PictureReference::inFormat(board, QImage::Format_ARGB32_Premultiplied);
            QPainter p(&picture);
            int lit = 0;
            for (auto it = shown.cbegin(); it != shown.cend(); ++it) {
                if (it->alpha() == 0 || !rects.contains(it.key()) || it->rgb() == qRgb(0, 0, 0))
                    continue;
                p.fillRect(rects.value(it.key()), *it);
                ++lit;
            }
            p.end();
            QVERIFY2(lit > 0, qPrintable(QString::number(code)));
            const QString name = "lighting_preview_" + LightEffectNames::effectSectionName(code).toLower();
            QDir().mkpath(qEnvironmentVariable("VORTAN_SCREENSHOT_DIR", QDir::currentPath()));
            picture.save(qEnvironmentVariable("VORTAN_SCREENSHOT_DIR", QDir::currentPath()) + "/" + name + ".png");
        }
    }

    void singleInstance()
    {
        QBaseEffctThread *t = effectThreadInstance();
        QVERIFY(t);
        QCOMPARE(effectThreadInstance(), t);
        QVERIFY(!t->parent());
    }
};

VORTAN_TEST_MAIN(TestPreviewThread)
#include "tst_previewthread.moc"
