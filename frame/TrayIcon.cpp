#include "TrayIcon.h"

#include "MainWidget.h"
#include "base/PictureWork.h"
#include "base/QXM_Process.h"

#include <QAction>
#include <QApplication>
#include <QIcon>
#include <QImage>
#include <QMenu>
#include <QMutex>
#include <QMutexLocker>
#include <QPixmap>

namespace {
TrayIcon *g_trayIcon = nullptr;
}

TrayIcon *trayIconInstance()
{
    static QMutex creation;
    if (!g_trayIcon) {
        QMutexLocker lock(&creation);
        if (!g_trayIcon)
            g_trayIcon = new TrayIcon;
    }
    return g_trayIcon;
}

TrayIcon::TrayIcon()
{
    mTrayIcon = new QSystemTrayIcon(this);
    connect(mTrayIcon.data(), SIGNAL(activated(QSystemTrayIcon::ActivationReason)), this,
            SLOT(iconIsActived(QSystemTrayIcon::ActivationReason)));
    mMenu = new QMenu;
}

TrayIcon::~TrayIcon()
{
    delete mMenu;
    if (g_trayIcon == this)
        g_trayIcon = nullptr;
}

void TrayIcon::setIcon(QString strIcon)
{
    // The icon is only seen once the window hides to the tray: the picture is read then, not at
    // start-up, where decoding it cost time and a quarter of a megabyte for an icon still hidden.
    mIconPath = strIcon;
    mIconApplied = false;
    if (mTrayIcon && mTrayIcon->isVisible())
        applyIcon();
}

void TrayIcon::applyIcon()
{
    if (!mTrayIcon || mIconApplied)
        return;
    // Read by the painter rather than by QIcon's own loading (see PictureWork.h).
    mTrayIcon->setIcon(QIcon(QPixmap::fromImage(premultipliedPicture(QImage(mIconPath)))));
    mIconApplied = true;
}

void TrayIcon::setMainWidget(QWidget *mainWidget)
{
    mMainWidget = mainWidget;
    mMenu->clear();
    // The entries keep the language of this moment for the whole run.
    QAction *show = mMenu->addAction(QStringLiteral("Drive App"));
    connect(show, &QAction::triggered, this, [this] {
        if (mMainWidget)
            mMainWidget->showNormal();
    });
    QAction *exit = mMenu->addAction(languageTableInstance()->codeById(65));
    connect(exit, &QAction::triggered, this, &TrayIcon::closeAll);
    if (mTrayIcon)
        mTrayIcon->setContextMenu(mMenu);
}

void TrayIcon::setVisible(bool visible)
{
    if (!mTrayIcon)
        return;
    if (visible)
        applyIcon();
    mTrayIcon->setVisible(visible);
}

void TrayIcon::iconIsActived(QSystemTrayIcon::ActivationReason reason)
{
    if (reason != QSystemTrayIcon::DoubleClick && reason != QSystemTrayIcon::Trigger)
        return;
    if (mMainWidget)
        mMainWidget->showNormal();
}

void TrayIcon::closeAll()
{
    if (mTrayIcon) {
        mTrayIcon->hide();
        mTrayIcon->deleteLater();
    }
    // The audio capture and every other listener of W_Close stop before the loop ends.
    if (auto *main = qobject_cast<MainWidget *>(mMainWidget.data()))
        main->emitCloseOnce();
    QCoreApplication::exit(0);
}
