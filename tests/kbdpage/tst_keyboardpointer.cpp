#include "KeyboardPageFixture.h"
#include "XTestDriver.h"

#include "QComandeItem.h"
#include "QDisplayInformation.h"
#include "QExPandeItem.h"

#include <QDir>

using namespace KeyboardPageFixture;

namespace {

// Counts the key popups that are shown, and the popup windows there are.
class PopupCounter : public QObject
{
public:
    int shown = 0;

    static int windows()
    {
        int count = 0;
        for (QWidget *w : QApplication::topLevelWidgets())
            count += qobject_cast<QDisplayInformation *>(w) && w->isVisible();
        return count;
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Show && qobject_cast<QDisplayInformation *>(watched))
            ++shown;
        return false;
    }
};

} // namespace

// The key popup on a real X server, with the pointer moved and the buttons pressed by another
// client through XTest, as a user's hand would: resting on an assigned key opens one popup, which
// stays (it never takes the pointer from the key), and a right click there restores the key every
// time, on screen and on the keyboard.
class TestKeyboardPointer : public QObject
{
    Q_OBJECT

    std::unique_ptr<XTestDriver> x;
    std::unique_ptr<TestSupport::TestInstall> install;
    std::unique_ptr<Hub> hub;

    QString configPath() const { return install->filePath(QStringLiteral("Products/PRD1/UserConfig/Base.xml")); }
    QLStyleKeybordTabWidget *page() const { return hub->page(); }
    QMultifunKeyBoard *board() const { return hub->board(); }

    QPoint centreOf(QWidget *w) const { return w->mapToGlobal(w->rect().center()); }

    void pointAt(const QPoint &global)
    {
        x->moveTo(global);
        QTRY_COMPARE(QCursor::pos(), global);
    }

    void clickAt(const QPoint &global, unsigned button = 1)
    {
        pointAt(global);
        x->button(button, true);
        x->button(button, false, 30);
        x->flush();
    }

    bool busy() const { return !hub->main->mMaskGrayLabel->isHidden() || hub->main->mWaitingAnimationDlg; }

    // A function row of the first list in sight (a group opened when none is).
    QComandeItem *functionInSight()
    {
        QConfigList *list = page()->listPages().value(0);
        if (!list)
            return nullptr;
        const auto visibleRow = [&]() -> QComandeItem * {
            for (QComandeItem *row : list->findChildren<QComandeItem *>())
                if (row->isVisible() && row->code().size() == 8
                    && list->viewport()->rect().contains(QRect(row->mapTo(list->viewport(), QPoint()), row->size())))
                    return row;
            return nullptr;
        };
        for (QExPandeItem *group : list->findChildren<QExPandeItem *>()) {
            if (QComandeItem *row = visibleRow())
                return row;
            if (group->isVisible()) {
                clickAt(centreOf(group));
                QTest::qWait(100);
            }
        }
        return visibleRow();
    }

    // Drags the row's function onto the key with the left button held.
    void dropFunction(QComandeItem *row, QMultifunKeyButton *key)
    {
        const QPoint from = centreOf(row);
        const QPoint to = centreOf(key);
        pointAt(from);
        x->button(1, true);
        x->flush();
        for (int step = 1; step <= 5; ++step)
            pointAt(from + (to - from) * step / 5);
        x->button(1, false, 30);
        x->flush();
    }

private slots:
    void initTestCase()
    {
        x.reset(new XTestDriver);
        QVERIFY(x->isOpen());
        install.reset(new TestSupport::TestInstall);
        QVERIFY(install->isValid());
        QFile::setPermissions(configPath(), QFile::ReadOwner | QFile::WriteOwner);
        Clock::setScale(0.05);
        setAudioLoopbackFactory([] { return SimAudioLoopback::idle(); });
        hub.reset(new Hub);
    }

    void cleanupTestCase()
    {
        if (hub)
            QCOMPARE(hub->sim->totalErrors(), 0);
        hub.reset();
        setAudioLoopbackFactory(nullptr);
    }

    void restingOnAnAssignedKeyAndRightClicks()
    {
        const quint32 id = hub->sim->plug(SimDeviceSetup::kbdCable(product(QStringLiteral("PRD1"))));
        hub->start();
        QVERIFY(QTest::qWaitForWindowExposed(hub->main.get()));
        QCOMPARE(hub->main->size(), Hub::WindowSize);
        for (int attempt = 0; attempt < 3 && hub->main->pageContainer()->currentIndex() != 2; ++attempt) {
            QVERIFY(QTest::qWaitFor([&] { return !hub->api()->deviceCards().value(id).isNull(); }, 10000));
            QVERIFY(hub->settle());
            clickAt(centreOf(child<QPushButton>(hub->api()->deviceCards().value(id).data(), "DeviceName")));
            (void)QTest::qWaitFor([&] { return hub->main->pageContainer()->currentIndex() == 2; }, 3000);
        }
        QCOMPARE(hub->main->pageContainer()->currentIndex(), 2);
        QVERIFY(hub->settle());
        QTRY_VERIFY(!busy());
        clickAt(centreOf(child<QRadioButton>(page(), "ButBora")));
        QTRY_COMPARE(int(board()->pageMode), 0);

        PopupCounter counter;
        qApp->installEventFilter(&counter);
        QMultifunKeyButton *key = board()->keyByName(QStringLiteral("KEY_F5"));
        const QByteArray own = QByteArray::fromHex("0000003e");
        for (int round = 0; round < 3; ++round) {
            QPointer<QComandeItem> row = functionInSight();
            QVERIFY(row);
            const QByteArray code = QByteArray::fromHex(row->code().toLatin1());
            dropFunction(row, key);
            QTRY_VERIFY(key->assignment);
            QVERIFY(hub->settle());
            QTRY_VERIFY(!busy());
            QCOMPARE(hub->device(id)->keyMap(0).mid(key->keypos - 8, 4), code);

            // Resting on the key: one popup, up the whole time, beside the pointer.
            pointAt(centreOf(key) + QPoint(1, 0));
            QTRY_VERIFY(page()->keyInfoPopup());
            // The first move after a drag ends lets the toolkit send the key a leave and an enter
            // of its own; the rest is counted after it.
            QTest::qWait(200);
            QPointer<QDisplayInformation> popup = page()->keyInfoPopup();
            QVERIFY(popup);
            const int shownBefore = counter.shown;
            QTest::qWait(1500);
            QVERIFY(popup);
            QCOMPARE(page()->keyInfoPopup(), popup.data());
            QCOMPARE(counter.shown, shownBefore);
            QCOMPARE(PopupCounter::windows(), 1);
            QVERIFY(!popup->geometry().contains(QCursor::pos()));
            QVERIFY(key->hover);

            // A right click restores the key: its legend, the file and the keyboard.
            clickAt(centreOf(key) + QPoint(1, 0), 3);
            QTRY_VERIFY(!key->assignment);
            QVERIFY(hub->settle());
            QTRY_VERIFY(!busy());
            QCOMPARE(key->text(), key->legend);
            QCOMPARE(hub->device(id)->keyMap(0).mid(key->keypos - 8, 4), own);
            QVERIFY(!QConfigBuildManage_Pro().readKeyAssignments(configPath(), QStringLiteral("PRD1")).value(0).contains(
                QStringLiteral("KEY_F5")));
            // The popup told of the function the key no longer has.
            QTRY_COMPARE(PopupCounter::windows(), 0);
        }
        qApp->removeEventFilter(&counter);
    }
};

VORTAN_TEST_MAIN(TestKeyboardPointer)

#include "tst_keyboardpointer.moc"
