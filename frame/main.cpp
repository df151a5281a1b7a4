#include "MainWidget.h"

#include "base/CommonHelpers.h"

#include "platform/Clock.h"
#include "platform/DeviceBackends.h"
#include "platform/SingleInstance.h"
#include "platform/registration/UserHome.h"

#include <QApplication>
#include <QByteArray>
#include <QCoreApplication>
#include <QFileInfo>

#include <cstdio>
#include <cstring>
#include <vector>

int main(int argc, char *argv[])
{
    // Before anything builds a folder from the home: an unset or relative HOME would put the
    // autostart entry and Qt's user folders in "/" or below the current folder.
    UserHome::settle();
    // The hub runs on X11 or XWayland: its global hooks need an X server.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "xcb");
    // The hub draws nothing with OpenGL; without this the xcb platform loads its GLX integration
    // and with it the system's GL driver, about half of the hub's resident memory.
    if (qEnvironmentVariableIsEmpty("QT_XCB_GL_INTEGRATION"))
        qputenv("QT_XCB_GL_INTEGRATION", "none");
    // Benchmarks scale the hub's clock to tell its own work from the waits it prescribes.
    bool scaleOk = false;
    const double clockScale = qEnvironmentVariable("VORTAN_CLOCK_SCALE").toDouble(&scaleOk);
    if (scaleOk && clockScale >= 0)
        Clock::setScale(clockScale);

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
    if (!instance.tryLock()) {
        // A running hub is left alone without a word; any other reason the lock can't be had is
        // said, or the hub would seem not to start at all.
        const QString failure = instance.failure();
        if (!failure.isEmpty()) {
            const QString line = QStringLiteral("the hub cannot start: ") + failure;
            std::fprintf(stderr, "%s\n", line.toLocal8Bit().constData());
            writeLog(line);
        }
        return 1;
    }

    selectDeviceBackends(simulate);

    {
        MainWidget window;
        window.show();
        MainWidget::endOnSessionEnd();
        app.exec();
    }
    instance.release();
    return 0;
}
