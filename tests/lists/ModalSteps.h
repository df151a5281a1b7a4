#pragma once

#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QTimer>
#include <QWidget>

#include <functional>

class QDottomMessgDlg;

// Answers the modal dialogs of one flow in order: each step names the class of the dialog it
// expects and what to do with it. A dialog is answered once; the next step waits for the next
// dialog. Message dialogs answered with message() record their texts in `messages`.
class ModalSteps : public QObject
{
    Q_OBJECT

public:
    explicit ModalSteps(QObject *parent = nullptr);
    ~ModalSteps() override;

    ModalSteps &then(const char *className, std::function<void(QWidget *)> action);

    // A message dialog: its text is recorded, then its (first) button is clicked.
    ModalSteps &message();
    // The configuration panel's name dialog: types `name` and confirms (cancels when empty).
    ModalSteps &copyName(const QString &name);
    // The one-line text prompt: types `text` and confirms (cancels when empty).
    ModalSteps &prompt(const QString &text);
    // The new-configuration name dialog: types `name`, then runs `finish` on it.
    ModalSteps &configName(const QString &name, std::function<void(QWidget *)> finish);

    // Steps answered so far, and whether all were.
    int answered() const { return m_next; }
    bool allAnswered() const { return m_next == m_steps.size(); }
    // The texts of the message dialogs answered, in order.
    QStringList messages;

private slots:
    void poll();

private:
    struct Step {
        QByteArray className;
        std::function<void(QWidget *)> action;
    };
    QVector<Step> m_steps;
    int m_next = 0;
    QPointer<QWidget> m_last;
    QTimer m_timer;
};
