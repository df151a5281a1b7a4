#pragma once

#include <QEvent>
#include <QObject>
#include <QTimer>
#include <QWidget>

#include <functional>

// Runs an action from the event loop once the watched widget shows (the grey mask: the wait of a
// device write or of a message's build has begun).
class OnShow : public QObject
{
public:
    OnShow(QWidget *watched, std::function<void()> action)
        : mAction(std::move(action))
    {
        watched->installEventFilter(this);
    }
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Show && mAction) {
            watched->removeEventFilter(this);
            QTimer::singleShot(0, this, [this] {
                const std::function<void()> action = std::move(mAction);
                mAction = nullptr;
                action();
            });
        }
        return false;
    }

private:
    std::function<void()> mAction;
};
