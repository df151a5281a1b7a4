/*
 * Drives a timer that, once armed by one of the answering methods, polls for the active modal
 * widget, takes the first visible one that passes the class filter, waits the configured delay and
 * then runs the stored action on it once. Time is counted in timer intervals, not by a clock.
 * forClass() and after() only set fields, so they belong before arming. Re-arming resets the found
 * and acted flags, so one answerer can serve several dialogs in turn.
 */
#include "ModalAnswerer.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLineEdit>
#include <QtTest/QTest>
#include <QWidget>

ModalAnswerer::ModalAnswerer(int timeoutMs, QObject *parent)
    : QObject(parent)
    , m_timeoutMs(timeoutMs)
{
    m_timer.setInterval(20);
    connect(&m_timer, &QTimer::timeout, this, &ModalAnswerer::poll);
}

ModalAnswerer::~ModalAnswerer() = default;

ModalAnswerer &ModalAnswerer::forClass(const char *className)
{
    m_className = className;
    return *this;
}

ModalAnswerer &ModalAnswerer::after(int delayMs)
{
    m_delayMs = delayMs;
    return *this;
}

void ModalAnswerer::arm(std::function<void(QWidget *)> action)
{
    m_action = std::move(action);
    m_elapsedMs = 0;
    m_found = m_acted = false;
    m_timer.start();
}

void ModalAnswerer::clickButton(const QString &buttonName)
{
    arm([buttonName](QWidget *dialog) {
        if (auto *button = dialog->findChild<QAbstractButton *>(buttonName))
            button->click();
    });
}

void ModalAnswerer::typeAndClick(const QString &editName, const QString &text,
                                 const QString &buttonName)
{
    arm([editName, text, buttonName](QWidget *dialog) {
        if (auto *edit = dialog->findChild<QLineEdit *>(editName))
            edit->setText(text);
        if (!buttonName.isEmpty()) {
            if (auto *button = dialog->findChild<QAbstractButton *>(buttonName))
                button->click();
        }
    });
}

void ModalAnswerer::pressKey(int key, const QString &targetName)
{
    arm([key, targetName](QWidget *dialog) {
        QWidget *target = dialog;
        if (!targetName.isEmpty()) {
            if (auto *w = dialog->findChild<QWidget *>(targetName))
                target = w;
        }
        QTest::keyClick(target, Qt::Key(key));
    });
}

void ModalAnswerer::run(std::function<void(QWidget *)> action)
{
    arm(std::move(action));
}

void ModalAnswerer::poll()
{
    m_elapsedMs += m_timer.interval();
    // The time-out only applies while searching; once a dialog is found, only the delay decides
    // when to act.
    if (!m_found && m_elapsedMs > m_timeoutMs) {
        m_timer.stop();
        return;
    }
    if (!m_found) {
        QWidget *modal = QApplication::activeModalWidget();
        if (!modal || !modal->isVisible())
            return;
        if (!m_className.isEmpty() && !modal->inherits(m_className.constData()))
            return;
        m_found = true;
        m_dialog = modal;
        m_class = QString::fromLatin1(modal->metaObject()->className());
        m_sinceFoundMs = 0;
    } else {
        m_sinceFoundMs += m_timer.interval();
    }
    // With after(50), the tick that finds the dialog sets the count to 0, and the action runs
    // three ticks later, at 60.
    if (m_sinceFoundMs < m_delayMs)
        return;
    m_timer.stop();
    // The dialog may have closed during the delay; the timer still stops, and acted() stays false.
    if (m_dialog && m_action) {
        m_acted = true;
        m_action(m_dialog.data());
    }
}
