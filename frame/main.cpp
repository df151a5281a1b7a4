#include "MainWidget.h"

#include "platform/DeviceBackends.h"
#include "platform/SingleInstance.h"

#include <QApplication>
#include <QByteArray>
#include <QCoreApplication>
#include <QFileInfo>

#include <cstring>
#include <vector>

int main(int argc, char *argv[])
{
    // The hub runs on X11 or XWayland: its global hooks need an X server.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "xcb");

    // "--simulate" is the hub's own option: QApplication never sees it.
    bool simulate = qgetenv("VORTAN_SIMULATE") == "1";
    std::vector<char *> args;
    for (int i = 0; i < argc; ++i) {
        if (i > 0 && std::strcmp(argv[i], "--simulate") == 0) {
            simulate = true;
            continue;
        }
        args.push_back(argv[i]);
    }
    int count = int(args.size());
    args.push_back(nullptr);

    QApplication app(count, args.data());

    SingleInstance instance(QCoreApplication::applicationName());
    if (!instance.tryLock())
        return 1;

    selectDeviceBackends(simulate);

    {
        MainWidget window;
        window.show();
        app.exec();
    }
    instance.release();
    return 0;
}
