#pragma once

#include "frame/QDottomMessgDlg.h"

#include <QApplication>
#include <QLabel>
#include <QObject>
#include <QPointer>
#include <QPushButton>
#include <QStringList>
#include <QTimer>

#include <functional>

// Answers every message dialog, yes or no, remembering what each said; an action may run first
// (an unplug while the question is up, say), and the dialog may be gone after it.
class MessageWatcher : public QObject
{
public:
    QStringList texts;
    bool answerYes = true;
    std::function<void()> onShown;

    MessageWatcher()
    {
        m_timer.setInterval(5);
        QObject::connect(&m_timer, &QTimer::timeout, this, [this] { poll(); });
        m_timer.start();
    }

private:
    void poll()
    {
        auto *dialog = qobject_cast<QDottomMessgDlg *>(QApplication::activeModalWidget());
        if (!dialog || dialog == m_last)
            return;
        m_last = dialog;
        texts << dialog->messageLabel()->text();
        QPointer<QDottomMessgDlg> held(dialog);
        if (onShown)
            onShown();
        if (!held)
            return;
        if (answerYes)
            held->yesButton()->click();
        else
            held->cancelButton()->click();
    }

    QTimer m_timer;
    QPointer<QDottomMessgDlg> m_last;
};
