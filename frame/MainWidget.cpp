#include "MainWidget.h"
#include "ui_MainWidget.h"

#include "base/CommonHelpers.h"
#include "base/CurrentProduct.h"
#include "BackdropShadow.h"
#include "HiddenTabs.h"
#include "QAnimationEffectsLable.h"
#include "QCaroonMaskLabel.h"
#include "QDottomMessgDlg.h"
#include "QGlobalSetWidget.h"
#include "QLR_PopWidget.h"
#include "QLeftMenuPop.h"
#include "QMaskGrayLabel.h"
#include "QTitleWin.h"
#include "QWaitLabel.h"
#include "QWaitingAnimationDlg.h"
#include "base/QXM_Process.h"
#include "TrayIcon.h"
#include "infotext.h"
#include "platform/Clock.h"
#include "platform/EndRequests.h"
#include "platform/TrayAvailability.h"

#include "device/HID_API.h"
#include "device/QHid_Threads_Manage.h"
#include "macros/QEditPage.h"
#include "pages/QDpiEditPage.h"
#include "pages/QLStyleKeybordTabWidget.h"
#include "pages/QLStyleMouseTabWidget.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QCloseEvent>
#include <QCursor>
#include <QGuiApplication>
#include <QPainter>
#include <QScreen>
#include <QScopedPointer>
#include <QSettings>
#include <QStackedWidget>
#include <QStyle>
#include <QTabBar>
#include <QThread>
#include <QTimer>

#include <exception>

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

// Watches a page being built inside the page container. A widget that polishes itself while its
// page is still being built (a scroll area's bars ask for their size as they are made) takes its
// style from the style sheets set so far, and a style sheet set afterwards on a widget above it
// that is not polished yet restyles nothing below. Moving the finished page into the container
// used to restyle everything; now each widget is noted with the style sheets over it when it was
// last styled (polished, or restyled by Qt), and restyled when the page is done if those have
// changed since.
class EarlyPolishWatch : public QObject
{
public:
    EarlyPolishWatch() { QCoreApplication::instance()->installEventFilter(this); }

    ~EarlyPolishWatch() override
    {
        QCoreApplication::instance()->removeEventFilter(this);
        // In the order the widgets were first polished: a widget before those inside it.
        for (const Styled &s : qAsConst(mStyled)) {
            QWidget *widget = s.widget.data();
            if (!widget || sheetsOver(widget) == s.sheets)
                continue;
            QStyle *style = widget->style();
            style->unpolish(widget);
            style->polish(widget);
            QEvent change(QEvent::StyleChange);
            QCoreApplication::sendEvent(widget, &change);
        }
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        const QEvent::Type type = event->type();
        if ((type == QEvent::Polish || type == QEvent::StyleChange) && watched->isWidgetType()) {
            QWidget *widget = static_cast<QWidget *>(watched);
            const auto at = mIndex.constFind(widget);
            if (at != mIndex.constEnd() && mStyled.at(*at).widget == widget) {
                mStyled[*at].sheets = sheetsOver(widget);
            } else if (type == QEvent::Polish) {
                mIndex.insert(widget, mStyled.size());
                mStyled.append(Styled{widget, sheetsOver(widget)});
            }
        }
        return false;
    }

private:
    struct Styled
    {
        QPointer<QWidget> widget;
        uint sheets = 0;
    };

    // The style sheets of the widget and of every widget above it, with where they stand.
    static uint sheetsOver(const QWidget *widget)
    {
        uint seed = 0;
        for (const QWidget *w = widget; w; w = w->parentWidget())
            seed = qHash(w->styleSheet(), qHash(quintptr(w), seed));
        return seed;
    }

    QVector<Styled> mStyled;
    QHash<QWidget *, int> mIndex;
};

} // namespace

MainWidget *GETMAININSTANCE()
{
    return g_mainInstance.data();
}

MainWidget::MainWidget(QWidget *parent)
    : QWidget(parent)
    , ui(new Ui::MainWidget)
{
    initWindow();
    g_mainInstance = this;
    // Readers called without a folder take the product whose page is open.
    setCurrentProductSource([] {
        MainWidget *main = GETMAININSTANCE();
        return main ? main->ProductName : QString();
    });
    createPages();
    connectSignals();

    TrayIcon *tray = trayIconInstance();
    tray->setIcon(QStringLiteral(":/new/prefix1/Imges/appico.png"));
    tray->setMainWidget(this);

    QScopedPointer<QSettings> ini(appDataIni());
    languageTableInstance()->applyLanguage(languageIndexFromSetting(ini->value(QStringLiteral("system/Languageindex"))));
    emit LangualChange();
    m_languageApplied = true;
}

MainWidget::~MainWidget()
{
    // The hub is ending. The device work already asked for is finished before the devices close,
    // which may take seconds with the event loop gone: nothing of the hub stays on screen
    // meanwhile, frozen (the tray's exit and the session's end leave the window shown).
    if (mWaitingAnimationDlg)
        delete mWaitingAnimationDlg.data();
    if (popup)
        delete popup.data();
    if (QLR_PopWidget *notice = QLR_PopWidget::current())
        notice->hide();
    hide();
    // The pages, and the threads they own, end while the window is still whole. The page pointers
    // are cleared first: a page's destructor that asks the window for another page finds none
    // rather than one the container has already deleted, and no page is built any more.
    m_pagesClosed = true;
    if (m_pageStack)
        disconnect(m_pageStack, nullptr, this, nullptr);
    mHID_API = nullptr;
    mLastPage = nullptr;
    delete ui->Tab_BeseWdiget;
    ui->Tab_BeseWdiget = nullptr;
    m_pageStack = nullptr;
    mMouseTabWidget.m_page = nullptr;
    mKeybordTabWidget.m_page = nullptr;
    mGlobalSetWidget.m_page = nullptr;
    mEditPage.m_page = nullptr;
    if (g_mainInstance == this) {
        g_mainInstance = nullptr;
        setCurrentProductSource(nullptr);
    }
    ui->Backdrop_Circle->removeEventFilter(this);
    mBackdropShadow.reset();
    delete ui;
}

void MainWidget::initWindow()
{
    ui->setupUi(this);
    setWindowTitle(QStringLiteral("VORTAN HUB"));
    // The minimise hint lets the taskbar still minimise and restore the frameless window.
    setWindowFlags(Qt::FramelessWindowHint | Qt::WindowMinimizeButtonHint);
    setAttribute(Qt::WA_TranslucentBackground);
    ui->Tab_BeseWdiget->tabBar()->hide();
    keepTabKeysOut(ui->Tab_BeseWdiget);
    // The backdrop's shadow is drawn by the window from an image made once per size: a drop-shadow
    // effect on the backdrop itself would render the whole window into a pixmap and blur it again
    // on every repaint of any page (a lighting preview repaints many times a second).
    mBackdropShadow.reset(new BackdropShadow(10, 8));
    ui->Backdrop_Circle->installEventFilter(this);
    mMaskGrayLabel = new QMaskGrayLabel(ui->Backdrop_Circle);
    mMaskGrayLabel->hide();
    installEventFilter(this);
}

void MainWidget::createPages()
{
    QTabWidget *tabs = ui->Tab_BeseWdiget;
    // Each page is built right inside the container's page stack, the parent adding it as a tab
    // gives it. Built without a parent and moved in afterwards, every widget of the page was
    // restyled, its fonts resolved and it was repolished a second time under the window's style
    // sheets, which took a sixth of the start-up. (Qt names its stack; were it ever missing, the
    // pages are built without a parent, all at once, as before.)
    m_pageStack = tabs->findChild<QStackedWidget *>(QStringLiteral("qt_tabwidget_stackedwidget"),
                                                    Qt::FindDirectChildrenOnly);
    {
        EarlyPolishWatch watch;
        mHID_API = new HID_API(m_pageStack);
    }
    tabs->addTab(mHID_API, QStringLiteral("HIDAPI"));
    // The reset task keeps the busy overlay up across its steps through this flag.
    if (QHid_Threads_Manage *manage = mHID_API->threadsManage())
        manage->setKeepBusyFlag(&mKeepBusy);
    // The other pages are built when first reached; until then an empty stand-in keeps each one's
    // index and caption.
    const QStringList captions{QStringLiteral("MouseTabWidget"), QStringLiteral("KeybordTabWidget"),
                               QStringLiteral("GlobalSetWidget"), QStringLiteral("EditkeysDefinition")};
    for (int id = MousePageId; id <= MacroEditorPageId; ++id) {
        m_standIn[id] = new QWidget(m_pageStack);
        m_standIn[id]->setObjectName(QStringLiteral("pageStandIn"));
        tabs->addTab(m_standIn[id], captions.at(id - MousePageId));
    }
    mLastPage = mHID_API;
    tabs->setCurrentWidget(mHID_API);
    if (m_pageStack) {
        // A switch to a page not built yet builds it before anything sees the switch.
        connect(static_cast<QStackedWidget *>(m_pageStack), &QStackedWidget::currentChanged, this,
                &MainWidget::onPageContainerChanged);
    } else {
        for (int id = MousePageId; id <= MacroEditorPageId; ++id)
            buildPage(MainPageId(id));
    }
    // The settings page is built with the window: it brings the autostart entry up to date with
    // this executable and holds the close-to-tray choice from the start.
    buildPage(GlobalSetPageId);
}

void MainWidget::onPageContainerChanged(int index)
{
    // The container switches pages as it deletes them when the window closes.
    if (m_pagesClosed || !m_pageStack)
        return;
    if (index > DeviceListPageId && index <= MacroEditorPageId && m_standIn[index]
        && static_cast<QStackedWidget *>(m_pageStack)->widget(index) == m_standIn[index])
        buildPage(MainPageId(index));
}

void MainWidget::buildPage(MainPageId id)
{
    if (m_pagesClosed || id <= DeviceListPageId || id > MacroEditorPageId || !m_standIn[id]
        || (m_pagesBuilding & (1u << id)))
        return;
    // Widgets are made on the GUI thread only: a page reached first from another thread (an
    // input hook's callback) is not there for it, as before it was built.
    if (QThread::currentThread() != thread())
        return;
    m_pagesBuilding |= 1u << id;
    QWidget *page = nullptr;
    {
        EarlyPolishWatch watch;
        switch (id) {
        case MousePageId:
            page = mMouseTabWidget.m_page = new QLStyleMouseTabWidget(m_pageStack);
            break;
        case KeyboardPageId:
            page = mKeybordTabWidget.m_page = new QLStyleKeybordTabWidget(m_pageStack);
            break;
        case GlobalSetPageId:
            page = mGlobalSetWidget.m_page = new QGlobalSetWidget(m_pageStack);
            break;
        case MacroEditorPageId:
            page = mEditPage.m_page = new QEditPage(m_pageStack);
            break;
        default:
            break;
        }
    }
    placePage(id, page);
    m_pagesBuilding &= ~(1u << id);
    connectBuiltPage(id);
}

void MainWidget::placePage(MainPageId id, QWidget *page)
{
    QWidget *standIn = m_standIn[id];
    m_standIn[id] = nullptr;
    QTabWidget *tabs = ui->Tab_BeseWdiget;
    auto *stack = static_cast<QStackedWidget *>(m_pageStack);
    if (!stack) {
        const QString caption = tabs->tabText(id);
        tabs->removeTab(id);
        tabs->insertTab(id, page, caption);
        delete standIn;
        return;
    }
    // The page takes the stand-in's place behind the tab widget's back: the tab keeps its index,
    // caption and current state, and no page switch is seen (removing the stand-in through the tab
    // widget would move the current tab and show a neighbour page for a moment).
    const QSignalBlocker blocker(stack);
    const bool current = stack->currentWidget() == standIn;
    stack->insertWidget(id, page);
    if (current)
        stack->setCurrentIndex(id);
    stack->removeWidget(standIn);
    delete standIn;
}

void MainWidget::connectBuiltPage(MainPageId id)
{
    switch (id) {
    case MousePageId: {
        QLStyleMouseTabWidget *mouse = mMouseTabWidget.m_page;
        if (QDpiEditPage *dpi = dpiEditPage())
            connect(this, SIGNAL(W_Change()), dpi, SLOT(on_windowChange()));
        connect(this, SIGNAL(LangualChange()), mouse, SLOT(on_RefreshLangual()));
        if (m_languageApplied)
            mouse->on_RefreshLangual();
        break;
    }
    case KeyboardPageId: {
        QLStyleKeybordTabWidget *keyboard = mKeybordTabWidget.m_page;
        connect(this, SIGNAL(LangualChange()), keyboard, SLOT(on_RefreshLangual()));
        if (m_languageApplied)
            keyboard->on_RefreshLangual();
        // The page's own handlers of a leaving device run before the window turns to the list.
        reconnectClosingUsb();
        if (QEditPage *edit = mEditPage.peek())
            connect(edit, SIGNAL(MacroFileChangge(QString)), keyboard, SLOT(on_MacroFileChangge(QString)),
                    Qt::UniqueConnection);
        break;
    }
    case GlobalSetPageId:
        connect(mGlobalSetWidget.m_page, SIGNAL(SetCurrLanguage(uchar)), this, SLOT(on_setLanuage(uchar)));
        break;
    case MacroEditorPageId: {
        // The page registers itself once it is complete. Other pages may be built during the wait
        // (they connect to this one themselves, hence the unique connections), and the window may
        // begin to close: the page is looked up again afterwards.
        if (!editPageInstance())
            waitWithEvents(2000);
        QEditPage *edit = mEditPage.peek();
        if (!edit)
            break;
        connect(edit, SIGNAL(quitPage()), this, SLOT(on_MarcoQuitPage()));
        if (QLStyleKeybordTabWidget *keyboard = mKeybordTabWidget.peek())
            connect(edit, SIGNAL(MacroFileChangge(QString)), keyboard, SLOT(on_MacroFileChangge(QString)),
                    Qt::UniqueConnection);
        // The page follows later language switches by itself; it missed the one at start-up.
        if (m_languageApplied)
            edit->on_RefreshLangual();
        break;
    }
    default:
        break;
    }
}

// The window turns to the device list when a device leaves: connected (again) after the keyboard
// page's own handlers, so that they run first, and only once.
void MainWidget::reconnectClosingUsb()
{
    if (!mHID_API)
        return;
    disconnect(m_closingUsbConnection);
    m_closingUsbConnection = connect(mHID_API, SIGNAL(CLosingUsb()), this, SLOT(on_TabChangeHID_API()));
}

void MainWidget::connectSignals()
{
    connect(ui->m_TitleWidget, SIGNAL(_quit()), this, SLOT(on_quit()));
    connect(ui->m_TitleWidget, SIGNAL(_min()), this, SLOT(on_min()));
    connect(ui->m_TitleWidget, SIGNAL(_Resize(bool)), this, SLOT(on_Resize(bool)));
    connect(this, SIGNAL(LangualChange()), mHID_API, SLOT(on_RefreshLangual()));
    reconnectClosingUsb();
    connect(mHID_API, SIGNAL(freeDevicePageMemory()), this, SLOT(on_freeDevicePageMemory()));
    // Only the page of the device that left has anything to clear; it has been built by then.
    connect(mHID_API, &HID_API::ClearMouseDataBuff, this, [this] {
        if (QLStyleMouseTabWidget *mouse = mMouseTabWidget.peek())
            mouse->ButExit_on_clicked();
    });
    connect(mHID_API, &HID_API::ClearKeyboardDataBuff, this, [this] {
        if (QLStyleKeybordTabWidget *keyboard = mKeybordTabWidget.peek())
            keyboard->ButExit_on_clicked();
    });
    // The mouse commands report their results as bottom-right notices.
    connect(mHID_API, &HID_API::PopMessage, this, &MainWidget::showPopMessage);
}

QTabWidget *MainWidget::pageContainer() const { return ui->Tab_BeseWdiget; }
QTitleWin *MainWidget::titleWidget() const { return ui->m_TitleWidget; }
QWidget *MainWidget::backdrop() const { return ui->Backdrop_Circle; }

QDpiEditPage *MainWidget::dpiEditPage() const
{
    if (!mMouseTabWidget)
        return nullptr;
    return mMouseTabWidget->findChild<QDpiEditPage *>(QStringLiteral("mDpiEditPage"));
}

// ---- product paths and settings files ----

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

// ---- page operations ----

void MainWidget::toKeybordEditPage(QString dirpath)
{
    ProductName = dirpath;
    // Before the load: the keyboard page's function lists take the kind while they are built.
    mDeviceKind = 2;
    ui->Tab_BeseWdiget->setCurrentIndex(2);
    showBusy(true);
    writeLog(QStringLiteral("MainWidget  477 mKeybordTabWidget->SetconfigUi(ProductName);") + dirpath);
    try {
        if (mKeybordTabWidget)
            mKeybordTabWidget->SetconfigUi(ProductName);
    } catch (...) {
        writeLog(QStringLiteral("MainWidget  477mKeybordTabWidget->SetconfigUi(ProductName); err"));
    }
    on_Hide_busy_Status();
    writeLog(QStringLiteral("MainWidget  482 on_Hide_busy_Status"));
}

void MainWidget::toMouseEditPage(QString dirpath)
{
    ProductName = dirpath;
    mDeviceKind = 1;
    ui->Tab_BeseWdiget->setCurrentIndex(1);
    if (mMouseTabWidget)
        mMouseTabWidget->loadProductPage(ProductName);
}

void MainWidget::toDeviceListPage()
{
    ui->Tab_BeseWdiget->setCurrentIndex(0);
}

void MainWidget::on_TabChangeHID_API()
{
    if (!mHID_API)
        return;
    mLastPage = ui->Tab_BeseWdiget->currentWidget();
    ui->Tab_BeseWdiget->setCurrentWidget(mHID_API);
}

void MainWidget::on_TabChangeGlobalSet()
{
    if (!mGlobalSetWidget)
        return;
    mLastPage = ui->Tab_BeseWdiget->currentWidget();
    ui->Tab_BeseWdiget->setCurrentWidget(mGlobalSetWidget);
}

void MainWidget::on_TabChangeEditkeysDefinition(QString file, bool Read)
{
    if (!mEditPage)
        return;
    mEditPage->setMacroName(file);
    if (Read)
        readMacroIntoEditPage(file);
    mLastPage = ui->Tab_BeseWdiget->currentWidget();
    ui->Tab_BeseWdiget->setCurrentIndex(4);
}

void MainWidget::on_TabChangeEditkeysDefinition(QString file)
{
    on_TabChangeEditkeysDefinition(file, false);
}

void MainWidget::on_MarcoQuitPage()
{
    // The editor quits from its own page. A device that left while the editor waited on a
    // question has already turned the window to the device list, taking the editor as the page
    // to go back to: showing it again would bring back an emptied editor whose exit only shows
    // itself once more.
    if (ui->Tab_BeseWdiget->currentWidget() != static_cast<QWidget *>(mEditPage.peek()))
        return;
    if (mLastPage)
        ui->Tab_BeseWdiget->setCurrentWidget(mLastPage);
}

void MainWidget::on_SetEditkeysDefinitionRunWay(int modef)
{
    if (mEditPage)
        mEditPage->setRunWay(modef, 1);
}

void MainWidget::setDpiPageLevels(const QVector<DpiLevelRecord> &levels, int current)
{
    if (mMouseTabWidget)
        mMouseTabWidget->setDpiLevels(levels, current);
}

void MainWidget::setDpiPageLiftButton(int value)
{
    if (QDpiEditPage *dpi = dpiEditPage()) {
        if (QAbstractButton *button = dpi->LodButtons.button(value))
            button->setChecked(true);
    }
}

void MainWidget::setDpiPageRateButton(int value)
{
    if (QDpiEditPage *dpi = dpiEditPage()) {
        if (QAbstractButton *button = dpi->ReportButtons.button(value))
            button->setChecked(true);
    }
}

void MainWidget::on_freeDevicePageMemory()
{
    // A page never built holds nothing to release.
    if (QLStyleMouseTabWidget *mouse = mMouseTabWidget.peek())
        mouse->releaseMousePage();
    if (QLStyleKeybordTabWidget *keyboard = mKeybordTabWidget.peek())
        keyboard->releaseKeyboardPage();
}

void MainWidget::on_setLanuage(uchar lan)
{
    languageTableInstance()->setLanguage(lan);
    emit LangualChange();
}

// ---- window state and shut-down ----

void MainWidget::emitCloseOnce()
{
    if (m_closeEmitted)
        return;
    m_closeEmitted = true;
    emit W_Close();
}

void MainWidget::endOnSessionEnd()
{
    EndRequests::install([] { trayIconInstance()->closeAll(); });
}

void MainWidget::playOwnMinimize()
{
    m_ownMinimize = true;
    animationEffectsInstance()->playMinimize(this);
    m_ownMinimize = false;
}

void MainWidget::on_quit()
{
    if (mGlobalSetWidget && mGlobalSetWidget->closeToTray()) {
        if (TrayAvailability::isAvailable()) {
            trayIconInstance()->setVisible(true);
            hide();
        } else {
            // Without a notification area a hidden hub could never come back.
            playOwnMinimize();
        }
        return;
    }
    if (m_closeScheduled)
        return;
    m_closeScheduled = true;
    playOwnMinimize();
    emitCloseOnce();
    Clock::singleShot(1000, this, [this] { close(); });
}

void MainWidget::on_min()
{
    playOwnMinimize();
}

void MainWidget::on_Resize(bool)
{
    const Qt::WindowStates state = windowState();
    if (state == Qt::WindowNoState)
        showMaximized();
    else if (state == Qt::WindowMaximized)
        showNormal();
}

bool MainWidget::eventFilter(QObject *watched, QEvent *event)
{
    if ((event->type() == QEvent::Move || event->type() == QEvent::Resize) && mBackdropShadow
        && watched == ui->Backdrop_Circle)
        update();
    if (watched == this && event->type() == QEvent::WindowStateChange) {
        emit W_Change();
        // The title bar's maximise button shows the state the window is in, also after a change
        // the button did not make (the tray's entry, the window system): else its next click
        // does the opposite of what it shows.
        ui->m_TitleWidget->showMaximisedState(windowState() & Qt::WindowMaximized);
        const auto *change = static_cast<QWindowStateChangeEvent *>(event);
        const bool wasMinimized = change->oldState() & Qt::WindowMinimized;
        const bool isMinimizedNow = windowState() & Qt::WindowMinimized;
        // A change the hub did not start is a window-system command; while the menu is open none
        // plays an animation (the platform's own handling still runs).
        if (!m_ownMinimize && !m_ownRestore && !leftMenuPopInstance()) {
            if (isMinimizedNow && !wasMinimized) {
                playOwnMinimize();
            } else if (wasMinimized && !isMinimizedNow) {
                // The flight runs a nested wait: never inside the state-change delivery.
                QTimer::singleShot(0, this, [this] {
                    m_ownRestore = true;
                    animationEffectsInstance()->playRestore(this);
                    m_ownRestore = false;
                });
            }
        }
    }
    return QWidget::eventFilter(watched, event);
}

void MainWidget::paintEvent(QPaintEvent *)
{
    if (!mBackdropShadow)
        return;
    QPainter painter(this);
    mBackdropShadow->paint(painter, ui->Backdrop_Circle->geometry());
}

void MainWidget::closeEvent(QCloseEvent *event)
{
    if (event->spontaneous()) {
        // The window system's close ends the hub at once, tray setting or not.
        if (!leftMenuPopInstance() && !isMinimized())
            playOwnMinimize();
    }
    emitCloseOnce();
    event->accept();
}

// ---- busy overlay ----

void MainWidget::on_Show_busy_Status(bool ciecle)
{
    showBusy(ciecle);
}

void MainWidget::showBusy(bool circle)
{
    m_busyMask = true;
    m_busyMaskText = !circle;
    applyMask();
    if (circle && !mWaitingAnimationDlg) {
        mWaitingAnimationDlg = new QWaitingAnimationDlg;
        mWaitingAnimationDlg->move(QCursor::pos() + QPoint(10, 10));
        mWaitingAnimationDlg->show();
    }
}

void MainWidget::on_Hide_busy_Status()
{
    if (mKeepBusy)
        return;
    // Clicks made on the mask while a device command held input back are still queued: they meet
    // the mask now, as the user met it. Let through after it has gone, they would land on what the
    // window shows by then (another page, once the device has left).
    if (m_busyMask) {
        InputHeldBack::deliver();
        if (mKeepBusy)
            return;
    }
    m_busyMask = false;
    applyMask();
    if (mWaitingAnimationDlg) {
        QWaitingAnimationDlg *dlg = mWaitingAnimationDlg.data();
        mWaitingAnimationDlg = nullptr;
        dlg->waitLabel()->on_Kill();
        dlg->hide();
        dlg->deleteLater();
    }
}

// The mask stands while the busy overlay wants it or any message dialog runs (a dialog may be
// requested while another is being built, so several calls can be under way); the download text only
// when no dialog covers it.
void MainWidget::applyMask()
{
    if (!m_busyMask && m_messageDepth == 0) {
        mMaskGrayLabel->hide();
        return;
    }
    mMaskGrayLabel->mShowText = m_busyMaskText && m_busyMask && m_messageDepth == 0;
    mMaskGrayLabel->resize(ui->Backdrop_Circle->size());
    mMaskGrayLabel->show();
    mMaskGrayLabel->raise();
    mMaskGrayLabel->update();
}

void MainWidget::fadeOutBackground(int)
{
    fadeOutWidget(ui->Backdrop_Circle);
}

void MainWidget::setTitleEnabled(bool enabled)
{
    ui->m_TitleWidget->setEnabled(enabled);
}

// ---- messages ----

bool MainWidget::messageDialogOpen() const
{
    return popup && qobject_cast<QDottomMessgDlg *>(popup.data());
}

QRect MainWidget::screenArea() const
{
    QScreen *where = QGuiApplication::screenAt(geometry().center());
    if (!where)
        where = screen();
    if (!where)
        where = QGuiApplication::primaryScreen();
    return where ? where->availableGeometry() : QRect();
}

QRect MainWidget::keptInside(QRect rect, const QRect &area)
{
    if (area.isEmpty())
        return rect;
    rect.setWidth(qMin(rect.width(), area.width()));
    rect.setHeight(qMin(rect.height(), area.height()));
    rect.moveLeft(qMax(area.left(), qMin(rect.left(), area.left() + area.width() - rect.width())));
    rect.moveTop(qMax(area.top(), qMin(rect.top(), area.top() + area.height() - rect.height())));
    return rect;
}

bool MainWidget::showMessageBox(QColor colour, QString text, bool oneButton)
{
    if (messageDialogOpen())
        return false;
    // A key or click repeated during the dialog's build (Enter held in a name field, Space on the
    // button that asked, which keeps the focus under the mask) asks the same again: it was shown
    // as a second dialog, answered first, and then the first one came, so a question could be
    // answered and acted on twice. The repeat is refused as a message under way refuses one.
    const QPair<QString, bool> request(text, oneButton);
    if (m_messagesInBuild.contains(request))
        return false;
    // A hover hint gives way to a message.
    closeTransientPopup();
    m_messagesInBuild.append(request);

    // Afterwards the mask is what the busy overlay wants by then: a message during a busy write must
    // not lift it, and a busy hold that ended while the message was up must not leave it behind. Each
    // call counts itself in and out, so a dialog requested during another's build leaves no mask.
    struct MessageMask
    {
        MainWidget *main;
        explicit MessageMask(MainWidget *w) : main(w) { ++main->m_messageDepth; main->applyMask(); }
        ~MessageMask() { --main->m_messageDepth; main->applyMask(); }
    } mask(this);

    const int dialogWidth = QDottomMessgDlg::placeFor(geometry(), screenArea()).width();
    QPointer<QDottomMessgDlg> dialog = new QDottomMessgDlg(nullptr, colour, text, oneButton, dialogWidth);
    m_messagesInBuild.removeOne(request);
    bool answer = false;
    if (dialog) {
        // A hint shown while the dialog was being built gives way to it as well.
        closeTransientPopup();
        popup = dialog.data();
        // Placed now: the window may have moved during the dialog's build.
        QRect window = geometry();
        window.setWidth(dialog->width());
        dialog->move(QDottomMessgDlg::placeFor(window, screenArea()).topLeft());
        dialog->exec();
        if (dialog) {
            answer = dialog->answer();
            if (popup == dialog.data())
                popup = nullptr;
            dialog->hide();
            dialog->deleteLater();
        }
    }

    return answer;
}

void MainWidget::on_CloroMessgBox(QString text)
{
    // A device message that finds a dialog open is not lost: it becomes a notice.
    if (messageDialogOpen()) {
        showPopMessage(textById(297), text);
        return;
    }
    showMessageBox(QColor(0, 169, 224), text, true);
}

void MainWidget::errorMessage(bool clog, int errorID)
{
    MainWidget *main = GETMAININSTANCE();
    if (!main)
        return;
    if (errorID == 0) {
        main->showPopMessage(main->textById(296), main->textById(275));
        return;
    }
    QString text;
    switch (errorID) {
    case 1:
    case 2:
    case 4:
        text = main->textById(336);
        break;
    case 3:
        text = main->textById(299);
        break;
    default:
        return;
    }
    if (errorID == 4)
        return;
    if (clog && !main->messageDialogOpen())
        main->showMessageBox(QColor(178, 179, 180), text, true);
    else
        main->showPopMessage(main->textById(297), text);
}

void MainWidget::on_ErrorMessgeBox(bool clog, int errorID)
{
    errorMessage(clog, errorID);
}

void MainWidget::showInfotext(QString text)
{
    if (popup)
        return;
    auto *hint = new infotext;
    popup = hint;
    hint->setText(text);
    const QSize size = hint->fittedSize(text);
    hint->resize(size);
    hint->move(infotext::placeFor(size, QCursor::pos()));
    hint->show();
    hint->on_showAction();
}

bool MainWidget::closeTransientPopup()
{
    // Only a hint goes: a message dialog ends by its buttons, Enter or its countdown, never
    // inside its own modal loop from a hover handler.
    if (popup && !qobject_cast<QDottomMessgDlg *>(popup.data())) {
        QWidget *hint = popup.data();
        popup = nullptr;
        hint->hide();
        hint->deleteLater();
    }
    return true;
}

void MainWidget::showPopMessage(QString title, QString text)
{
    QLR_PopWidget::showValueToast(title, text);
}

void showMainBusy()
{
    if (MainWidget *main = GETMAININSTANCE())
        main->on_Show_busy_Status(true);
}

void hideMainBusy()
{
    if (MainWidget *main = GETMAININSTANCE())
        main->on_Hide_busy_Status();
}
