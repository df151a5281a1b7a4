#pragma once

#include "device/files/DpiConfigRecord.h"

#include <QColor>
#include <QPair>
#include <QPointer>
#include <QString>
#include <QVector>
#include <QWidget>

#include <atomic>
#include <functional>
#include <memory>

namespace Ui {
class MainWidget;
}
class QSettings;
class QTabWidget;
class HID_API;
class QLStyleMouseTabWidget;
class QLStyleKeybordTabWidget;
class QGlobalSetWidget;
class QEditPage;
class QWaitingAnimationDlg;
class QMaskGrayLabel;
class QTitleWin;
class QDpiEditPage;
class BackdropShadow;
class MainWidget;

// The page container's pages, by index.
enum MainPageId { DeviceListPageId = 0, MousePageId = 1, KeyboardPageId = 2, GlobalSetPageId = 3, MacroEditorPageId = 4 };

// A page of the window that is built the first time anything reaches it: through this pointer, the
// page's own instance accessor, or a switch of the page container to its index. Building every page
// before the first frame cost more than half of the start-up, for pages most runs never open. It
// reads as the page pointer it replaces, so no caller can meet a page that is not there yet; only
// while the page itself is being built, once the window has begun to close, and to another thread
// than the GUI thread before the page is built, does it give null.
template <class Page>
class LazyPage
{
public:
    LazyPage(MainWidget *owner, MainPageId id) : m_owner(owner), m_id(id) {}
    LazyPage(const LazyPage &) = delete;
    LazyPage &operator=(const LazyPage &) = delete;

    Page *get() const;
    // The page if it has been built, without building it.
    Page *peek() const;

    operator Page *() const { return get(); }
    Page *operator->() const { return get(); }
    template <class Other>
    operator QPointer<Other>() const { return QPointer<Other>(get()); }

private:
    friend class MainWidget;
    MainWidget *m_owner;
    MainPageId m_id;
    Page *m_page = nullptr;
};

// The hub's main window: a frameless, translucent window with the title bar above a page
// container whose five pages (device list, mouse, keyboard, global settings, macro editor) it
// switches between. It is also the service point of the whole hub: texts, the current product's
// paths, the busy overlay, the message dialog and the notices.
class MainWidget : public QWidget
{
    Q_OBJECT

public:
    explicit MainWidget(QWidget *parent = nullptr);
    ~MainWidget() override;

    // The message dialog or the hint currently up; null when none.
    QPointer<QWidget> popup;
    HID_API *mHID_API = nullptr;
    // Built when first reached (see LazyPage); the device list page is built with the window.
    LazyPage<QLStyleMouseTabWidget> mMouseTabWidget{this, MousePageId};
    LazyPage<QLStyleKeybordTabWidget> mKeybordTabWidget{this, KeyboardPageId};
    LazyPage<QGlobalSetWidget> mGlobalSetWidget{this, GlobalSetPageId};
    LazyPage<QEditPage> mEditPage{this, MacroEditorPageId};
    QPointer<QWaitingAnimationDlg> mWaitingAnimationDlg;
    QMaskGrayLabel *mMaskGrayLabel = nullptr;
    // While set, hiding the busy overlay is refused. Any thread may set it (see KeepBusyGuard).
    std::atomic<bool> mKeepBusy{false};
    QWidget *mLastPage = nullptr;
    // The current product's folder name under "Products/". Written on the GUI thread only.
    QString ProductName;
    // Kind of the device whose page is being opened or is open: 2 keyboard, 1 mouse.
    uchar mDeviceKind = 2;

    // Product paths and settings files.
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

    // Page operations.
    void toKeybordEditPage(QString dirpath);
    void toMouseEditPage(QString dirpath);
    void toDeviceListPage();
    void setDpiPageLevels(const QVector<DpiLevelRecord> &levels, int current);
    void setDpiPageLiftButton(int value);
    void setDpiPageRateButton(int value);

    // Busy overlay and fade.
    void showBusy(bool circle);
    void fadeOutBackground(int msec);
    void setTitleEnabled(bool enabled);

    // Messages.
    Q_INVOKABLE bool showMessageBox(QColor colour, QString text, bool oneButton);
    static void errorMessage(bool clog, int errorID);
    void showInfotext(QString text);
    bool closeTransientPopup();
    // The usable area of the screen that holds the window (the one under its centre, else the one
    // it was last on); empty when there is no screen at all.
    QRect screenArea() const;
    // `rect` made no larger than `area` and moved inside it; as it is when `area` is empty (no screen).
    static QRect keptInside(QRect rect, const QRect &area);
    void showPopMessage(QString title, QString text);
    // Whether a message dialog holds the popup slot.
    bool messageDialogOpen() const;

    // W_Close() goes out once, whichever way the hub ends.
    void emitCloseOnce();
    // The session ending, or Ctrl+C in the terminal, ends the hub as the tray menu's exit does, so
    // the device work already asked for is finished first rather than cut off half sent.
    static void endOnSessionEnd();

    QTabWidget *pageContainer() const;
    QTitleWin *titleWidget() const;
    QWidget *backdrop() const;
    QDpiEditPage *dpiEditPage() const;

signals:
    void LangualChange();
    void W_Change();
    void W_Close();

public slots:
    void on_TabChangeHID_API();
    void on_TabChangeGlobalSet();
    void on_TabChangeEditkeysDefinition(QString file, bool Read);
    void on_TabChangeEditkeysDefinition(QString file);
    void on_MarcoQuitPage();
    void on_SetEditkeysDefinitionRunWay(int modef);
    void on_freeDevicePageMemory();
    void on_setLanuage(uchar lan);

    void on_quit();
    void on_min();
    void on_Resize(bool re);

    void on_Show_busy_Status(bool ciecle = true);
    void on_Hide_busy_Status();
    void on_CloroMessgBox(QString text);
    void on_ErrorMessgeBox(bool clog, int errorID);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    template <class>
    friend class LazyPage;

    void initWindow();
    void createPages();
    void connectSignals();
    // Builds the page of `id` in place of its stand-in and connects it as the window's start-up
    // connected every page; nothing when it is built, being built, or the window is closing.
    void buildPage(MainPageId id);
    void placePage(MainPageId id, QWidget *page);
    void connectBuiltPage(MainPageId id);
    void reconnectClosingUsb();
    void onPageContainerChanged(int index);
    void readMacroIntoEditPage(const QString &file);
    void playOwnMinimize();
    void applyMask();

    Ui::MainWidget *ui;
    std::unique_ptr<BackdropShadow> mBackdropShadow;
    bool m_ownMinimize = false;
    bool m_ownRestore = false;
    bool m_closeScheduled = false;
    bool m_closeEmitted = false;
    // What the busy overlay wants of the grey mask (shown, with the download text), and how many
    // message dialogs are under way; applyMask() makes the mask follow both.
    bool m_busyMask = false;
    bool m_busyMaskText = false;
    int m_messageDepth = 0;
    // The messages whose dialogs are being built (text and button mode), before they hold the popup
    // slot: the same message asked again meanwhile is the same request repeated.
    QList<QPair<QString, bool>> m_messagesInBuild;
    // The page stack of the container, and the empty stand-ins that hold the indices of pages not
    // built yet.
    QWidget *m_pageStack = nullptr;
    QWidget *m_standIn[5] = {};
    unsigned m_pagesBuilding = 0;
    bool m_pagesClosed = false;
    bool m_languageApplied = false;
    QMetaObject::Connection m_closingUsbConnection;
};

template <class Page>
Page *LazyPage<Page>::get() const
{
    if (!m_page)
        m_owner->buildPage(m_id);
    return m_owner->m_pagesClosed ? nullptr : m_page;
}

template <class Page>
Page *LazyPage<Page>::peek() const
{
    return m_owner->m_pagesClosed ? nullptr : m_page;
}

MainWidget *GETMAININSTANCE();

// The main window's busy overlay with its spinner, shown and hidden; nothing without a main window.
void showMainBusy();
void hideMainBusy();
