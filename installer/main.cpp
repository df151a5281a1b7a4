#include "InstallBase.h"

#include <QApplication>
#include <QThreadPool>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    app.setQuitOnLastWindowClosed(true);
    int result = 0;
    {
        InstallBase window;
        window.show();
        result = app.exec();
        // The window outlives the worker.
        QThreadPool::globalInstance()->waitForDone();
    }
    return result;
}
