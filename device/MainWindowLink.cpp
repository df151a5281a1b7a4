/*
 * Both helpers find the main window through GETMAININSTANCE and return when there is none; one
 * checks that the slot exists before connecting, the other posts a queued call to showMessageBox.
 */
#include "MainWindowLink.h"

#include "base/CommonHelpers.h"
#include "MainWidget.h"

#include <QColor>
#include <QMetaObject>

void connectToMainWindow(QObject *sender, const char *signal, const char *slot)
{
    MainWidget *main = GETMAININSTANCE();
    if (!main)
        return;
    // `slot + 1` skips the code character that the SLOT macro puts before the signature, so the
    // bare name can be looked up among the window's slots.
    const QByteArray normalised = QMetaObject::normalizedSignature(slot + 1);
    if (main->metaObject()->indexOfSlot(normalised.constData()) < 0) {
        writeLog(QStringLiteral("main window has no slot ") + QString::fromLatin1(normalised));
        return;
    }
    QObject::connect(sender, signal, main, slot);
}

void showMessageOnMainWindow(const QColor &colour, const QString &text, bool oneButton)
{
    MainWidget *main = GETMAININSTANCE();
    if (!main)
        return;
    QMetaObject::invokeMethod(main, "showMessageBox", Qt::QueuedConnection, Q_ARG(QColor, colour),
                              Q_ARG(QString, text), Q_ARG(bool, oneButton));
}
