// Cost of the lighting preview: each built-in effect of the largest keyboard (PRD3, 99 keys) runs
// at top speed and full brightness, multicolour on, for a few seconds. The preview thread hands
// over one frame per tick; a stand-in for the on-screen keyboard takes the frames on the GUI
// thread and repaints the changed key rectangles over the board picture in an offscreen image at
// most once per screen frame (60 Hz), as the board's key buttons repaint. Printed per effect: the
// process's CPU per second of preview (generator, hand-over and paint), frames handed over per
// second against the effect's own rate, and repaints per second.
// VORTAN_BENCH_SECONDS sets the seconds per effect (default 3); VORTAN_BENCH_EFFECTS a comma list of
// effect codes to run (default all).

#include "TestSupport.h"

#include "base/CurrentProduct.h"
#include "device/files/By_KeyBord_Key_Info_toXml.h"
#include "lighting/QBaseEffctThread.h"
#include "platform/Clock.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QHash>
#include <QImage>
#include <QPainter>
#include <QTimer>

#include <cstdio>
#include <cstdlib>
#include <ctime>

namespace {

constexpr qint64 ScreenFrameMs = 16;
constexpr qint64 PaintSlackMs = 4;

double threadCpuMs()
{
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return double(ts.tv_sec) * 1e3 + double(ts.tv_nsec) / 1e6;
}

double processCpuMs()
{
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return double(ts.tv_sec) * 1e3 + double(ts.tv_nsec) / 1e6;
}

// The on-screen keyboard as far as the preview reaches it: one colour per key, repainted where it
// changed, at most once per screen frame, after every frame that arrived with the same wake-up has
// been taken (as a widget's update() does).
class BoardStandIn : public QObject
{
    Q_OBJECT

public:
    BoardStandIn(const QImage &picture, const QList<KeyLayoutRecord *> &keys)
        : m_picture(picture.convertToFormat(QImage::Format_ARGB32_Premultiplied))
        , m_canvas(m_picture)
    {
        for (const KeyLayoutRecord *k : keys)
            m_keys.insert(ushort(k->Effectpos), Key{QRect(k->x, k->y, k->width, k->height), QColor(0, 0, 0, 0)});
        m_screen.setSingleShot(true);
        connect(&m_screen, &QTimer::timeout, this, &BoardStandIn::paint);
        m_sincePaint.start();
    }

    QVector<ushort> offsets() const { return QVector<ushort>::fromList(m_keys.keys()); }
    int frames = 0;
    int paints = 0;
    double takeMs = 0;  // CPU spent taking frames over
    double paintMs = 0; // CPU spent painting

public slots:
    void clear()
    {
        for (auto it = m_keys.begin(); it != m_keys.end(); ++it)
            set(it.key(), it.value(), QColor(0, 0, 0, 0));
    }
    void frame(uchar *datas, uchar alpha)
    {
        const double cpu0 = threadCpuMs();
        ++frames;
        for (auto it = m_keys.begin(); it != m_keys.end(); ++it) {
            const int p = it.key();
            set(p, it.value(), datas ? QColor(datas[p], datas[p + 1], datas[p + 2], alpha) : QColor(0, 0, 0, 0));
        }
        std::free(datas);
        takeMs += threadCpuMs() - cpu0;
    }
    void keyFrame(const PreviewKeyFrame &f)
    {
        const double cpu0 = threadCpuMs();
        ++frames;
        if (f.clearFirst)
            clear();
        for (const PreviewKeyColour &k : f.keys) {
            auto it = m_keys.find(k.offset);
            if (it != m_keys.end())
                set(k.offset, it.value(), QColor(k.R, k.G, k.B, k.alpha));
        }
        takeMs += threadCpuMs() - cpu0;
    }

private:
    struct Key
    {
        QRect rect;
        QColor colour;
    };

    void set(ushort offset, Key &key, const QColor &colour)
    {
        if (key.colour == colour)
            return;
        key.colour = colour;
        m_dirty.insert(offset);
        if (m_paintPending)
            return;
        m_paintPending = true;
        // Frames come about a screen frame apart: a repaint that is nearly due is done with them
        // rather than after a wake-up of its own.
        const qint64 wait = ScreenFrameMs - PaintSlackMs - m_sincePaint.elapsed();
        if (wait <= 0)
            QMetaObject::invokeMethod(this, &BoardStandIn::paint, Qt::QueuedConnection);
        else
            m_screen.start(int(wait));
    }

    void paint()
    {
        m_paintPending = false;
        if (m_dirty.isEmpty())
            return;
        m_sincePaint.restart();
        ++paints;
        const double cpu0 = threadCpuMs();
        {
            QPainter p(&m_canvas);
            for (ushort offset : qAsConst(m_dirty)) {
                const Key &key = m_keys[offset];
                p.drawImage(key.rect, m_picture, key.rect);
                if (key.colour.alpha() > 0)
                    p.fillRect(key.rect, key.colour);
            }
        }
        m_dirty.clear();
        paintMs += threadCpuMs() - cpu0;
    }

    QImage m_picture;
    QImage m_canvas;
    QHash<ushort, Key> m_keys;
    QSet<ushort> m_dirty;
    QTimer m_screen;
    QElapsedTimer m_sincePaint;
    bool m_paintPending = false;
};

struct Effect
{
    int code;
    const char *name;
    int pauseMs; // the effect's rest per tick at speed 4
};

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("QT_LOGGING_RULES", "*.debug=false");
    TestSupport::isolateUserFolders();
    QApplication app(argc, argv);
    TestSupport::TestInstall install({QStringLiteral("Products/PRD3")});
    if (!install.isValid()) {
        std::fprintf(stderr, "bench_lighting_preview: no installation data\n");
        return 1;
    }
    setCurrentProductSource([] { return QStringLiteral("PRD3"); });
    Clock::setScale(0.05); // only the effect change's own waits; the animation runs in real time
    const int seconds = qEnvironmentVariableIsSet("VORTAN_BENCH_SECONDS")
                            ? qMax(1, qEnvironmentVariableIntValue("VORTAN_BENCH_SECONDS"))
                            : 3;

    QString infoName, infoId, images, audio, layers;
    short typ = 0;
    uchar diyNum = 0, model = 0;
    QMap<uchar, KeyEffectRecord> effects;
    auto layout = By_KeyBord_Key_Info_toXml().readKeyboardLayout(
        install.filePath(QStringLiteral("Products/PRD3/PRD3_KeyBoed.xml")), &infoName, &infoId, &images, &audio,
        &layers, &typ, &effects, &diyNum, &model);
    const QImage picture(install.filePath(QStringLiteral("Products/PRD3/") + images.section(QLatin1Char('|'), 0, 0)));
    if (picture.isNull() || layout.value(0).isEmpty()) {
        std::fprintf(stderr, "bench_lighting_preview: PRD3's layout or picture is missing\n");
        return 1;
    }
    BoardStandIn board(picture, layout.value(0));
    By_KeyBord_Key_Info_toXml::freeKeyLayoutMap(layout);

    QBaseEffctThread preview;
    preview.setKeyLightOffsets(board.offsets());
    QObject::connect(&preview, &QBaseEffctThread::ClearDisp, &board, &BoardStandIn::clear);
    QObject::connect(&preview, QOverload<uchar *, uchar>::of(&QBaseEffctThread::DispLagEffect), &board,
                     &BoardStandIn::frame);
    QObject::connect(&preview, &QBaseEffctThread::DispKeyFrame, &board, &BoardStandIn::keyFrame);

    const auto idle = [&](int ms) {
        QEventLoop loop;
        QTimer::singleShot(ms, &loop, &QEventLoop::quit);
        loop.exec();
    };

    // What one wake-up of a thread costs this machine: a bare 60 Hz timer, for comparison.
    double baseline = 0;
    {
        QTimer beat;
        beat.setTimerType(Qt::PreciseTimer);
        beat.start(16);
        const double base0 = processCpuMs();
        QElapsedTimer baseWall;
        baseWall.start();
        idle(1000);
        baseline = (processCpuMs() - base0) * 100.0 / double(baseWall.elapsed());
    }

    const Effect list[] = {{81, "FIXED_ON", 200},          {82, "RESPIRE", 30},        {83, "RAINBOW", 30},
                           {85, "RAINDROPS", 30},          {90, "RETRO_SNAKE", 30},    {91, "NEON_STREAM", 30},
                           {93, "SINE_WAVE", 70},          {94, "ROTATING_WINDMILL", 10},
                           {95, "COLORFUL_WATERFALL", 90}, {96, "BLOSSOMING", 10}};
    std::printf("Lighting preview, PRD3 (%d keys), speed 4, brightness 4, multicolour on, %d s per effect\n",
                board.offsets().size(), seconds);
    std::printf("a bare 60 Hz timer costs this machine %.2f %% of one core (not subtracted below)\n\n", baseline);
    std::printf("%-20s %8s %8s %8s %10s %12s %9s\n", "effect", "CPU %", "take %", "paint %", "frames/s", "effect rate",
                "paints/s");
    double worst = 0;
    const char *worstName = "";
    const QStringList only = qEnvironmentVariable("VORTAN_BENCH_EFFECTS").split(QLatin1Char(','), Qt::SkipEmptyParts);
    for (const Effect &e : list) {
        if (!only.isEmpty() && !only.contains(QString::number(e.code)))
            continue;
        preview.on_ChangLightModel(e.code, 1, 4, 4, 255, 0, 0);
        idle(300); // settle
        board.frames = 0;
        board.paints = 0;
        board.takeMs = 0;
        board.paintMs = 0;
        const double cpu0 = processCpuMs();
        QElapsedTimer wall;
        wall.start();
        idle(seconds * 1000);
        const double ms = double(wall.elapsed());
        const double cpu = (processCpuMs() - cpu0) * 100.0 / ms;
        const double fps = board.frames * 1000.0 / ms;
        const double paints = board.paints * 1000.0 / ms;
        preview.On_StopThread();
        std::printf("%-20s %7.2f%% %7.2f%% %7.2f%% %10.1f %12.1f %9.1f\n", e.name, cpu, board.takeMs * 100.0 / ms,
                    board.paintMs * 100.0 / ms, fps, 1000.0 / e.pauseMs, paints);
        if (cpu > worst) {
            worst = cpu;
            worstName = e.name;
        }
    }
    std::printf("\nmost costly: %s at %.2f %% of one core (target < 3 %%): %s\n", worstName, worst,
                worst < 3.0 ? "within target" : "OVER TARGET");
    setCurrentProductSource(nullptr);
    return 0;
}

#include "bench_lighting_preview.moc"
