#include "ModalSteps.h"
#include "TestSupport.h"

#include "MainWidget.h"
#include "QInputDialog.h"
#include "QLStylRadioButton.h"
#include "QMlanguageLabel.h"
#include "QTextAndpictue.h"
#include "base/CommonHelpers.h"
#include "base/CurrentProduct.h"
#include "base/QXM_Process.h"
#include "device/HID_API.h"
#include "device/QKeyLableItem.h"
#include "device/files/ConfigItemList.h"
#include "device/files/ProductCatalogue.h"
#include "device/files/QJsonConfing.h"
#include "pages/QConfigList.h"
#include "pages/QConfigListItemBase.h"
#include "pages/QLStyleBoraWidget.h"
#include "pages/QLeftMuenTabWidget.h"
#include "pages/QLStyleMouseTabWidget.h"
#include "pages/QMacro_Item.h"
#include "platform/Clock.h"
#include "platform/DeviceNotifier.h"
#include "platform/HidBackend.h"
#include "platform/sim/SimHidBackend.h"

#include <QButtonGroup>
#include <QDialog>
#include <QCursor>
#include <QDir>
#include <QFile>
#include <QSettings>
#include <QSignalSpy>
#include <QTabWidget>
#include <QVBoxLayout>
#include <QtTest/QtTest>

#include <memory>

// The page that owns a left pane: its new-macro button lands here.
class OwnerPage : public QWidget
{
    Q_OBJECT

public:
    int createMacroRequests = 0;

public slots:
    void on_toEditDefinepage() { ++createMacroRequests; }
};

// The function lists built from the shipped palettes, on the keyboard page (key assignments) and
// on the mouse's button-assignment page (leader lines): their tabs, the drag of every row kind to
// its drop, folding, the macro rows, language switches, and a device leaving during a fold.
class TestFunctionLists : public QObject
{
    Q_OBJECT

    std::unique_ptr<TestSupport::TestInstall> install;
    std::unique_ptr<MainWidget> main;
    SimHidBackend *sim = nullptr;
    quint32 mouseId = 0;

    static QString text(int id) { return languageTableInstance()->codeById(id); }

    QString palette(const QString &product) const
    {
        return install->filePath(QStringLiteral("Products/%1/ConfigItemList.xml").arg(product));
    }

    static QString fixture(const QString &name)
    {
        return TestSupport::testsSourceDir() + QStringLiteral("/lists/fixtures/") + name;
    }

    // The left pane as the keyboard page builds it: one list per palette tab in the palette's
    // order, each flagged as a keyboard list.
    static QVector<QConfigList *> buildKeyboardTabs(QLeftMuenTabWidget &tabs, QWidget *owner,
                                                    const QString &path)
    {
        QVector<QConfigList *> lists;
        QStringList keys;
        const ConfigItemTabs map = loadConfigItems(path, &keys);
        if (keys.size() != map.size())
            return lists;
        for (const QString &key : keys) {
            short titleId = 0;
            short hintId = 0;
            const QString title = languageTableInstance()->codeByRef(key.section('|', 0, 0), &titleId);
            const QString hint = languageTableInstance()->codeByRef(key.section('|', 1, 1), &hintId);
            QConfigList *list = tabs.addFunctionPage(title, hint, quint16(hintId), owner, map.value(key));
            list->deviceKind = 2;
            lists.append(list);
        }
        return lists;
    }

    static QConfigListItemBase *row(QConfigList *list, const QString &label)
    {
        for (int i = 0; i < list->count(); ++i) {
            QConfigListItemBase *r = list->rowWidget(i);
            if (r && (r->liftText() == label || r->centText() == label))
                return r;
        }
        return nullptr;
    }

    static int rowIndex(QConfigList *list, QWidget *widget)
    {
        for (int i = 0; i < list->count(); ++i)
            if (list->rowWidget(i) == widget)
                return i;
        return -1;
    }

    static QStringList rowTexts(QConfigList *list)
    {
        QStringList texts;
        for (int i = 0; i < list->count(); ++i)
            texts << list->rowWidget(i)->liftText();
        return texts;
    }

    // A mouse event at a global position, delivered to `target` as the pointer delivers it.
    static void mouse(QWidget *target, QEvent::Type type, Qt::MouseButton button, QPoint global)
    {
        const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::MouseButtons(button);
        QMouseEvent event(type, target->mapFromGlobal(global), global, button, held, Qt::NoModifier);
        QApplication::sendEvent(target, &event);
    }

    static QPoint middle(QWidget *w) { return w->mapToGlobal(w->rect().center()); }

    static void writeMacro(const QString &product, const QString &name)
    {
        const QString folder = productFolderPath(product) + QStringLiteral("/moidefConfig");
        QDir().mkpath(folder);
        QByteArray head(1, char(name.toUtf8().size()));
        head += name.toUtf8();
        QVector<uchar> bytes(head.begin(), head.end());
        bytes << 0x10 << 0x00 << 0x10 << 0x04;
        QVERIFY(QJsonConfing(folder).writeMacroFile(name, QJsonConfing::encodeMdfData(bytes), 1, 1));
    }

    static void switchLanguage(uchar index)
    {
        languageTableInstance()->setLanguage(index);
        emit languageTableInstance()->LanguageChange();
    }

private slots:
    void initTestCase()
    {
        install.reset(new TestSupport::TestInstall);
        QVERIFY(install->isValid());
        QSettings ini(appDirPath() + QStringLiteral("/data.ini"), QSettings::IniFormat);
        ini.setValue(QStringLiteral("system/Languageindex"), 1);
        ini.sync();
        Clock::setScale(0.01);
        qRegisterMetaType<uchar>("uchar");
        qRegisterMetaType<ushort>("ushort");
        qRegisterMetaType<_KeyValueInfo>("_KeyValueInfo");

        // A simulated mouse for the road that pulls it out in the middle of a fold.
        sim = new SimHidBackend;
        setHidBackend(sim);
        setDeviceNotifier(sim->notifier());
        ProductRecord mouseProduct;
        for (const ProductRecord &p : productCatalogue())
            if (p.ProductName == QLatin1String("PRM1"))
                mouseProduct = p;
        mouseId = sim->plug(SimDeviceSetup::mouse(mouseProduct));

        main.reset(new MainWidget);
        main->resize(400, 600);
        main->show();
        QVERIFY(QTest::qWaitForWindowExposed(main.get()));
        main->ProductName = QStringLiteral("PRD4");
        QCOMPARE(text(203), QStringLiteral("Create a new macro"));
    }

    void cleanupTestCase()
    {
        main.reset();
        delete Vortan::QInputDialog::instance();
        setDeviceNotifier(nullptr);
        setHidBackend(nullptr);
        delete sim;
        Clock::setScale(1.0);
    }

    void init()
    {
        main->ProductName = QStringLiteral("PRD4");
    }

    // Both pages build the same four tabs from their palettes, in the palette's order (the macro
    // tab third), each with its hint line and its rows; one screenshot per tab.
    void shippedPalettes_data()
    {
        QTest::addColumn<QString>("product");
        QTest::addColumn<bool>("mousePage");
        QTest::addColumn<QStringList>("macros");
        QTest::addColumn<int>("commands");
        // The mouse's palette has no Ctrl + Esc nor the two layer keys.
        QTest::newRow("keyboard") << "PRD4" << false << QStringList{"123"} << 45;
        QTest::newRow("mouse") << "PRM1" << true << QStringList{"Fire"} << 42;
    }

    void shippedPalettes()
    {
        QFETCH(QString, product);
        QFETCH(bool, mousePage);
        QFETCH(QStringList, macros);
        QFETCH(int, commands);
        main->ProductName = product;
        if (mousePage)
            writeMacro(product, QStringLiteral("Fire"));

        OwnerPage owner;
        // The keyboard page's dark left pane around its tabs.
        QWidget pane;
        pane.setObjectName(QStringLiteral("LeftWidget"));
        pane.setStyleSheet(QStringLiteral("#LeftWidget{background-color:#131213;}"));
        QLeftMuenTabWidget keyboardTabs(&pane);
        keyboardTabs.setDocumentMode(true);
        (new QVBoxLayout(&pane))->addWidget(&keyboardTabs);
        std::unique_ptr<QLStyleBoraWidget> page;
        QLeftMuenTabWidget *tabs = &keyboardTabs;
        QVector<QConfigList *> lists;
        QWidget *shown = nullptr;
        if (mousePage) {
            page.reset(new QLStyleBoraWidget);
            page->productFolder = productFolderPath(product);
            page->loadFunctionTabs(palette(product));
            tabs = page->leftTabWidget();
            lists = page->dragSources;
            shown = page.get();
        } else {
            lists = buildKeyboardTabs(keyboardTabs, &owner, palette(product));
            shown = &pane;
        }
        shown->resize(mousePage ? 700 : 300, 760);
        shown->show();
        QVERIFY(QTest::qWaitForWindowExposed(shown));

        QCOMPARE(tabs->count(), 4);
        QCOMPARE(lists.size(), 4);
        QVERIFY(tabs->tabBar()->isHidden());
        const QList<int> titles{196, 201, 18, 125};
        const QList<int> hints{193, 193, 194, 195};
        const QList<int> sizes{commands, 103, 1 + macros.size(), 37};
        for (int i = 0; i < 4; ++i) {
            QCOMPARE(tabs->tabText(i), text(titles.at(i)));
            QCOMPARE(tabs->widget(i)->objectName(), QStringLiteral("backWidget_") + text(hints.at(i)));
            QCOMPARE(lists.at(i), tabs->listOfPage(i));
            QCOMPARE(lists.at(i)->objectName(), QStringLiteral("TAB_") + text(titles.at(i)));
            QCOMPARE(lists.at(i)->deviceKind, uchar(mousePage ? 1 : 2));
            QCOMPARE(lists.at(i)->count(), sizes.at(i));
            auto *hint = tabs->widget(i)->findChild<QMlanguageLabel *>();
            QVERIFY(hint);
            QCOMPARE(hint->text(), text(hints.at(i)));
            QCOMPARE(hint->textId, quint16(hints.at(i)));
        }
        // Rows of each kind, with their texts resolved.
        QConfigListItemBase *edit = lists.at(0)->rowWidget(0);
        QCOMPARE(edit->itemKind(), 0);
        QCOMPARE(edit->liftText(), QStringLiteral("Edit"));
        QCOMPARE(lists.at(0)->rowWidget(1)->itemKind(), 1);
        QCOMPARE(lists.at(0)->rowWidget(1)->liftText(), QStringLiteral("Ctrl + -"));
        QCOMPARE(lists.at(0)->rowWidget(1)->centText(), QStringLiteral("Zoom Out"));
        QCOMPARE(lists.at(1)->rowWidget(0)->itemKind(), 1);
        QCOMPARE(lists.at(2)->rowWidget(0)->itemKind(), 5);
        QCOMPARE(rowTexts(lists.at(2)), QStringList{text(203)} + macros);
        for (int i = 1; i < lists.at(2)->count(); ++i) {
            auto *macro = qobject_cast<QMacro_Item *>(lists.at(2)->rowWidget(i));
            QVERIFY(macro);
            QCOMPARE(macro->filePath(), productFolderPath(product) + "/moidefConfig/" + macros.at(i - 1) + ".bin");
        }
        QCOMPARE(lists.at(3)->rowWidget(0)->liftText(), text(16));
        QCOMPARE(lists.at(3)->rowWidget(1)->liftText(), text(244));
        // Headers and buttons at 15 pixels, the other rows at 10; rows at least 35 high.
        QCOMPARE(edit->font().pixelSize(), 15);
        QCOMPARE(lists.at(0)->rowWidget(1)->font().pixelSize(), 10);
        QVERIFY(lists.at(0)->visualItemRect(lists.at(0)->item(1)).height() >= 35);

        // The new-macro button reaches its owner; the mouse page first asks for the new macro's
        // name (left unnamed here).
        ModalSteps nameDialog;
        if (mousePage)
            nameDialog.then("QAnimateInputWidget", [](QWidget *d) { static_cast<QDialog *>(d)->reject(); });
        QTest::mouseClick(lists.at(2)->rowWidget(0), Qt::LeftButton);
        QCOMPARE(owner.createMacroRequests, mousePage ? 0 : 1);
        QVERIFY(nameDialog.allAnswered());

        if (mousePage) {
            const QList<QLStylRadioButton *> buttons = page->findChildren<QLStylRadioButton *>();
            QCOMPARE(buttons.size(), 4);
            for (int i = 0; i < 4; ++i) {
                QAbstractButton *b = page->tabButtons->button(i);
                QCOMPARE(b->objectName(), QStringLiteral("Button_%1").arg(i));
                QCOMPARE(b->text(), text(titles.at(i)));
            }
            QVERIFY(page->tabButtons->button(0)->isChecked());
            QVERIFY(!page->macroTabChecked());
            QTest::mouseClick(page->tabButtons->button(2), Qt::LeftButton);
            QVERIFY(page->macroTabChecked());
            QCOMPARE(tabs->currentIndex(), 2);
        }
        for (int i = 0; i < 4; ++i) {
            tabs->setCurrentIndex(i);
            QTest::qWait(20);
            QVERIFY(TestSupport::saveScreenshot(shown, QStringLiteral("functionlists_%1_tab%2")
                                                           .arg(QLatin1String(QTest::currentDataTag()))
                                                           .arg(i)));
        }
        if (mousePage)
            QFile::remove(productFolderPath(product) + "/moidefConfig/Fire.bin");
    }

    // A palette with a tab of no entries, or two tabs of one key, builds no tabs at all.
    void incompletePaletteBuildsNothing()
    {
        QLStyleBoraWidget page;
        page.loadFunctionTabs(fixture("palette_emptytab.xml"));
        QCOMPARE(page.leftTabWidget()->count(), 0);
        QVERIFY(page.dragSources.isEmpty());
        QVERIFY(page.findChildren<QLStylRadioButton *>().isEmpty());
    }

    // On the keyboard page a drop becomes a key assignment at the cursor: a command carries its
    // value bytes (one key usage or a four-byte entry), a macro its name; a code of another
    // length is not assigned. The floating label follows the drag.
    void keyboardDrops_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("left");
        QTest::addColumn<QString>("centre");
        QTest::addColumn<QString>("code");
        QTest::addColumn<bool>("dropped");
        QTest::addColumn<int>("type");
        QTest::addColumn<QByteArray>("value");
        QTest::addColumn<int>("length");
        QTest::addColumn<QString>("label");
        QTest::addColumn<int>("lang");
        QTest::newRow("key A") << 1 << "A" << "" << "04" << true << 8 << QByteArray::fromHex("04000000") << 1 << "A" << 0;
        QTest::newRow("Ctrl + C") << 1 << "Ctrl + C" << "@210" << "00010600" << true << 8
                                  << QByteArray::fromHex("00010600") << 4 << "Copy" << 210;
        QTest::newRow("0x39") << 1 << "Caps Lock" << "" << "0x39" << true << 8 << QByteArray::fromHex("39000000") << 1
                              << "Caps Lock" << 0;
        QTest::newRow("0X1d") << 1 << "Z" << "" << "0X1d" << true << 8 << QByteArray::fromHex("1d000000") << 1 << "Z" << 0;
        QTest::newRow("Fn") << 1 << "" << "Fn" << "0d000000" << true << 8 << QByteArray::fromHex("0d000000") << 4 << "Fn" << 0;
        // A row named by its left text alone (the system controls) carries that text's id.
        QTest::newRow("Play/Pause") << 1 << "@26" << "" << "020000cd" << true << 8 << QByteArray::fromHex("020000cd") << 4
                                    << "Play/Pause" << 26;
        QTest::newRow("left id, plain centre") << 1 << "@26" << "Media" << "020000cd" << true << 8
                                               << QByteArray::fromHex("020000cd") << 4 << "Media" << 0;
        // A digit that is not hexadecimal would reach the keyboard as a 0 byte: not assigned.
        QTest::newRow("not hex") << 1 << "Q" << "" << "0g" << false << 0 << QByteArray() << 0 << "Q" << 0;
        QTest::newRow("eight digits, one not hex") << 1 << "Ctrl + Y" << "" << "0001xc00" << false << 0 << QByteArray()
                                                   << 0 << "Ctrl + Y" << 0;
        QTest::newRow("four digits") << 1 << "Odd" << "" << "0400" << false << 0 << QByteArray() << 0 << "Odd" << 0;
        QTest::newRow("macro") << 3 << "123.bin" << "" << "0x00" << true << 3 << QByteArray::fromHex("00000000") << 0
                               << "123" << -1;
    }

    void keyboardDrops()
    {
        QFETCH(int, kind);
        QFETCH(QString, left);
        QFETCH(QString, centre);
        QFETCH(QString, code);
        QFETCH(bool, dropped);
        QFETCH(int, type);
        QFETCH(QByteArray, value);
        QFETCH(int, length);
        QFETCH(QString, label);
        QFETCH(int, lang);

        QConfigList list;
        list.deviceKind = 2;
        list.setStyleSheet(QStringLiteral("QListWidget::item{min-height:35px;}"));
        QListWidgetItem *item = list.createItemRow(uchar(kind), left, centre, code);
        QVERIFY(item);
        list.resize(300, 200);
        list.show();
        QVERIFY(QTest::qWaitForWindowExposed(&list));
        QWidget *r = list.itemWidget(item);
        QSignalSpy moves(&list, &QConfigList::DragLeftMove);
        QSignalSpy drops(&list, &QConfigList::Drag_KeyEditPage_RePress);
        QTextAndpictue *ghost = list.dragLabel();
        QCOMPARE(ghost->parentWidget(), main.get());

        const QPoint start = middle(r);
        QCursor::setPos(start);
        mouse(r, QEvent::MouseButtonPress, Qt::LeftButton, start);
        if (kind == 3)
            QTest::qWait(220); // a macro drags only after 200 ms
        const QPoint first = start + QPoint(5, 0);
        QCursor::setPos(first);
        mouse(r, QEvent::MouseMove, Qt::LeftButton, first);
        QVERIFY(ghost->isVisible());
        QCOMPARE(ghost->mKind, uchar(0));
        QCOMPARE(ghost->mText, label);
        QCOMPARE(ghost->size(), QSize(15 * label.size(), 30));
        QCOMPARE(ghost->pos(), main->mapFromGlobal(first) + QPoint(10, 10));
        QCOMPARE(moves.count(), 0);

        const QPoint over = start + QPoint(400, 120);
        QCursor::setPos(over);
        mouse(r, QEvent::MouseMove, Qt::LeftButton, over);
        QCOMPARE(moves.count(), 1);
        QCOMPARE(moves.at(0).at(0).toPoint(), over);
        QCOMPARE(ghost->pos(), main->mapFromGlobal(over) + QPoint(10, 10));

        const QPoint drop = over + QPoint(3, 4);
        QCursor::setPos(drop);
        mouse(r, QEvent::MouseButtonRelease, Qt::LeftButton, drop);
        QVERIFY(!ghost->isVisible());
        QCOMPARE(drops.count(), dropped ? 1 : 0);
        if (!dropped)
            return;
        QCOMPARE(drops.at(0).at(0).toPoint(), drop);
        const _KeyValueInfo info = drops.at(0).at(1).value<_KeyValueInfo>();
        QCOMPARE(int(info.type), type);
        QCOMPARE(info.text, label);
        QCOMPARE(int(info.Lang), lang);
        QCOMPARE(QByteArray(reinterpret_cast<const char *>(info.value), 4), value);
        QCOMPARE(int(info.valueLength), length);
        QVERIFY(info.KeyButtonName.isEmpty());
    }

    // On the button-assignment page a command goes to the leader lines as text, code and text ids;
    // with the macro tab selected a macro goes with its picture, and the label shows it.
    void mouseDrops()
    {
        main->ProductName = QStringLiteral("PRM1");
        writeMacro(QStringLiteral("PRM1"), QStringLiteral("Fire"));
        QLStyleBoraWidget page;
        page.productFolder = productFolderPath(QStringLiteral("PRM1"));
        page.loadFunctionTabs(palette(QStringLiteral("PRM1")));
        page.resize(700, 760);
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        QConfigList *commands = page.dragSources.at(0);
        QSignalSpy lineDrops(commands, &QConfigList::DragLeftRePress);
        QSignalSpy keyDrops(commands, &QConfigList::Drag_KeyEditPage_RePress);

        struct Case {
            int tab;
            QString label;
            QString code;
            ushort leftId;
            ushort centId;
        };
        const QList<Case> cases{{0, "Copy", "00010600", 0, 210}, {3, text(244), "01010100", 244, 0}};
        for (const Case &c : cases) {
            QConfigList *list = page.dragSources.at(c.tab);
            QSignalSpy spy(list, &QConfigList::DragLeftRePress);
            QSignalSpy pictures(list, &QConfigList::DragLeftPixRePress);
            page.leftTabWidget()->setCurrentIndex(c.tab);
            QConfigListItemBase *r = row(list, c.label);
            QVERIFY2(r, qPrintable(c.label));
            list->scrollToItem(list->item(0));
            const QPoint at = middle(r);
            mouse(r, QEvent::MouseButtonPress, Qt::LeftButton, at);
            mouse(r, QEvent::MouseMove, Qt::LeftButton, at + QPoint(300, 0));
            QCOMPARE(list->dragLabel()->mKind, uchar(0));
            mouse(r, QEvent::MouseButtonRelease, Qt::LeftButton, at + QPoint(300, 0));
            QCOMPARE(pictures.count(), 0);
            QCOMPARE(spy.count(), 1);
            const QList<QVariant> args = spy.at(0);
            QCOMPARE(args.at(0).toString(), c.label);
            QCOMPARE(args.at(1).toString(), c.code);
            QCOMPARE(args.at(2).value<uchar>(), uchar(0));
            QCOMPARE(args.at(3).value<ushort>(), c.leftId);
            QCOMPARE(args.at(4).value<ushort>(), c.centId);
        }
        QCOMPARE(keyDrops.count(), 0);

        // The macro tab, selected by its button, lists the macro files on disk.
        QTest::mouseClick(page.tabButtons->button(2), Qt::LeftButton);
        QVERIFY(page.macroTabChecked());
        QConfigList *macros = page.dragSources.at(2);
        QConfigListItemBase *fire = row(macros, "Fire");
        QVERIFY(fire);
        QSignalSpy pictures(macros, &QConfigList::DragLeftPixRePress);
        QSignalSpy texts(macros, &QConfigList::DragLeftRePress);
        const QPoint at = middle(fire);
        mouse(fire, QEvent::MouseButtonPress, Qt::LeftButton, at);
        QTest::qWait(220);
        mouse(fire, QEvent::MouseMove, Qt::LeftButton, at + QPoint(300, 0));
        QTextAndpictue *ghost = macros->dragLabel();
        QVERIFY(ghost->isVisible());
        QCOMPARE(ghost->mKind, uchar(2));
        QCOMPARE(ghost->size(), QSize(15 * 4 + 30, 30));
        QVERIFY(!ghost->mPixmap.isNull());
        mouse(fire, QEvent::MouseButtonRelease, Qt::LeftButton, at + QPoint(300, 0));
        QCOMPARE(texts.count(), 0);
        QCOMPARE(pictures.count(), 1);
        QCOMPARE(pictures.at(0).at(0).toString(), QStringLiteral("Fire"));
        QVERIFY(!pictures.at(0).at(1).value<QPixmap>().isNull());
        QCOMPARE(pictures.at(0).at(2).toString(), QStringLiteral("0x00"));
        QCOMPARE(pictures.at(0).at(3).value<uchar>(), uchar(1));
        QFile::remove(productFolderPath(QStringLiteral("PRM1")) + "/moidefConfig/Fire.bin");
    }

    // A left click is a drop at the cursor without a drag: clicked(), clicked(false), then the
    // drop, and no label. A right-button drag moves and drops without a label.
    void clicksAndRightDrags()
    {
        QConfigList list;
        list.deviceKind = 1;
        QListWidgetItem *item = list.createItemRow(1, QStringLiteral("Ctrl + C"), QStringLiteral("@210"),
                                                   QStringLiteral("00010600"));
        list.resize(300, 200);
        list.show();
        QVERIFY(QTest::qWaitForWindowExposed(&list));
        auto *r = qobject_cast<QConfigListItemBase *>(list.itemWidget(item));
        QStringList order;
        connect(r, QOverload<>::of(&QConfigListItemBase::clicked), this, [&] { order << "clicked()"; });
        connect(r, QOverload<bool>::of(&QConfigListItemBase::clicked), this,
                [&](bool b) { order << QStringLiteral("clicked(%1)").arg(b); });
        connect(&list, &QConfigList::DragLeftRePress, this, [&] { order << "drop"; });
        connect(&list, &QConfigList::DragLeftMove, this, [&] { order << "move"; });
        QSignalSpy starts(r, &QConfigListItemBase::DragLeftPress);

        QTest::mouseClick(r, Qt::LeftButton);
        QCOMPARE(order, (QStringList{"clicked()", "clicked(0)", "drop"}));
        QCOMPARE(starts.count(), 0);
        QVERIFY(!list.dragLabel()->isVisible());

        order.clear();
        const QPoint at = middle(r);
        mouse(r, QEvent::MouseButtonPress, Qt::RightButton, at);
        mouse(r, QEvent::MouseMove, Qt::RightButton, at + QPoint(50, 0));
        mouse(r, QEvent::MouseMove, Qt::RightButton, at + QPoint(90, 0));
        QVERIFY(!list.dragLabel()->isVisible());
        mouse(r, QEvent::MouseButtonRelease, Qt::RightButton, at + QPoint(90, 0));
        QCOMPARE(order, (QStringList{"move", "move", "drop"}));
        QCOMPARE(starts.count(), 0);
    }

    // A header folds its group from the last row back, one row per pause, and unfolds it again;
    // the other groups stay as they are.
    void foldingAGroup()
    {
        OwnerPage owner;
        QLeftMuenTabWidget tabs;
        const QVector<QConfigList *> lists = buildKeyboardTabs(tabs, &owner, palette("PRD4"));
        QConfigList *list = lists.at(0);
        tabs.resize(300, 760);
        tabs.show();
        QVERIFY(QTest::qWaitForWindowExposed(&tabs));
        QConfigListItemBase *windows = row(list, "Windows");
        QVERIFY(windows);
        const int first = rowIndex(list, windows) + 1;
        QVector<QListWidgetItem *> group;
        for (int i = first; i < first + 17; ++i)
            group << list->item(i);
        QCOMPARE(list->rowWidget(first + 17)->itemKind(), 0);

        // What the group looks like between the pauses: always its last rows hidden.
        QList<int> seen;
        bool suffixOnly = true;
        QTimer watch;
        watch.setInterval(0);
        connect(&watch, &QTimer::timeout, this, [&] {
            int hidden = 0;
            for (QListWidgetItem *it : group)
                hidden += it->isHidden();
            for (int i = 0; i < group.size(); ++i)
                if (group.at(i)->isHidden() != (i >= group.size() - hidden))
                    suffixOnly = false;
            if (seen.isEmpty() || seen.last() != hidden)
                seen << hidden;
        });
        watch.start();
        QTest::mouseClick(windows, Qt::LeftButton);
        watch.stop();
        QVERIFY(windows->isCollapsed());
        for (QListWidgetItem *it : group)
            QVERIFY(it->isHidden());
        QVERIFY(suffixOnly);
        QVERIFY2(seen.size() > 3, "the rows fold one at a time");
        QVERIFY(!list->item(first - 1)->isHidden());
        QVERIFY(!list->item(first + 17)->isHidden());
        QVERIFY(!list->item(1)->isHidden());

        QTest::mouseClick(windows, Qt::LeftButton);
        QVERIFY(!windows->isCollapsed());
        for (QListWidgetItem *it : group)
            QVERIFY(!it->isHidden());
    }

    // A second click during a fold turns it around: the group ends unfolded, not half folded.
    // A header without rows only turns its arrow.
    void foldTurnedAroundAndLoneHeader()
    {
        main->ProductName = QStringLiteral("PRM1");
        QLStyleBoraWidget page;
        page.loadFunctionTabs(fixture("palette_config.xml"));
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        QConfigList *list = page.dragSources.at(0);
        QCOMPARE(rowTexts(list), (QStringList{"Edit", "Ctrl + C", "Lonely", "other", ""}));

        QConfigListItemBase *lonely = row(list, "Lonely");
        QTest::mouseClick(lonely, Qt::LeftButton);
        QVERIFY(lonely->isCollapsed());
        for (int i = 0; i < list->count(); ++i)
            QVERIFY(!list->item(i)->isHidden());

        // The "Keys" tab has no header; the shipped "Windows" group is long enough to turn around.
        OwnerPage owner;
        QLeftMuenTabWidget tabs;
        QConfigList *commands = buildKeyboardTabs(tabs, &owner, palette("PRD4")).at(0);
        tabs.show();
        QVERIFY(QTest::qWaitForWindowExposed(&tabs));
        QConfigListItemBase *windows = row(commands, "Windows");
        const int first = rowIndex(commands, windows) + 1;
        QTimer turn;
        turn.setInterval(0);
        bool turned = false;
        connect(&turn, &QTimer::timeout, this, [&] {
            if (!turned && commands->item(first + 14)->isHidden()) {
                turned = true;
                QTest::mouseClick(windows, Qt::LeftButton);
            }
        });
        turn.start();
        QTest::mouseClick(windows, Qt::LeftButton);
        turn.stop();
        QVERIFY(turned);
        QVERIFY(!windows->isCollapsed());
        for (int i = first; i < first + 17; ++i)
            QVERIFY2(!commands->item(i)->isHidden(), qPrintable(QString::number(i)));
    }

    // The macro list is listed again from the folder: a file deleted on disk is gone, a new one
    // appears; only plain ".bin" files of the folder itself. Other lists are left alone.
    void refillingMacroRows()
    {
        OwnerPage owner;
        QLeftMuenTabWidget tabs;
        const QVector<QConfigList *> lists = buildKeyboardTabs(tabs, &owner, palette("PRD4"));
        QConfigList *macros = lists.at(2);
        QCOMPARE(rowTexts(macros), (QStringList{text(203), "123"}));

        const QString product = productFolderPath("PRD4");
        const QString folder = product + "/moidefConfig";
        QVERIFY(QFile::copy(folder + "/123.bin", install->filePath("123.keep")));
        QVERIFY(QFile::remove(folder + "/123.bin"));
        writeMacro("PRD4", "Zed");
        writeMacro("PRD4", "alpha");
        QDir().mkpath(folder + "/sub");
        QFile::copy(folder + "/Zed.bin", folder + "/sub/deep.bin");
        QFile::copy(folder + "/Zed.bin", folder + "/LOUD.BIN");

        macros->refillMacroRows(product);
        QCOMPARE(rowTexts(macros), (QStringList{text(203), "alpha", "Zed"}));
        QCOMPARE(qobject_cast<QMacro_Item *>(macros->rowWidget(2))->filePath(), folder + "/Zed.bin");
        const int before = lists.at(0)->count();
        lists.at(0)->refillMacroRows(product);
        QCOMPARE(lists.at(0)->count(), before);

        QFile::remove(folder + "/Zed.bin");
        QFile::remove(folder + "/alpha.bin");
        QFile::remove(folder + "/LOUD.BIN");
        QDir(folder + "/sub").removeRecursively();
        QVERIFY(QFile::copy(install->filePath("123.keep"), folder + "/123.bin"));
    }

    // After a language switch the hint lines, the tab buttons and every row with a text id speak
    // the new language; literal texts stay.
    void languageSwitch()
    {
        main->ProductName = QStringLiteral("PRM1");
        QLStyleBoraWidget page;
        page.loadFunctionTabs(palette("PRM1"));
        QConfigList *commands = page.dragSources.at(0);
        QConfigListItemBase *copy = row(commands, "Ctrl + C");
        QConfigListItemBase *button = page.dragSources.at(2)->rowWidget(0);
        auto *hint = page.leftTabWidget()->widget(2)->findChild<QMlanguageLabel *>();
        switchLanguage(0);
        const QString chinese = text(203);
        QVERIFY(chinese != QLatin1String("Create a new macro"));
        QCOMPARE(button->liftText(), chinese);
        QCOMPARE(copy->liftText(), QStringLiteral("Ctrl + C"));
        QCOMPARE(copy->centText(), text(210));
        QCOMPARE(commands->rowWidget(0)->liftText(), text(197));
        QCOMPARE(hint->text(), text(194));
        QCOMPARE(page.tabButtons->button(2)->text(), text(18));
        switchLanguage(1);
        QCOMPARE(button->liftText(), QStringLiteral("Create a new macro"));
        QCOMPARE(copy->centText(), QStringLiteral("Copy"));
    }

    // The floating label lives in the main window, one for all its lists, and as long as the
    // window: lists come and go (each keyboard page load builds them anew, a keyboard leaving
    // empties them) and leave that one label behind, not one more each time. A list that goes in
    // the middle of its own drag takes the label out of sight.
    void listsShareTheWindowsLabel()
    {
        const auto labels = [this] {
            return main->findChildren<QTextAndpictue *>(QString(), Qt::FindDirectChildrenOnly).size();
        };
        QPointer<QTextAndpictue> ghost;
        {
            QConfigList list;
            ghost = list.dragLabel();
            QCOMPARE(ghost->parentWidget(), main.get());
            QConfigList other;
            QCOMPARE(other.dragLabel(), ghost.data());
            list.on_DragLeftPress(QStringLiteral("A"), QPixmap());
            QVERIFY(ghost->isVisible());
        }
        QVERIFY(ghost);
        QVERIFY(ghost->isHidden());
        const int before = labels();
        for (int i = 0; i < 5; ++i)
            QConfigList list;
        QCOMPARE(labels(), before);
    }

    // The receiver of a drop saves and waits with events; meanwhile the device leaves and the
    // page is emptied (its pages deleted at once, as the keyboard page's release does). The row
    // and the list are gone when the drop returns: nothing of them is touched.
    void pageEmptiedDuringADrop()
    {
        main->ProductName = QStringLiteral("PRM1");
        writeMacro("PRM1", "Fire");
        QLStyleBoraWidget page;
        page.productFolder = productFolderPath("PRM1");
        page.loadFunctionTabs(palette("PRM1"));
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        QPointer<QConfigList> macros = page.dragSources.at(2);
        macros->deviceKind = 2;
        QPointer<QConfigListItemBase> fire = row(macros, "Fire");
        int drops = 0;
        connect(macros.data(), &QConfigList::Drag_KeyEditPage_RePress, this, [&] {
            ++drops;
            QLeftMuenTabWidget *tabs = page.leftTabWidget();
            QList<QWidget *> pages;
            for (int i = 0; i < tabs->count(); ++i)
                pages << tabs->widget(i);
            tabs->clear();
            qDeleteAll(pages);
            waitWithEvents(50);
        });
        const QPoint at = middle(fire);
        mouse(fire, QEvent::MouseButtonPress, Qt::LeftButton, at);
        mouse(fire, QEvent::MouseButtonRelease, Qt::LeftButton, at);
        QCOMPARE(drops, 1);
        QVERIFY(!macros);
        QVERIFY(!fire);
        // The click inside the row would have opened the macro editor: the row was gone first.
        QVERIFY(main->pageContainer()->currentIndex() != 4);
        QFile::remove(productFolderPath("PRM1") + "/moidefConfig/Fire.bin");
    }

    // The open mouse is pulled out while a group folds: its page is emptied during the fold's
    // pauses and the fold stops without touching the list or the header again.
    void mouseLeavesDuringAFold()
    {
        HID_API *api = main->mHID_API;
        QKeyLableItem *card = api->deviceCards().value(mouseId).data();
        QVERIFY(card);
        auto *page = new QLStyleBoraWidget;
        connect(main->mMouseTabWidget, SIGNAL(Cleartabs()), page, SLOT(on_ClearItems()));
        card->on_test();
        QTRY_COMPARE(main->pageContainer()->currentIndex(), 1);
        QCOMPARE(main->ProductName, QStringLiteral("PRM1"));
        page->productFolder = productFolderPath("PRM1");
        page->loadFunctionTabs(palette("PRM1"));
        page->show();
        QVERIFY(QTest::qWaitForWindowExposed(page));
        QPointer<QConfigList> list = page->dragSources.at(0);
        QPointer<QConfigListItemBase> windows = row(list, "Windows");
        QVERIFY(windows);

        // The removal is delivered during the fold's first pause.
        sim->unplug(mouseId);
        mouse(windows, QEvent::MouseButtonPress, Qt::LeftButton, middle(windows));
        QVERIFY(!list);
        QVERIFY(!windows);
        QCOMPARE(page->leftTabWidget()->count(), 0);
        QTRY_COMPARE(main->pageContainer()->currentIndex(), 0);
        delete page;
    }
};

VORTAN_TEST_MAIN(TestFunctionLists)
#include "tst_functionlists.moc"
