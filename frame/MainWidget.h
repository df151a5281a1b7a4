#pragma once

#include <QString>
#include <QWidget>

#include <functional>

class QSettings;

// The hub's main window. It knows the current product (`ProductName`, the product's folder name
// under "Products/") and hands out the paths and settings files built from it.
class MainWidget : public QWidget
{
    Q_OBJECT

public:
    explicit MainWidget(QWidget *parent = nullptr);
    ~MainWidget() override;

    // The current product's folder name under "Products/". Written on the GUI thread only.
    QString ProductName;

    QString productName() const;
    QString productDirPath() const;
    QString userConfigDirPath() const;
    QString macroDirPath() const;
    // The product's data file "<app>/Products/<name>/<name>_data.ini"; the caller deletes it. With
    // no product and no current device: a QSettings without a file (reads give the defaults,
    // nothing is written, status() after sync() reports the failure).
    QSettings *productDataIni();
    // The path productDataIni() opens (empty when it would open none), so device tasks can copy it
    // when they are requested and open their own QSettings in their thread.
    QString productDataIniPath();
    // The hub settings file "<app>/data.ini"; the caller deletes it.
    QSettings *appDataIni() const;

    QString textById(int id) const;

    // How the window learns the current device's product folder (`ProductDir` of its catalogue
    // record) when no product is set yet; the device list page installs it.
    static void setCurrentProductDirProvider(std::function<QString()> provider);
};

MainWidget *GETMAININSTANCE();
