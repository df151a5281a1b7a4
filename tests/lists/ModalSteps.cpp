/*
 * Drives a test through a chain of modal dialogs by polling every 10 ms for the application's
 * active modal widget and handing it to the next queued step when its class matches. Steps are
 * queued with then() or the helpers built on it, and they run once each, in order. m_next counts
 * the steps started. m_last remembers the dialog already answered so it is not answered twice
 * while it closes. Each action runs from a zero-delay single shot, so an action that opens the
 * next modal dialog leaves the timer free to find it.
 */
#include "ModalSteps.h"

#include "QDottomMessgDlg.h"
#include "QInputDialog.h"
#include "QInputDialogCopy.h"
#include "pages/QGenderConfigInput.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

ModalSteps::ModalSteps(QObject *parent)
    : QObject(parent)
{
    // Polling starts at construction, so steps must be queued before the flow under test opens its
    // first dialog.
    m_timer.setInterval(10);
    connect(&m_timer, &QTimer::timeout, this, &ModalSteps::poll);
    m_timer.start();
}

ModalSteps::~ModalSteps() = default;

ModalSteps &ModalSteps::then(const char *className, std::function<void(QWidget *)> action)
{
    // The class name is later matched with QObject::inherits, so a dialog of a subclass also
    // satisfies the step.
    m_steps.append({QByteArray(className), std::move(action)});
    return *this;
}

ModalSteps &ModalSteps::message()
{
    return then("QDottomMessgDlg", [this](QWidget *w) {
        auto *dialog = static_cast<QDottomMessgDlg *>(w);
        // The label text is read before the click, because clicking yes closes the dialog.
        messages.append(dialog->messageLabel()->text());
        dialog->yesButton()->click();
    });
}

ModalSteps &ModalSteps::copyName(const QString &name)
{
    return then("QInputDialogCopy", [name](QWidget *w) {
        auto *dialog = static_cast<QInputDialogCopy *>(w);
        // The text is set even when empty. An empty name then picks the button named "But_Concel",
        // so copyName("") answers by cancelling.
        dialog->inputEdit()->setText(name);
        dialog->findChild<QPushButton *>(name.isEmpty() ? QStringLiteral("But_Concel")
                                                        : QStringLiteral("But_Confirm"))
            ->click();
    });
}

ModalSteps &ModalSteps::prompt(const QString &text)
{
    // inherits() compares against the meta-object's class name, which carries the namespace, so
    // the qualified name is needed here.
    return then("Vortan::QInputDialog", [text](QWidget *w) {
        auto *dialog = static_cast<Vortan::QInputDialog *>(w);
        dialog->inputEdit()->setText(text);
        dialog->findChild<QPushButton *>(text.isEmpty() ? QStringLiteral("But_Concel")
                                                        : QStringLiteral("But_Confirm"))
            ->click();
    });
}

ModalSteps &ModalSteps::configName(const QString &name, std::function<void(QWidget *)> finish)
{
    return then("QGenderConfigInput", [name, finish](QWidget *w) {
        static_cast<QGenderConfigInput *>(w)->lineEdit()->setText(name);
        // finish gets the same dialog with the name already typed, so the caller decides how it is
        // closed.
        finish(w);
    });
}

void ModalSteps::poll()
{
    QWidget *modal = QApplication::activeModalWidget();
    if (!modal || !modal->isVisible()) {
        // Forgetting the last dialog once no modal is showing lets the same widget object be
        // answered again if it is shown later.
        m_last = nullptr;
        return;
    }
    // Still the dialog answered last (closing, or its animation running).
    if (modal == m_last.data())
        return;
    // A modal of another class does not skip the step. The step waits for a later dialog, and
    // allAnswered() stays false until it runs.
    if (m_next >= m_steps.size() || !modal->inherits(m_steps.at(m_next).className.constData()))
        return;
    m_last = modal;
    // The step is copied and m_next advanced before the action runs, so answered() already counts
    // it.
    const Step step = m_steps.at(m_next++);
    // Run outside this timer's slot: a timer does not fire again while its slot runs, and the
    // action may open the next dialog itself.
    QPointer<QWidget> dialog(modal);
    // The QPointer turns into null if the dialog is deleted before the zero-delay shot fires, and
    // the action is then skipped.
    QTimer::singleShot(0, this, [dialog, step] {
        if (dialog)
            step.action(dialog.data());
    });
}
