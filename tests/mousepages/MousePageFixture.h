#pragma once

// What the mouse page tests share: a private installation with the shipped mouse PRM1 on the
// simulator, the main window at its own size, the card click that opens the mouse page, and a
// watcher that answers message dialogs and keeps their texts.

#include "MessageWatcher.h"
#include "TestSupport.h"

#include "MainWidget.h"
#include "base/CommonHelpers.h"
#include "base/QXM_Process.h"
#include "device/HID_API.h"
#include "device/QKeyLableItem.h"
#include "device/files/ProductCatalogue.h"
#include "device/files/QJsonConfing.h"
#include "frame/QDottomMessgDlg.h"
#include "frame/QLR_PopWidget.h"
#include "frame/QMaskGrayLabel.h"
#include "pages/QConfigList.h"
#include "pages/QConfigListItemBase.h"
#include "pages/QDpiEditPage.h"
#include "pages/QLStyleBoraWidget.h"
#include "pages/QLStyleMouseTabWidget.h"
#include "platform/Clock.h"
#include "platform/DeviceNotifier.h"
#include "platform/HidBackend.h"
#include "platform/sim/SimHidBackend.h"

#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QMap>
#include <QPointer>
#include <QPushButton>
#include <QSettings>
#include <QTabWidget>
#include <QTimer>
#include <QWindow>

#include <functional>
#include <memory>

namespace MousePageFixture {

inline ProductRecord prm1()
{
    for (const ProductRecord &p : productCatalogue())
        if (p.ProductName == QLatin1String("PRM1"))
            return p;
    return ProductRecord();
}

inline QString text(int id)
{
    return languageTableInstance()->codeById(id);
}

inline QString productFile(const QString &relative)
{
    return appDirPath() + QStringLiteral("/Products/PRM1/") + relative;
}

// The row of the button page's left list `tab` that carries `code`, scrolled into view; null when
// no row does. The caller shows the tab first, with a click of its own.
inline QConfigListItemBase *rowWithCode(QLStyleBoraWidget *page, int tab, const QString &code)
{
    QConfigList *list = page->dragSources.at(tab);
    for (int i = 0; i < list->count(); ++i) {
        if (list->rowWidget(i) && list->rowWidget(i)->code() == code) {
            list->scrollToItem(list->item(i));
            QCoreApplication::processEvents();
            return list->rowWidget(i);
        }
    }
    return nullptr;
}

// A drag as the window system delivers it: a press at `start` (held `holdMs` first: a macro row
// drags only after a press of more than 200 ms), a short move, a move to `end` and the release.
inline void dragInWindow(QWindow *window, const QPoint &start, const QPoint &end, int holdMs = 0)
{
    QTest::mousePress(window, Qt::LeftButton, {}, start);
    if (holdMs > 0)
        QTest::qWait(holdMs);
    QTest::mouseMove(window, start + QPoint(8, 0));
    QTest::mouseMove(window, end);
    QTest::mouseRelease(window, Qt::LeftButton, {}, end);
}

inline QString iniValue(const QString &key)
{
    QSettings ini(productFile(QStringLiteral("PRM1_data.ini")), QSettings::IniFormat);
    ini.setIniCodec("utf-8");
    return ini.value(key).toString();
}

inline QStringList storedLine(const QString &key)
{
    QSettings ini(productFile(QStringLiteral("PRM1_data.ini")), QSettings::IniFormat);
    ini.setIniCodec("utf-8");
    return ini.value(QStringLiteral("MouseLines/") + key).toStringList();
}

inline void setIniValue(const QString &key, const QVariant &value)
{
    QSettings ini(productFile(QStringLiteral("PRM1_data.ini")), QSettings::IniFormat);
    ini.setIniCodec("utf-8");
    if (value.isValid())
        ini.setValue(key, value);
    else
        ini.remove(key);
}

// The button map the shipped PRM1 layout gives, with `changes` (at their report offsets) over it.
inline QByteArray expectedMap(const QMap<int, QByteArray> &changes = {})
{
    QMap<int, QByteArray> codes{{8, "01010100"},  {12, "01020100"}, {16, "01030100"}, {20, "01040100"},
                                {24, "01050100"}, {28, "07010000"}, {32, "07020000"}, {36, "07040000"}};
    for (auto it = changes.cbegin(); it != changes.cend(); ++it)
        codes.insert(it.key(), it.value());
    QByteArray map(512, '\0');
    for (auto it = codes.cbegin(); it != codes.cend(); ++it)
        map.replace(it.key() - 8, 4, QByteArray::fromHex(it.value()));
    return map;
}

// Writes a macro of the current product: its buffer is the name head and `steps`.
inline QVector<uchar> writeMacro(const QString &name, const QVector<uchar> &steps)
{
    const QByteArray utf8 = name.toUtf8();
    QVector<uchar> buffer{uchar(utf8.size())};
    for (char c : utf8)
        buffer.append(uchar(c));
    buffer += steps;
    QJsonConfing(productFile(QStringLiteral("moidefConfig"))).writeMacroFile(name, QJsonConfing::encodeMdfData(buffer), 1, 1);
    return buffer;
}

// The payload of the stream of the given macro buffers (offset table, then the buffers).
inline QByteArray streamPayload(const QVector<QVector<uchar>> &buffers)
{
    QByteArray table, data;
    int offset = 4 * buffers.size();
    for (const QVector<uchar> &b : buffers) {
        table.append(char(offset & 0xFF)).append(char(offset >> 8));
        table.append(char(b.size() & 0xFF)).append(char(b.size() >> 8));
        offset += b.size();
        for (uchar c : b)
            data.append(char(c));
    }
    return table + data;
}

using ::MessageWatcher;

// Keeps a product file's bytes and puts them back when it goes, also when a test stops early, so
// the tests after it meet the shipped file.
class FileRestorer
{
public:
    explicit FileRestorer(const QString &path) : m_path(path)
    {
        QFile f(path);
        if (f.open(QIODevice::ReadOnly))
            m_bytes = f.readAll();
    }
    ~FileRestorer() { write(m_bytes); }
    FileRestorer(const FileRestorer &) = delete;
    FileRestorer &operator=(const FileRestorer &) = delete;

    const QByteArray &original() const { return m_bytes; }
    bool write(const QByteArray &bytes) const
    {
        QFile f(m_path);
        return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
    }

private:
    QString m_path;
    QByteArray m_bytes;
};

// The installation, the simulated PRM1 mouse and the main window.
class Road
{
public:
    std::unique_ptr<TestSupport::TestInstall> install;
    SimHidBackend *sim = nullptr;
    std::unique_ptr<MainWidget> main;
    quint32 mouseId = 0;

    bool start(double clockScale = 0.01)
    {
        install.reset(new TestSupport::TestInstall);
        if (!install->isValid())
            return false;
        QSettings ini(appDirPath() + QStringLiteral("/data.ini"), QSettings::IniFormat);
        ini.setValue(QStringLiteral("system/Languageindex"), 1);
        ini.sync();
        Clock::setScale(clockScale);
        qRegisterMetaType<uchar>("uchar");
        qRegisterMetaType<ushort>("ushort");
        sim = new SimHidBackend;
        setHidBackend(sim);
        setDeviceNotifier(sim->notifier());
        mouseId = sim->plug(SimDeviceSetup::mouse(prm1()));
        // The window as the hub shows it: at its own size.
        main.reset(new MainWidget);
        main->show();
        return QTest::qWaitForWindowExposed(main.get());
    }

    void stop()
    {
        main.reset();
        setDeviceNotifier(nullptr);
        setHidBackend(nullptr);
        delete sim;
        sim = nullptr;
        Clock::setScale(1.0);
    }

    SimDevice *mouse() const { return sim->device(mouseId); }
    QLStyleMouseTabWidget *mousePage() const { return main->mMouseTabWidget; }
    QLStyleBoraWidget *buttonPage() const { return mousePage()->buttonPage(); }
    QDpiEditPage *dpiPage() const { return mousePage()->dpiPage(); }

    // The click on the mouse's card; true when the mouse page opened.
    bool openCard()
    {
        QKeyLableItem *card = main->mHID_API->deviceCards().value(mouseId).data();
        if (!card)
            return false;
        card->on_test();
        return main->pageContainer()->currentIndex() == 1;
    }

    // Leaves the mouse page by its exit button and opens it again.
    bool reopen()
    {
        mousePage()->ButExit_on_clicked();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return openCard();
    }

    // The four bytes the simulated mouse holds for a button address.
    QByteArray button(int address) const
    {
        return mouse()->buttonMap().mid(address - 8, 4);
    }

    static QLR_PopWidget *notice() { return QLR_PopWidget::current(); }
    static void dropNotice()
    {
        delete QLR_PopWidget::current();
    }
};

} // namespace MousePageFixture
