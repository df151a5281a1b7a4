#include "MainWidget.h"

#include "CommonHelpers.h"
#include "QXM_Process.h"

#include <QPointer>
#include <QSettings>

namespace {

QPointer<MainWidget> g_mainInstance;

std::function<QString()> &productDirProvider()
{
    static std::function<QString()> provider;
    return provider;
}

QString productFolder(const QString &name)
{
    return appDirPath() + QStringLiteral("/Products/") + name;
}

} // namespace

MainWidget *GETMAININSTANCE()
{
    return g_mainInstance.data();
}

MainWidget::MainWidget(QWidget *parent)
    : QWidget(parent)
{
    g_mainInstance = this;
}

MainWidget::~MainWidget()
{
    if (g_mainInstance == this)
        g_mainInstance = nullptr;
}

void MainWidget::setCurrentProductDirProvider(std::function<QString()> provider)
{
    productDirProvider() = std::move(provider);
}

QString MainWidget::productName() const
{
    return ProductName;
}

QString MainWidget::productDirPath() const
{
    return productFolder(ProductName);
}

QString MainWidget::userConfigDirPath() const
{
    return productFolder(ProductName) + QStringLiteral("/UserConfig");
}

QString MainWidget::macroDirPath() const
{
    return productFolder(ProductName) + QStringLiteral("/moidefConfig");
}

QString MainWidget::productDataIniPath()
{
    if (ProductName.isEmpty()) {
        const auto &provider = productDirProvider();
        if (provider)
            ProductName = provider();
    }
    if (ProductName.isEmpty())
        return QString();
    return productFolder(ProductName) + QLatin1Char('/') + ProductName + QStringLiteral("_data.ini");
}

QSettings *MainWidget::productDataIni()
{
    const QString path = productDataIniPath();
    auto *settings = new QSettings(path, QSettings::IniFormat);
    settings->setIniCodec("utf-8");
    return settings;
}

QSettings *MainWidget::appDataIni() const
{
    auto *settings = new QSettings(appDirPath() + QStringLiteral("/data.ini"), QSettings::IniFormat);
    settings->setIniCodec("utf-8");
    return settings;
}

QString MainWidget::textById(int id) const
{
    return languageTableInstance()->codeById(id);
}
