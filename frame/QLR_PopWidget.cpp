/*
 * Shows one self-closing notice at a time. showValueToast creates it or reuses the weakly held
 * one, sizes and places it, and restarts a 20 ms timer. Each tick grows mShrink by 6 until the
 * blue bar is gone; the notice then clears g_notice, hides and closes, which deletes it.
 */
#include "QLR_PopWidget.h"

#include "AppFont.h"
#include "base/CommonHelpers.h"

#include <QCursor>
#include <QGuiApplication>
#include <QPainter>
#include <QPointer>
#include <QScreen>
#include <QTimer>

namespace {
QPointer<QLR_PopWidget> g_notice;
// Room left and right of the text inside the plate.
constexpr int TextMargin = 10;
}

QLR_PopWidget *QLR_PopWidget::current()
{
    return g_notice.data();
}

QRect QLR_PopWidget::screenFor(const QPoint &cursor)
{
    // Takes the first screen whose geometry holds the point; with no primary screen either, a
    // fixed default rectangle is returned.
    for (QScreen *screen : QGuiApplication::screens()) {
        if (screen->geometry().contains(cursor))
            return screen->geometry();
    }
    QScreen *primary = QGuiApplication::primaryScreen();
    return primary ? primary->geometry() : QRect(0, 0, 1920, 1080);
}

QLR_PopWidget::QLR_PopWidget()
    : QWidget(nullptr)
{
    setWindowFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowMinimizeButtonHint);
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_DeleteOnClose);
    setFont(*appFont(20));
    const QRect screen = screenFor(QCursor::pos());
    move(screen.right() - 279, screen.bottom() - 109);
    resize(270, 30);
    mTimer = new QTimer(this);
    mTimer->setInterval(20);
    connect(mTimer, SIGNAL(timeout()), this, SLOT(on_timeout()));
}

QLR_PopWidget::~QLR_PopWidget()
{
    mTimer->stop();
    if (g_notice == this)
        g_notice = nullptr;
}

void QLR_PopWidget::showValueToast(QString title, QString text)
{
    if (!g_notice)
        g_notice = new QLR_PopWidget;
    QLR_PopWidget *notice = g_notice.data();
    // 15 pixels a character is the notice's own measure, but the text is drawn at 20 pixels: wide
    // characters (Chinese) need more, so the width is at least what the font says the text takes.
    int width = qMax(15 * int(text.length()), notice->textWidth(text));
    // With 30 characters the width is at least 450, so the notice moves to end about 9 pixels in
    // from the screen's right edge with its bottom on the screen's bottom. With 10 characters it
    // is 150 and, unless the font needs more, widened to 270 with the position left as it was.
    if (width >= 270) {
        const QRect screen = screenFor(QCursor::pos());
        notice->move(screen.right() - width - 9, screen.top() + screen.height() - 50);
    } else {
        width = 270;
    }
    notice->resize(width, 50);
    notice->mTitle = title;
    notice->mText = text;
    notice->show();
    // Reset together with the restart, so a new text runs the full countdown again.
    notice->mShrink = 0;
    notice->mTimer->start();
}

int QLR_PopWidget::textWidth(const QString &text) const
{
    return fontMetrics().horizontalAdvance(text) + 2 * TextMargin;
}

void QLR_PopWidget::on_timeout()
{
    mShrink += 6;
    // At width 270 the 46th tick, 920 ms in, makes the remainder negative and ends the notice.
    if (width() - int(mShrink) >= 0) {
        update();
        return;
    }
    mTimer->stop();
    if (g_notice == this)
        g_notice = nullptr;
    hide();
    close();
}

void QLR_PopWidget::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(10, 11, 12));
    painter.drawRoundedRect(rect(), 5, 5);
    painter.setBrush(QColor(48, 82, 132));
    painter.drawRoundedRect(QRect(0, 0, qMax(0, width() - int(mShrink)), height()), 5, 5);
    painter.setPen(Qt::white);
    painter.drawText(QRect(QPoint(0, 10), QPoint(width() - 1, height() / 2 + 9)), Qt::AlignCenter,
                     mText);
}
