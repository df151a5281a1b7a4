#include "MainWidget.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    // The hub runs on X11 or XWayland: its global hooks need an X server.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "xcb");
    QApplication app(argc, argv);
    MainWidget window;
    window.show();
    app.exec();
    return 0;
}
