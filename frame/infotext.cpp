/*
 * A speech-bubble label that fades in. hintSize and fittedSize size it from its text, placeFor
 * sets it above the cursor within the screen's available area, and on_showAction restarts the fade
 * from alpha 0.
 */
#include "infotext.h"

#include <QGuiApplication>
#include <QPainter>
#include <QPainterPath>
#include <QScreen>
#include <QTimer>

namespace {
// Room left and right of the text inside the bubble's body.
constexpr int TextMargin = 10;
} // namespace

infotext::infotext(QWidget *parent)
    : QLabel(parent)
{
    setWindowFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowMinimizeButtonHint
                   | Qt::WindowStaysOnTopHint);
    setAttribute(Qt::WA_TranslucentBackground);
    mTimer = new QTimer(this);
    mTimer->setInterval(10);
    connect(mTimer, SIGNAL(timeout()), this, SLOT(on_TimeOut()));
}

infotext::~infotext()
{
    mTimer->stop();
    delete mTimer;
}

QSize infotext::hintSize(const QString &text)
{
    bool cjk = false;
    for (const QChar c : text) {
        if (c.unicode() >= 0x4E00 && c.unicode() <= 0x9FA5) {
            cjk = true;
            break;
        }
    }
    // Short texts still get five characters of room: "OK" in Latin letters gives 40 x 50.
    const int length = qMax(5, int(text.length()));
    return QSize(length * (cjk ? 13 : 8), 50);
}

QSize infotext::fittedSize(const QString &text) const
{
    QSize size = hintSize(text);
    size.setWidth(qMax(size.width(), fontMetrics().horizontalAdvance(text) + 2 * TextMargin));
    return size;
}

QPoint infotext::placeFor(const QSize &size, const QPoint &cursor)
{
    QPoint at(cursor.x() - size.width() / 2, cursor.y() - size.height());
    QScreen *screen = QGuiApplication::screenAt(cursor);
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    if (!screen)
        return at;
    const QRect area = screen->availableGeometry();
    // If the hint is wider than the area, the inner clamp falls below the left edge and the outer
    // one sets it at the left edge. Only the top is guarded, so a cursor at y 20 puts a 50-high
    // hint at the top edge, not at -30.
    at.setX(qMax(area.left(), qMin(at.x(), area.left() + area.width() - size.width())));
    at.setY(qMax(area.top(), at.y()));
    return at;
}

void infotext::on_showAction()
{
    mFadingIn = true;
    mAlpha = 0;
    mTimer->start();
}

void infotext::on_TimeOut()
{
    if (mFadingIn) {
        mAlpha += 10;
        // The alpha climbs 0, 10, ... 250; on the 26th tick 260 is capped to 255 and the timer
        // stops.
        if (mAlpha > 254) {
            mAlpha = 255;
            mTimer->stop();
        }
    }
    update();
}

void infotext::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    const QColor body(41, 42, 43, mAlpha);
    const int w = width();
    const int h = height();
    // The body fills the top 70 % of the height, and the pointer's tip is at 85 %: for 100 x 50,
    // the body is 35 high and the tip is at (50, 42.5).
    const int b = int(h * 0.7);
    painter.setBrush(body);
    painter.drawRoundedRect(QRect(0, 0, w, b), 5, 5);
    const double half = w / 2;
    QPainterPath pointer;
    pointer.moveTo(half + 0.1 * w, 0.8 * b);
    pointer.lineTo(half, 0.85 * h);
    pointer.lineTo(half - 0.1 * w, 0.8 * b);
    pointer.closeSubpath();
    painter.drawPath(pointer);
    painter.setPen(QColor(255, 255, 255, mAlpha));
    painter.drawText(QRect(0, int(h / 4.0), w, b - int(h / 4.0)), Qt::AlignHCenter | Qt::AlignTop,
                     text());
}
