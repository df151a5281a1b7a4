#include "InstallBase.h"
#include "UserHome.h"

#include <QApplication>
#include <QThreadPool>

int main(int argc, char *argv[])
{
    // The default install folder, the shortcuts and the install record are built from the home:
    // an unset or relative HOME would give "//VORTAN" or a folder below the current one.
    UserHome::settle();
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
