#pragma once

#include <QLabel>
#include <QPixmap>

class QTimer;

// The short fade of the window content when a page changes: a snapshot drawn at falling opacity.
class QCaroonMaskLabel : public QLabel
{
    Q_OBJECT

public:
    explicit QCaroonMaskLabel(QWidget *parent = nullptr);
    ~QCaroonMaskLabel() override;

    // Starts (or restarts) the fade on a fresh snapshot of the parent.
    void start();

    QTimer *timer() const { return mTimer; }
    float mOpacity = 1.0f;
    QPixmap mSnapshot;

public slots:
    void handleTimeout();

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void finish();
    QTimer *mTimer = nullptr;
};

// The fade overlay of the running fade, or null.
QCaroonMaskLabel *caroonMaskInstance();
// Starts the fade over `widget`, creating the overlay when none runs.
void fadeOutWidget(QWidget *widget);
