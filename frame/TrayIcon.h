#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QSystemTrayIcon>

class QMenu;
class QWidget;

// The notification-area icon that holds the hub while its window is hidden to the tray.
class TrayIcon : public QObject
{
    Q_OBJECT

public:
    ~TrayIcon() override;

    QSystemTrayIcon *systemTrayIcon() const { return mTrayIcon.data(); }
    QMenu *menu() const { return mMenu; }

public slots:
    void iconIsActived(QSystemTrayIcon::ActivationReason reason);
    void setMainWidget(QWidget *mainWidget);
    void setIcon(QString strIcon);
    void setVisible(bool visible);
    void closeAll();

private:
    TrayIcon();
    friend TrayIcon *trayIconInstance();
    void applyIcon();

    QPointer<QWidget> mMainWidget;
    QPointer<QSystemTrayIcon> mTrayIcon;
    QMenu *mMenu = nullptr;
    QString mIconPath;         // the icon given by setIcon, read when the tray icon first shows
    bool mIconApplied = false;
};

// The tray icon object, created on first use.
TrayIcon *trayIconInstance();
