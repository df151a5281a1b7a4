/*
 * Builds a mouse's device page from three pages stacked in one tab widget whose tab bar is hidden,
 * chosen by three left buttons whose group ids equal the tab indices. loadProductPage fills the
 * pages from the product folder under "Products" and the active user configuration, and
 * setDpiLevels hands the device's levels to the DPI page. Emptying runs through the Cleartabs and
 * Exit signals, which the pages' clear slots follow. Each Cleartabs also raises mClears, so a load
 * that waited with events can tell it was emptied meanwhile. Hovering a left button shows its hint
 * through the main window.
 */
#include "QLStyleMouseTabWidget.h"
#include "ui_QLStyleMouseTabWidget.h"

#include "DpiLevels.h"
#include "MainWidget.h"
#include "QDpiEditPage.h"
#include "QLStyleBoraWidget.h"
#include "base/CommonHelpers.h"
#include "base/QXM_Process.h"
#include "device/files/ProductDataIni.h"
#include "frame/HiddenTabs.h"
#include "lighting/QMouseLightEditPage.h"

#include <QButtonGroup>
#include <QEvent>
#include <QSettings>
#include <QTabBar>

#include <memory>

namespace {
// The hint of each left button (by group id).
const int kHints[] = {190, 189, 187};
} // namespace

QLStyleMouseTabWidget::QLStyleMouseTabWidget(QWidget *parent)
    : QWidget(parent)
    , ui(new Ui::QLStyleMouseTabWidget)
{
    mButtonGroup = new QButtonGroup(this);
    ui->setupUi(this);

    // Connected before any page's clear slot, so the count has already risen when a page empties;
    // loadProductPage compares it across its waiting read.
    connect(this, &QLStyleMouseTabWidget::Cleartabs, this, [this] { ++mClears; });
    mBoraWidget = new QLStyleBoraWidget;
    connect(this, &QLStyleMouseTabWidget::Cleartabs, mBoraWidget, &QLStyleBoraWidget::on_ClearItems);
    ui->MaIntabwidget->addTab(mBoraWidget, QStringLiteral("LStyleBoraWidget"));

    mDpiEditPage = new QDpiEditPage;
    mDpiEditPage->setObjectName(QStringLiteral("mDpiEditPage"));
    connect(this, &QLStyleMouseTabWidget::Cleartabs, mDpiEditPage, &QDpiEditPage::on_ClearuiPage);
    ui->MaIntabwidget->addTab(mDpiEditPage, QStringLiteral("DpiEditPage"));
    ui->MaIntabwidget->tabBar()->hide();

    mLightEditPage = new QMouseLightEditPage;
    mLightEditPage->setObjectName(QStringLiteral("LightEditPage"));
    ui->MaIntabwidget->addTab(mLightEditPage, QStringLiteral("LightEditPage"));
    // With the tab bar hidden, the left buttons and on_ReTabWidgetPage are the only ways between
    // the pages.
    ui->MaIntabwidget->tabBar()->hide();
    keepTabKeysOut(ui->MaIntabwidget);
    connect(mLightEditPage, &QMouseLightEditPage::HideLampEffect, this, &QLStyleMouseTabWidget::on_HideLampEffect);

    ui->ButDpi->installEventFilter(this);
    ui->ButConfig->installEventFilter(this);
    ui->ButLight->installEventFilter(this);

    connect(ui->ButExit, &QPushButton::clicked, this, &QLStyleMouseTabWidget::ButExit_on_clicked);
    // Each id is also the index of the tab it shows, in the order the pages were added;
    // on_ReTabWidgetPage and eventFilter rely on the same numbering.
    mButtonGroup->addButton(ui->ButDpi, 0);
    mButtonGroup->addButton(ui->ButConfig, 1);
    mButtonGroup->addButton(ui->ButLight, 2);
    connect(mButtonGroup, &QButtonGroup::idClicked, this, &QLStyleMouseTabWidget::butlefit_on_buttonClicked);
    connect(this, &QLStyleMouseTabWidget::Exit, mLightEditPage, &QMouseLightEditPage::on_ClearMapBuff);
    connect(mDpiEditPage, &QDpiEditPage::ReTabWidgetPage, this, &QLStyleMouseTabWidget::on_ReTabWidgetPage);
    connect(mBoraWidget, &QLStyleBoraWidget::ConfigDataChange, this, &QLStyleMouseTabWidget::on_ConfigDataChange);
}

QLStyleMouseTabWidget::~QLStyleMouseTabWidget()
{
    mBoraWidget->close();
    mDpiEditPage->close();
    mLightEditPage->close();
    delete ui;
}

int QLStyleMouseTabWidget::currentTab() const
{
    return ui->MaIntabwidget->currentIndex();
}

void QLStyleMouseTabWidget::loadProductPage(const QString &productDir)
{
    const QString product = appDirPath() + QStringLiteral("/Products/") + productDir;
    mBoraWidget->loadFunctionTabs(product + QStringLiteral("/ConfigItemList.xml"));

    QString layoutPath;
    if (MainWidget *main = GETMAININSTANCE()) {
        std::unique_ptr<QSettings> settings(main->productDataIni());
        // A name that would leave the configuration folder names no layout.
        layoutPath = ProductDataIni::activeUserConfigPath(*settings, product);
        if (layoutPath.isEmpty())
            layoutPath = main->userConfigDirPath() + QStringLiteral("/.xml");
    }
    mBoraWidget->loadLineLayout(layoutPath);
    mBoraWidget->productFolder = product;

    mLightEditPage->loadMouseLightConfig();
    // The read waits with events: a mouse that leaves meanwhile has its pages emptied, and what
    // is built after that would stay beside what the next opening builds.
    const int clears = mClears;
    mLightEditPage->readMouseLightState();
    // A changed count means the page was released during the read: returning leaves the DPI parts
    // unbuilt, so the next load starts from empty pages.
    if (mClears != clears)
        return;
    mBoraWidget->loadDpiDescription(product + QStringLiteral("/DpiEditConfig.xml"));
    mDpiEditPage->loadDpiPage(productDir);

    // Each load opens on the first tab with its button checked and the lighting page hidden.
    ui->MaIntabwidget->setCurrentIndex(0);
    ui->ButDpi->setChecked(true);
    mLightEditPage->hide();
}

void QLStyleMouseTabWidget::setDpiLevels(const QVector<DpiLevelRecord> &levels, int current)
{
    mDpiEditPage->setLevelValues(levels);
    // The current level is placed among at most MaxLevels entries, however many the device sent.
    const int count = qMin(levels.size(), DpiLevels::MaxLevels);
    mDpiEditPage->on_SetDeflutDpi(uchar(DpiLevels::currentPointFor(current, count)));
}

void QLStyleMouseTabWidget::releaseMousePage()
{
    // Empties the page without navigating, unlike the exit button, which first turns the window to
    // the device list.
    emit Cleartabs();
    emit Exit();
}

void QLStyleMouseTabWidget::ButExit_on_clicked()
{
    if (MainWidget *main = GETMAININSTANCE())
        main->toDeviceListPage();
    emit Cleartabs();
    emit Exit();
}

void QLStyleMouseTabWidget::on_ReTabWidgetPage(uchar PageId)
{
    ui->MaIntabwidget->setCurrentIndex(PageId);
    // The page id doubles as the button id, so the matching left button is checked as if it had
    // been clicked; an id with no button leaves the checks as they were.
    if (QAbstractButton *button = mButtonGroup->button(PageId))
        button->setChecked(true);
    if (MainWidget *main = GETMAININSTANCE())
        main->fadeOutBackground(300);
}

void QLStyleMouseTabWidget::butlefit_on_buttonClicked(int buttonId)
{
    ui->MaIntabwidget->setCurrentIndex(buttonId);
}

void QLStyleMouseTabWidget::on_HideLampEffect(bool hide)
{
    ui->ButLight->setVisible(!hide);
}

void QLStyleMouseTabWidget::on_RefreshLangual()
{
    // The lighting page follows later switches by itself, but a page built after the start-up
    // language was applied missed that one: its title kept its built-in Chinese caption.
    mLightEditPage->on_RefreshLangual();
}

void QLStyleMouseTabWidget::on_ConfigDataChange()
{
}

bool QLStyleMouseTabWidget::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::Enter) {
        // The id is -1 for an object outside the group; the range check keeps the kHints index
        // inside its three entries, and a hidden lighting button shows no hint.
        const int id = mButtonGroup->id(qobject_cast<QAbstractButton *>(watched));
        const bool hidden = watched == ui->ButLight && ui->ButLight->isHidden();
        if (id >= 0 && id < 3 && !hidden) {
            if (MainWidget *main = GETMAININSTANCE())
                main->showInfotext(languageTableInstance()->codeById(kHints[id]));
        }
    } else if (event->type() == QEvent::Leave) {
        if (MainWidget *main = GETMAININSTANCE())
            main->closeTransientPopup();
    }
    // Returns false, so the buttons still receive their own enter and leave events.
    return false;
}
