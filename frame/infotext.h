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
