#include "KeyboardPageFixture.h"

#include "QConfigListItemBase.h"
#include "device/files/QJsonConfing.h"
#include "macros/MacroStepRecord.h"

#include <QFile>
#include <QMouseEvent>

using namespace KeyboardPageFixture;

// A macro as the user meets it on the keyboard page: its row dragged from the macro tab onto a key
// of the window at its own size, and what the simulated keyboard then holds for that key.
class TestMacroKeyRoads : public QObject
{
    Q_OBJECT

    std::unique_ptr<TestSupport::TestInstall> install;
    std::unique_ptr<Hub> hub;

    QString macroFolder() const { return install->filePath(QStringLiteral("Products/PRD1/moidefConfig")); }

    // A macro file as a user's folder may hold it: `runMode` is the text of its two run-mode
    // members, written as they stand (a damaged file may hold anything there).
    void putMacroFile(const QString &name, const QByteArray &runMode)
    {
        QVector<uchar> steps = encodeKeyStep(true, 65, 20);
        steps += encodeKeyStep(false, 65, 30);
        const QVector<uchar> buffer = makeMacroBuffer(name, steps);
        const QByteArray json = "{\n    \"" + name.toUtf8() + "\": {\n        " + runMode
            + (runMode.isEmpty() ? "" : ",\n        ") + "\"Time\": \"2026-01-01  00-00-00\",\n        \"buffsize\": "
            + QByteArray::number(buffer.size()) + ",\n        \"mdfdata\": \""
            + QJsonConfing::encodeMdfData(buffer).toUtf8() + "\"\n    }\n}\n";
        QFile file(macroFolder() + QLatin1Char('/') + name + QStringLiteral(".bin"));
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        QCOMPARE(file.write(json), qint64(json.size()));
    }

    quint32 openKeyboard()
    {
        const quint32 id = hub->sim->plug(SimDeviceSetup::kbdCable(product(QStringLiteral("PRD1"))));
        hub->main.reset(new MainWidget);
        hub->main->resize(Hub::WindowSize);
        hub->main->show();
        [&] { QVERIFY(hub->open(id)); }();
        [&] { QVERIFY(hub->settle()); }();
        return id;
    }

    static void mouse(QWidget *target, QEvent::Type type, const QPoint &global)
    {
        const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
        QCursor::setPos(global);
        QMouseEvent event(type, QPointF(target->mapFromGlobal(global)), QPointF(global), Qt::LeftButton, held,
                          Qt::NoModifier);
        QApplication::sendEvent(target, &event);
    }

    // The key view, the macro tab, and the row of the macro.
    QConfigListItemBase *macroRow(const QString &name)
    {
        clickView(hub->page(), "ButBora");
        QTest::mouseClick(hub->page()->mTabButtonGroup->button(2), Qt::LeftButton);
        QConfigList *list = hub->page()->leftTabs()->listOfPage(2);
        for (int i = 0; list && i < list->count(); ++i) {
            QConfigListItemBase *row = list->rowWidget(i);
            if (row && row->liftText() == name && row->isVisible())
                return row;
        }
        return nullptr;
    }

    // Pressed, held past the moment a macro row starts its drag, moved onto the key and let go.
    void dragOnto(QConfigListItemBase *row, const QString &keyName)
    {
        QMultifunKeyButton *key = hub->board()->keyByName(keyName);
        QVERIFY(key);
        const QPoint start = centreOf(row);
        mouse(row, QEvent::MouseButtonPress, start);
        QTest::qWait(250);
        mouse(row, QEvent::MouseMove, start + QPoint(8, 0));
        mouse(row, QEvent::MouseMove, centreOf(key));
        mouse(row, QEvent::MouseButtonRelease, centreOf(key));
    }

    QByteArray entryOf(quint32 id, const QString &keyName)
    {
        const int keypos = hub->board()->keyByName(keyName)->keypos;
        return hub->device(id)->keyMap(0).mid(keypos - 8, 4);
    }

private slots:
    void initTestCase()
    {
        install.reset(new TestSupport::TestInstall);
        QVERIFY(install->isValid());
        Clock::setScale(0.05);
        setAudioLoopbackFactory([] { return SimAudioLoopback::idle(); });
    }

    void cleanupTestCase() { setAudioLoopbackFactory(nullptr); }

    void init() { hub.reset(new Hub); }

    void cleanup()
    {
        if (hub)
            QCOMPARE(hub->sim->totalErrors(), 0);
        hub.reset();
    }

    // The repeat count travels to the keyboard in one byte and the editor offers 1 to 99: a
    // count outside that in the file must not reach the keyboard cut to its low byte, nor as
    // zero, which would have the key run its macro no time at all.
    void repeatCountOutOfRange_data()
    {
        QTest::addColumn<QByteArray>("runMode");
        QTest::addColumn<int>("way");
        QTest::addColumn<int>("count");
        QTest::newRow("as the editor writes it") << QByteArray("\"RunOne\": 7,\n        \"RunWay\": 1") << 1 << 7;
        QTest::newRow("above 99") << QByteArray("\"RunOne\": 300,\n        \"RunWay\": 1") << 1 << 99;
        QTest::newRow("256") << QByteArray("\"RunOne\": 256,\n        \"RunWay\": 1") << 1 << 99;
        QTest::newRow("zero") << QByteArray("\"RunOne\": 0,\n        \"RunWay\": 1") << 1 << 1;
        QTest::newRow("negative") << QByteArray("\"RunOne\": -3,\n        \"RunWay\": 1") << 1 << 1;
        QTest::newRow("not a number") << QByteArray("\"RunOne\": \"x\",\n        \"RunWay\": 1") << 1 << 1;
        QTest::newRow("missing") << QByteArray("\"RunWay\": 1") << 1 << 1;
        QTest::newRow("while held") << QByteArray("\"RunOne\": 1,\n        \"RunWay\": 4") << 4 << 1;
    }

    void repeatCountOutOfRange()
    {
        QFETCH(QByteArray, runMode);
        QFETCH(int, way);
        QFETCH(int, count);
        putMacroFile(QStringLiteral("burst"), runMode);
        const quint32 id = openKeyboard();
        QConfigListItemBase *row = macroRow(QStringLiteral("burst"));
        QVERIFY(row);
        dragOnto(row, QStringLiteral("KEY_F1"));
        QVERIFY(hub->settle());
        QCOMPARE(hub->board()->keyByName(QStringLiteral("KEY_F1"))->text(), QStringLiteral("<M>"));
        const QByteArray entry = entryOf(id, QStringLiteral("KEY_F1"));
        QCOMPARE(int(uchar(entry[0])), 3);
        QCOMPARE(int(uchar(entry[1])), way);
        QCOMPARE(int(uchar(entry[2])), count);
        QCOMPARE(hub->device(id)->macroWrites(), 1);
    }
};

VORTAN_TEST_MAIN(TestMacroKeyRoads)
#include "tst_macrokeyroads.moc"
