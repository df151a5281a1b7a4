#pragma once

#include <QLabel>

class QTimer;

// The speech-bubble hint shown above the mouse cursor while it rests on a control; fades in.
class infotext : public QLabel
{
    Q_OBJECT

public:
    explicit infotext(QWidget *parent = nullptr);
    ~infotext() override;

    int alpha() const { return mAlpha; }

    // The hint's size for `text`: its length (at least 5) times 13 pixels when it holds a CJK
    // ideograph (U+4E00 to U+9FA5), else times 8; 50 high.
    static QSize hintSize(const QString &text);

    // hintSize, widened when the text in the hint's own font is wider than that: the character
    // widths above were chosen for the maker's font, and the fallback fonts' Latin letters are
    // wider than 8 pixels, so a longer hint would lose letters at both ends.
    QSize fittedSize(const QString &text) const;

    // Where the hint for `size` goes with the cursor at `cursor`: the middle of its bottom edge at
    // the cursor, moved only as far as it takes to keep it whole on the cursor's screen (a window at
    // the screen's left edge, such as a maximised one, has its first buttons there).
    static QPoint placeFor(const QSize &size, const QPoint &cursor);

public slots:
    void on_showAction();
    void on_TimeOut();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QTimer *mTimer = nullptr;
    quint16 mAlpha = 0;
    bool mFadingIn = false;
};
