#pragma once

#include "QComandeItem.h"
#include "QConfigList.h"
#include "QKeyBoradConfigSet.h"
#include "QLeftMuenTabWidget.h"
#include "QLStyleKeybordTabWidget.h"
#include "QMultifunKeyBoard.h"
#include "QMultifunKeyButton.h"
#include "base/CommonHelpers.h"
#include "base/QXM_Process.h"
#include "device/HID_API.h"
#include "device/QHid_Threads_Manage.h"
#include "device/QKeyBoradMApMange.h"
#include "device/QKeyLableItem.h"
#include "device/files/ProductCatalogue.h"
#include "device/files/QConfigBuildManage_Pro.h"
#include "frame/MainWidget.h"
#include "frame/QDottomMessgDlg.h"
#include "frame/QMaskGrayLabel.h"
#include "frame/QWaitingAnimationDlg.h"
#include "platform/AudioLoopback.h"
#include "platform/Clock.h"
#include "platform/sim/SimAudioLoopback.h"
#include "platform/sim/SimHidBackend.h"

#include "MessageWatcher.h"
#include "TestSupport.h"

#include <QApplication>
#include <QButtonGroup>
#include <QComboBox>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <QtTest/QtTest>

#include <functional>
#include <memory>

// What the keyboard page tests share: a hub on simulated devices, the page and its on-screen
// keyboard, drops as the function lists make them, and a watcher that answers message dialogs.
namespace KeyboardPageFixture {

inline QString text(int id)
{
    return languageTableInstance()->codeById(id);
}

inline ProductRecord product(const QString &name)
{
    return TestSupport::shippedProduct(name);
}

// The row of the first command list (its tab shown) holding that code, scrolled into sight.
inline QComandeItem *commandRowInSight(QLStyleKeybordTabWidget *page, const QString &code)
{
    QConfigList *list = page->listPages().value(0);
    for (int i = 0; list && i < list->count(); ++i) {
        auto *row = qobject_cast<QComandeItem *>(list->itemWidget(list->item(i)));
        if (row && row->code() == code) {
            list->scrollToItem(list->item(i));
            return row;
        }
    }
    return nullptr;
}

// A palette function with a four-byte code, as the function lists hand it over.
inline _KeyValueInfo function(const QString &caption, quint32 code, uchar type = Attrib_LogitechKey)
{
    _KeyValueInfo info;
    info.type = type;
    info.text = caption;
    info.value[0] = uchar(code >> 24);
    info.value[1] = uchar(code >> 16);
    info.value[2] = uchar(code >> 8);
    info.value[3] = uchar(code);
    info.valueLength = 4;
    return info;
}

// A one-byte key usage (the "Keys" tab).
inline _KeyValueInfo keyUsage(const QString &caption, uchar usage)
{
    _KeyValueInfo info;
    info.type = Attrib_LogitechKey;
    info.text = caption;
    info.value[0] = usage;
    info.valueLength = 1;
    return info;
}

inline _KeyValueInfo macro(const QString &name)
{
    _KeyValueInfo info;
    info.type = Attrib_MacroValue;
    info.text = name;
    return info;
}

inline _KeyValueInfo fnKey() { return function(QStringLiteral("Fn"), 0x0d000000); }
inline _KeyValueInfo fn2Key() { return function(QStringLiteral("Fn2"), 0x0d010000); }

inline QPoint centreOf(QWidget *widget)
{
    return widget->mapToGlobal(widget->rect().center());
}

// Drops a function on the named key, as a function list does when the cursor is let go there.
inline void dropOn(QMultifunKeyBoard *board, const QString &key, const _KeyValueInfo &info)
{
    QMultifunKeyButton *button = board->keyByName(key);
    QVERIFY2(button, qPrintable(key));
    board->on_MouseDrawRePress(centreOf(button), info);
}

inline void setLayer(QLStyleKeybordTabWidget *page, int layer)
{
    page->findChild<QComboBox *>(QStringLiteral("LevaCombox"))->setCurrentIndex(layer);
}

template<typename T>
T *child(QWidget *parent, const char *name)
{
    return parent->findChild<T *>(QString::fromLatin1(name));
}

inline void clickView(QLStyleKeybordTabWidget *page, const char *button)
{
    child<QRadioButton>(page, button)->click();
}

using ::MessageWatcher;

// A hub on a simulator of its own, its main window shown on the offscreen screen.
class Hub
{
public:
    Hub()
    {
        sim = new SimHidBackend;
        setHidBackend(sim);
        setDeviceNotifier(sim->notifier());
    }
    ~Hub()
    {
        main.reset();
        setDeviceNotifier(nullptr);
        setHidBackend(nullptr);
        delete sim;
    }

    // The main window as the hub shows it: at its own size.
    static constexpr QSize WindowSize{1100, 904};

    void start()
    {
        main.reset(new MainWidget);
        main->show();
    }

    HID_API *api() const { return main->mHID_API; }
    QLStyleKeybordTabWidget *page() const { return main->mKeybordTabWidget; }
    QMultifunKeyBoard *board() const { return page()->keyBoard(); }
    SimDevice *device(quint32 id) const { return sim->device(id); }

    // Clicks the device's card and waits until its page is open (false when it did not open).
    bool open(quint32 id)
    {
        // The card shows once the device's arrival has been handled, and the page opens once the
        // click's read is done. On a busy machine that read can outlast the card's wait on the
        // scaled clock (the read failure notice then shows): the card is clicked again, as a user
        // would.
        for (int attempt = 0; attempt < 3; ++attempt) {
            if (!QTest::qWaitFor([&] { return !api()->deviceCards().value(id).isNull(); }, 10000) || !settle())
                return false;
            QKeyLableItem *card = api()->deviceCards().value(id).data();
            if (!card)
                return false;
            card->on_test();
            if (main->pageContainer()->currentIndex() == 2)
                return true;
        }
        return false;
    }

    // Where the hub's copy of a keyboard's images differs from what the simulated keyboard holds:
    // the configuration, and the DIY and base colour maps as far as a receiver read brings them
    // back (bytes 8-385 and 8-497; the receiver reads no more of them). Empty when they agree.
    QString cacheDiffers(quint32 id) const
    {
        const std::shared_ptr<DeviceRecord> record = api()->deviceById(id);
        QKeyBoradMApMange *keys = record ? record->keyMap() : nullptr;
        uchar *area = keys ? keys->copyConfigBlock(QKeyBoradMApMange::AreaLength) : nullptr;
        if (!area)
            return QStringLiteral("no copy");
        const QByteArray cache(reinterpret_cast<const char *>(area), QKeyBoradMApMange::AreaLength);
        std::free(area);
        SimDevice *simulated = device(id);
        QStringList differ;
        if (cache.mid(8, 128) != simulated->config())
            differ << QStringLiteral("configuration");
        if (cache.mid(QKeyBoradMApMange::DiyOffset + 8, 378) != simulated->diy().left(378))
            differ << QStringLiteral("DIY map");
        if (cache.mid(QKeyBoradMApMange::BaseOffset + 8, 490) != simulated->base().left(490))
            differ << QStringLiteral("base map");
        return differ.join(QStringLiteral(", "));
    }

    // Waits until the dispatcher has run every request.
    bool settle(int ms = 10000)
    {
        QHid_Threads_Manage *manage = api()->threadsManage();
        return QTest::qWaitFor([&] { return manage->isIdle(); }, ms);
    }

    SimHidBackend *sim = nullptr;
    std::unique_ptr<MainWidget> main;
};

} // namespace KeyboardPageFixture
