#include "MainWindowLink.h"

#include "CommonHelpers.h"
#include "MainWidget.h"

#include <QMetaObject>

void connectToMainWindow(QObject *sender, const char *signal, const char *slot)
{
    MainWidget *main = GETMAININSTANCE();
    if (!main)
        return;
    const QByteArray normalised = QMetaObject::normalizedSignature(slot + 1);
    if (main->metaObject()->indexOfSlot(normalised.constData()) < 0) {
        writeLog(QStringLiteral("main window has no slot ") + QString::fromLatin1(normalised));
        return;
    }
    QObject::connect(sender, signal, main, slot);
}
