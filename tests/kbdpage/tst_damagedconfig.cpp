#include "KeyboardPageFixture.h"

#include "QConfigListItemBase.h"
#include "frame/QLR_PopWidget.h"

#include <QFile>
#include <QMouseEvent>

using namespace KeyboardPageFixture;

// A keyboard whose active key configuration cannot be read: the page says so when it opens, the
// unreadable file is kept beside it before anything writes over it, and the user's next drop
// saves and sends as on any keyboard. The keyboard may also leave while the notice is up.
class TestDamagedConfig : public QObject
{
    Q_OBJECT

    std::unique_ptr<TestSupport::TestInstall> install;
    std::unique_ptr<Hub> hub;

    QString configPath() const { return install->filePath(QStringLiteral("Products/PRD1/UserConfig/Base.xml")); }
    QString copyPath() const { return configPath() + QStringLiteral(".damaged"); }

    static QByteArray fileBytes(const QString &path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(none)");
    }

    QString log() const { return QString::fromUtf8(fileBytes(install->filePath(QStringLiteral("Log.txt")))); }

    // Writes the configuration's bytes; "too large" makes a sparse file past the loader's limit.
    void putConfig(const QByteArray &bytes, bool tooLarge)
    {
        QFile::remove(configPath());
        QFile::remove(copyPath());
        QFile file(configPath());
        QVERIFY(file.open(QIODevice::WriteOnly));
        if (tooLarge)
            QVERIFY(file.resize(MaxDataFileBytes + 1));
        else
            file.write(bytes);
    }

    // The hub's main window at its own size with one PRD1 keyboard on the cable.
    quint32 plugAndShow()
    {
        const quint32 id = hub->sim->plug(SimDeviceSetup::kbdCable(product(QStringLiteral("PRD1"))));
        hub->main.reset(new MainWidget);
        hub->main->resize(1100, 904);
        hub->main->show();
        return id;
    }

    static void mouse(QWidget *target, QEvent::Type type, const QPoint &global)
    {
        const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
        QMouseEvent event(type, QPointF(target->mapFromGlobal(global)), QPointF(global), Qt::LeftButton, held,
                          Qt::NoModifier);
        QApplication::sendEvent(target, &event);
    }

    // The user drags the row "Ctrl + C" of the open function list onto the key.
    void dragCopyOnto(const char *keyName)
    {
        clickView(hub->page(), "ButBora");
        QConfigListItemBase *row = nullptr;
        for (QConfigList *list : hub->page()->findChildren<QConfigList *>()) {
            for (int i = 0; list->isVisible() && i < list->count() && !row; ++i) {
                QConfigListItemBase *r = list->rowWidget(i);
                if (r && r->liftText() == QLatin1String("Ctrl + C")) {
                    row = r;
                    list->scrollToItem(list->item(i));
                }
            }
        }
        QVERIFY2(row && row->isVisible(), "no row Ctrl + C in sight");
        QMultifunKeyButton *key = hub->board()->keyByName(QString::fromLatin1(keyName));
        QVERIFY(key);
        const QPoint start = centreOf(row);
        const QPoint target = centreOf(key);
        QCursor::setPos(start);
        mouse(row, QEvent::MouseButtonPress, start);
        QCursor::setPos(start + QPoint(8, 0));
        mouse(row, QEvent::MouseMove, start + QPoint(8, 0));
        QCursor::setPos(target);
        mouse(row, QEvent::MouseMove, target);
        mouse(row, QEvent::MouseButtonRelease, target);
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
        if (QLR_PopWidget *notice = QLR_PopWidget::current())
            delete notice;
    }

    void unreadableConfiguration_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("tooLarge");
        QTest::addColumn<QString>("why");
        const QByteArray saved = fileBytes(TestSupport::sourceDataDir() + QStringLiteral("/Products/PRD1/UserConfig/Base.xml"));
        QTest::newRow("truncated") << saved.left(saved.size() / 2) << false << "not well-formed XML";
        QTest::newRow("empty") << QByteArray() << false << "not well-formed XML";
        QTest::newRow("NUL bytes") << QByteArray(300, '\0') << false << "not well-formed XML";
        QTest::newRow("garbage") << QByteArray("PK\x03\x04 not a configuration") << false << "not well-formed XML";
        QTest::newRow("too large") << QByteArray() << true << "too large";
        QTest::newRow("another kind of file") << QByteArray("<?xml version=\"1.0\"?><Backinfos/>") << false
                                              << "its root element is \"Backinfos\"";
    }

    void unreadableConfiguration()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(bool, tooLarge);
        QFETCH(QString, why);
        putConfig(bytes, tooLarge);
        const QByteArray damaged = fileBytes(configPath());
        MessageWatcher watcher;
        // The message is the page's, once loaded: the card's busy spinner is gone while it waits.
        bool spinnerUnderTheMessage = true;
        watcher.onShown = [&] { spinnerUnderTheMessage = hub->main->mWaitingAnimationDlg; };
        const quint32 id = plugAndShow();
        QVERIFY(hub->open(id));
        QTRY_VERIFY(watcher.texts.contains(text(144)));
        QCOMPARE(watcher.texts.size(), 1);
        QVERIFY(!spinnerUnderTheMessage);
        QCOMPARE(fileBytes(copyPath()), damaged);
        QVERIFY2(log().contains(QStringLiteral("keyboard page: the key configuration \"%1\" cannot be read (%2")
                                    .arg(configPath(), why)),
                 qPrintable(log()));
        QVERIFY(log().contains(QStringLiteral("it is kept as \"%1\"").arg(copyPath())));
        QVERIFY(!hub->main->mMaskGrayLabel->isVisible());

        // The user goes on: the drop writes a configuration with the key and sends it.
        dragCopyOnto("KEY_F1");
        QVERIFY(hub->settle());
        const KeyAssignmentLayers saved = QConfigBuildManage_Pro().readKeyAssignments(configPath(), QStringLiteral("PRD1"));
        QCOMPARE(saved.size(), 3);
        QCOMPARE(saved.at(0).value(QStringLiteral("KEY_F1")).text, text(210)); // "Copy"
        QTRY_COMPARE(hub->device(id)->keyMap(0).mid(hub->board()->keyByName(QStringLiteral("KEY_F1"))->keypos - 8, 4),
                     QByteArray::fromHex("00010600"));
        QCOMPARE(fileBytes(copyPath()), damaged);

        // Opened again, the configuration reads: no notice, no other copy.
        QTest::mouseClick(child<QPushButton>(hub->page(), "ButExit"), Qt::LeftButton);
        QTRY_COMPARE(hub->main->pageContainer()->currentIndex(), 0);
        QVERIFY(hub->open(id));
        QVERIFY(hub->settle());
        QCOMPARE(watcher.texts.size(), 1);
        QCOMPARE(hub->board()->layerCount(), 3);
        QVERIFY(!QFile::exists(configPath() + QStringLiteral(".damaged-2")));
    }

    // A configuration that holds assignments and reads as no layers (it names another product, or
    // none of its layer numbers reads) opens as a keyboard without assignments: it is said and kept
    // beside it as an unreadable one is, so the user's first drop does not take the only copy.
    void assignmentsThePageCannotShow_data()
    {
        QTest::addColumn<QByteArray>("product");
        QTest::addColumn<QByteArray>("ids");
        QTest::addColumn<QString>("why");
        QTest::newRow("another product") << QByteArray("PRD3") << QByteArray("012")
                                         << "it belongs to product \"PRD3\", not \"PRD1\"";
        QTest::newRow("every layer number damaged") << QByteArray("PRD1") << QByteArray("abc")
                                                    << "none of its layers has a number from 0 to 255";
    }

    void assignmentsThePageCannotShow()
    {
        QFETCH(QByteArray, product);
        QFETCH(QByteArray, ids);
        QFETCH(QString, why);
        QByteArray bytes = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<KeyBoardRoot><Product name=\"" + product + "\"/>";
        for (const char id : ids)
            bytes += "<Keylevel_ID name=\"\" ID=\"" + QByteArray(1, id)
                     + "\"><KeyEdit KeyButtonName=\"KEY_F2\" LeftValue=\"Copy\" KeyValueTyp=\"Attrib_LogitechKey\""
                       " Value=\"00010600\" Lang=\"210\"/></Keylevel_ID>";
        bytes += "</KeyBoardRoot>\n";
        putConfig(bytes, false);
        MessageWatcher watcher;
        const quint32 id = plugAndShow();
        QVERIFY(hub->open(id));
        QTRY_VERIFY(watcher.texts.contains(text(144)));
        QCOMPARE(watcher.texts.size(), 1);
        QCOMPARE(fileBytes(copyPath()), bytes);
        QVERIFY2(log().contains(QStringLiteral("keyboard page: the key configuration \"%1\" cannot be read (%2)")
                                    .arg(configPath(), why)),
                 qPrintable(log()));

        // The drop writes this keyboard's configuration and sends it; the copy still holds the
        // assignments the page could not show.
        dragCopyOnto("KEY_F1");
        QVERIFY(hub->settle());
        const KeyAssignmentLayers saved = QConfigBuildManage_Pro().readKeyAssignments(configPath(), QStringLiteral("PRD1"));
        QCOMPARE(saved.size(), 3);
        QCOMPARE(saved.at(0).keys(), QStringList{QStringLiteral("KEY_F1")});
        QTRY_COMPARE(hub->device(id)->keyMap(0).mid(hub->board()->keyByName(QStringLiteral("KEY_F1"))->keypos - 8, 4),
                     QByteArray::fromHex("00010600"));
        QCOMPARE(fileBytes(copyPath()), bytes);
    }

    // A palette function stored with a value that cannot be sent ("NULL", the wrong length, not
    // hexadecimal) is no assignment: the key shows its own legend and the next sync sends the
    // key's own code, where before it showed the function and the keyboard got 00 00 00 00.
    void assignmentsThatCannotBeSent()
    {
        const QByteArray bytes = R"(<?xml version="1.0" encoding="UTF-8"?>
<KeyBoardRoot><Product name="PRD1"/>
<Keylevel_ID name="" ID="0">
<KeyEdit KeyButtonName="KEY_F2" LeftValue="Copy" KeyValueTyp="Attrib_LogitechKey" Value="NULL" Lang="210"/>
<KeyEdit KeyButtonName="KEY_F3" LeftValue="Paste" KeyValueTyp="Attrib_LogitechKey" Value="0004" Lang="-1"/>
<KeyEdit KeyButtonName="KEY_F4" LeftValue="Cut" KeyValueTyp="Attrib_LogitechKey" Value="zz01xx02" Lang="-1"/>
<KeyEdit KeyButtonName="KEY_F5" LeftValue="Copy" KeyValueTyp="Attrib_LogitechKey" Value="00010600" Lang="210"/>
</Keylevel_ID><Keylevel_ID name="" ID="1"/><Keylevel_ID name="" ID="2"/></KeyBoardRoot>
)";
        putConfig(bytes, false);
        MessageWatcher watcher;
        const quint32 id = plugAndShow();
        QVERIFY(hub->open(id));
        QVERIFY(hub->settle());
        const QStringList dead{QStringLiteral("KEY_F2"), QStringLiteral("KEY_F3"), QStringLiteral("KEY_F4")};
        for (const QString &name : dead) {
            QMultifunKeyButton *key = hub->board()->keyByName(name);
            QVERIFY(key);
            QVERIFY2(!key->assignment, qPrintable(name));
            QCOMPARE(key->text(), key->legend);
            QVERIFY2(log().contains(QStringLiteral("layer 0, key %1: assignment that cannot be sent").arg(name)),
                     qPrintable(log()));
        }
        QMultifunKeyButton *kept = hub->board()->keyByName(QStringLiteral("KEY_F5"));
        QVERIFY(kept->assignment);
        QCOMPARE(kept->assignment->text, text(210));

        // The user's drop on another key saves and sends layer 0: the keys above get their own
        // codes, the valid assignment and the new one their functions.
        dragCopyOnto("KEY_F1");
        QVERIFY(hub->settle());
        QTRY_COMPARE(hub->device(id)->keyMap(0).mid(hub->board()->keyByName(QStringLiteral("KEY_F1"))->keypos - 8, 4),
                     QByteArray::fromHex("00010600"));
        const QByteArray keyMap = hub->device(id)->keyMap(0);
        for (const QString &name : dead) {
            QMultifunKeyButton *key = hub->board()->keyByName(name);
            QCOMPARE(keyMap.mid(key->keypos - 8, 4), QByteArray::fromHex(key->KeyValue.mid(2).toLatin1()));
        }
        QCOMPARE(keyMap.mid(kept->keypos - 8, 4), QByteArray::fromHex("00010600"));
        QStringList saved = QConfigBuildManage_Pro().readKeyAssignments(configPath(), QStringLiteral("PRD1")).value(0).keys();
        saved.sort();
        QCOMPARE(saved, (QStringList{QStringLiteral("KEY_F1"), QStringLiteral("KEY_F5")}));
        // The file reads: no notice and no copy kept.
        QVERIFY(watcher.texts.isEmpty());
        QVERIFY(!QFile::exists(copyPath()));
    }

    // A readable configuration, also one of another product that holds no assignment, raises no
    // notice and leaves no copy.
    void readableConfigurationIsLeftAlone_data()
    {
        QTest::addColumn<QString>("product");
        QTest::newRow("this product") << "PRD1";
        QTest::newRow("another product") << "PRD2";
    }

    void readableConfigurationIsLeftAlone()
    {
        QFETCH(QString, product);
        QByteArray bytes = fileBytes(TestSupport::sourceDataDir() + QStringLiteral("/Products/PRD1/UserConfig/Base.xml"));
        bytes.replace("name=\"PRD1\"", "name=\"" + product.toUtf8() + "\"");
        putConfig(bytes, false);
        MessageWatcher watcher;
        const quint32 id = plugAndShow();
        QVERIFY(hub->open(id));
        QVERIFY(hub->settle());
        QTest::qWait(50);
        QVERIFY(watcher.texts.isEmpty());
        QVERIFY(!QFile::exists(copyPath()));
    }

    // The keyboard leaves while the notice is up: the page empties, nothing is saved over the
    // unreadable file, and its copy stays.
    void keyboardLeavesDuringTheNotice()
    {
        putConfig("<KeyBoardRoot><Keylevel_ID ID=\"0\">", false);
        const QByteArray damaged = fileBytes(configPath());
        MessageWatcher watcher;
        const quint32 id = plugAndShow();
        watcher.onShown = [&] { hub->sim->unplug(id); };
        hub->api()->deviceCards().value(id)->on_test();
        QTRY_VERIFY(!watcher.texts.isEmpty());
        QCOMPARE(watcher.texts.first(), text(144));
        QTRY_COMPARE(hub->main->pageContainer()->currentIndex(), 0);
        QCOMPARE(hub->board()->layerCount(), 0);
        QCOMPARE(fileBytes(configPath()), damaged);
        QCOMPARE(fileBytes(copyPath()), damaged);
        QTRY_VERIFY(hub->main->mMaskGrayLabel->isHidden());
    }
};

VORTAN_TEST_MAIN(TestDamagedConfig)
#include "tst_damagedconfig.moc"
