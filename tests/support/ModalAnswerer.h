#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>

#include <functional>

#include <QWidget>

// Answers a modal dialog from a timer, so flows that ask the user run without a person. Arm it
// before the call that opens the dialog: it polls for the active modal widget (optionally of a
// given class) until its time-out, then acts once on it: clicks a button found by object name,
// types into a line edit first, presses a key, or runs any action.
class ModalAnswerer : public QObject
{
    Q_OBJECT

public:
    explicit ModalAnswerer(int timeoutMs = 10000, QObject *parent = nullptr);
    ~ModalAnswerer() override;

    // Only a modal widget whose class inherits `className` is answered (empty: any).
    ModalAnswerer &forClass(const char *className);
    // Waits this long after the dialog was found before acting (lets its animations run).
    ModalAnswerer &after(int delayMs);

    void clickButton(const QString &buttonName);
    void typeAndClick(const QString &editName, const QString &text, const QString &buttonName);
    void pressKey(int key, const QString &targetName = QString());
    void run(std::function<void(QWidget *)> action);

    bool found() const { return m_found; }
    bool acted() const { return m_acted; }
    QWidget *dialog() const { return m_dialog.data(); }
    // What the dialog looked like when it was found (for tests that check its content).
    QString foundClass() const { return m_class; }

private slots:
    void poll();

private:
    void arm(std::function<void(QWidget *)> action);

    QTimer m_timer;
    int m_timeoutMs;
    int m_elapsedMs = 0;
    int m_delayMs = 0;
    int m_sinceFoundMs = 0;
    QByteArray m_className;
    std::function<void(QWidget *)> m_action;
    QPointer<QWidget> m_dialog;
    QString m_class;
    bool m_found = false;
    bool m_acted = false;
};
