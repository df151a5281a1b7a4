// Two mouse products whose lighting descriptions differ, in the main window at its own size: the
// shipped PRM1 and a second product, PRM2, whose description gives neither the current-mode offset
// nor the debugging mode (so the page's defaults stand: offset 85, debugging off). Opened after
// PRM1, PRM2's lighting page writes a chosen mode where its own description puts it, and writes it.
#include "../frame/WindowRoad.h"
#include "TestSupport.h"

#include "base/CommonHelpers.h"
#include "base/QXM_Process.h"
#include "device/files/ProductCatalogue.h"
#include "frame/MainWidget.h"
#include "lighting/QMouseLightEditPage.h"
#include "pages/QLStyleMouseTabWidget.h"

#include <QButtonGroup>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QListWidget>
#include <QSettings>

using namespace WindowRoad;

namespace {
// Index of the mouse page in the main window's page container; openLighting expects it after a
// card click, while backToTheList waits for index 0, the product list.
constexpr int PageMouse = 1;
// Id of the lighting entry in the mouse tab's left button group; openLighting clicks it to show
// the lighting page.
constexpr int MouseLightButton = 2;
// Id in the language table of a dialog text; the test fails if any dialog seen while PRM2's mode
// is clicked shows that text.
constexpr int TextDebugging = 290;

// An empty array on a failed open makes the later contains checks fail instead of reading stale
// data.
QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The file is truncated first, and true is returned only when every byte was written.
bool writeAll(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}
} // namespace

class TestMouseLightProducts : public QObject
{
    Q_OBJECT

    std::unique_ptr<TestSupport::TestInstall> install;
    std::unique_ptr<SimHidBackend> sim;
    std::unique_ptr<MainWidget> main;

    // Each product's lighting description lives in its own folder of the test install.
    QString description(const QString &product) const
    {
        return install->filePath(QStringLiteral("Products/%1/LightModelConfig.xml").arg(product));
    }

    int currentPage() const { return main->pageContainer()->currentIndex(); }

    // The mouse's card clicked and its lighting page shown.
    void openLighting(quint32 id)
    {
        // The card must lead to the mouse page before the lighting button is clicked; the wait for
        // windowFree lets the page switch finish before its visibility is checked.
        clickCard(main.get(), id);
        QCOMPARE(currentPage(), PageMouse);
        clickOn(main->mMouseTabWidget->leftButtons()->button(MouseLightButton));
        QTRY_VERIFY(windowFree(main.get()));
        QVERIFY(main->mMouseTabWidget->lightPage()->isVisible());
    }

    void backToTheList()
    {
        // Leaving through ButExit must return the container to page 0, the list, before another
        // card can be clicked.
        clickOn(main->mMouseTabWidget->findChild<QPushButton *>(QStringLiteral("ButExit")));
        QTRY_COMPARE(currentPage(), 0);
        QTRY_VERIFY(windowFree(main.get()));
    }

private slots:
    void initTestCase()
    {
        install.reset(new TestSupport::TestInstall);
        QVERIFY(install->isValid());
        qunsetenv("PULSE_SERVER");
        // Settings written here, before any MainWidget is built, are what the window reads at
        // start.
        QSettings ini(appDirPath() + QStringLiteral("/data.ini"), QSettings::IniFormat);
        ini.setValue(QStringLiteral("system/Languageindex"), 1);

        // PRM2: PRM1's files under its own folder, ids and model code.
        const QDir from(install->filePath(QStringLiteral("Products/PRM1")));
        const QString to = install->filePath(QStringLiteral("Products/PRM2"));
        // Every file of PRM1 is copied to PRM2 under the same relative path, with only the
        // per-product ini renamed; mkpath creates any subfolders first.
        QDirIterator it(from.path(), QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString file = it.next();
            QString relative = from.relativeFilePath(file);
            if (relative == QLatin1String("PRM1_data.ini"))
                relative = QStringLiteral("PRM2_data.ini");
            const QString target = to + QLatin1Char('/') + relative;
            QVERIFY(QDir().mkpath(QFileInfo(target).path()));
            QVERIFY(QFile::copy(file, target));
        }
        QByteArray light = readAll(description(QStringLiteral("PRM2")));
        // Each element is checked before it is removed, so a shipped description without it fails
        // here and does not silently leave PRM2 equal to PRM1.
        for (const QByteArray &element : {QByteArray("<TestModel Test=\"0\"/>"), QByteArray("<Current Address=\"50\" value=\"1\"/>")}) {
            QVERIFY(light.contains(element));
            light.replace(element, QByteArray());
        }
        QVERIFY(writeAll(description(QStringLiteral("PRM2")), light));

        const QString catalogue = install->filePath(QStringLiteral("YProduct.xml"));
        QByteArray xml = readAll(catalogue);
        const QByteArray mouse = "<SubProduct ProductId=\"5\"";
        QVERIFY(xml.contains(mouse));
        // The new entry is inserted in front of PRM1's entry, so the catalogue lists both mice.
        xml.replace(mouse, "<SubProduct ProductId=\"6\" ProductDir=\"PRM2\" ProductTyp=\"1\" ProductName=\"PRM2\" "
                           "Productimage=\"PRM1.png\" MInImage=\"PRM1_Min.png\" Productpassword=\"0B1C2D3E4F51\" "
                           "ProductBlue=\"\" Productusb=\"0x1209|0x0014|0x08\" ProductHardware=\"103\" "
                           "dataLength=\"520\" dataLength24g=\"20\"/>\n    " + mouse);
        QVERIFY(writeAll(catalogue, xml));
        // Confirms the catalogue now resolves PRM2 to its own folder.
        QCOMPARE(TestSupport::shippedProduct(QStringLiteral("PRM2")).ProductDir, QStringLiteral("PRM2"));
    }

    void init()
    {
        openRoad(sim);
    }

    void cleanup()
    {
        // Errors are checked only when a simulated backend was opened.
        if (sim)
            QCOMPARE(sim->totalErrors(), 0);
        closeRoad(main, sim);
    }

    // PRM1 (current mode at 50, debugging off or on), then PRM2: a click on a mode of PRM2's list
    // is written, at offset 85, and nothing at 50. (PRM2's page took PRM1's offset, so the mode
    // went into an unrelated byte of the mouse, and PRM1's debugging mode refused it.)
    void secondProductTakesItsOwnDefaults_data()
    {
        QTest::addColumn<bool>("firstDebugging");
        QTest::newRow("first product writes") << false;
        QTest::newRow("first product in debugging mode") << true;
    }

    void secondProductTakesItsOwnDefaults()
    {
        QFETCH(bool, firstDebugging);
        const QString firstDescription = description(QStringLiteral("PRM1"));
        const QByteArray shipped = readAll(firstDescription);
        // Debugging mode is switched on only in PRM1's file, by changing Test from 0 to 1; the
        // inequality proves the element was present.
        if (firstDebugging) {
            QByteArray changed = shipped;
            changed.replace("<TestModel Test=\"0\"/>", "<TestModel Test=\"1\"/>");
            QVERIFY(changed != shipped);
            QVERIFY(writeAll(firstDescription, changed));
        }
        // Both mice are plugged in before the window is built, so both cards exist when it opens.
        const quint32 first = sim->plug(SimDeviceSetup::mouse(TestSupport::shippedProduct(QStringLiteral("PRM1"))));
        const quint32 second = sim->plug(SimDeviceSetup::mouse(TestSupport::shippedProduct(QStringLiteral("PRM2"))));
        main.reset(new MainWidget);
        main->resize(1100, 904);
        main->show();
        QVERIFY(QTest::qWaitForWindowExposed(main.get()));
        // Records every dialog from here on, so the check below covers both lighting pages.
        WindowWatch watch(main.get());

        openLighting(first);
        QMouseLightEditPage *light = main->mMouseTabWidget->lightPage();
        QCOMPARE(light->isTestMode(), firstDebugging);
        backToTheList();
        // The shipped file is restored after PRM1's page has read it, so the next data row starts
        // from the original.
        QVERIFY(writeAll(firstDescription, shipped));

        openLighting(second);
        QCOMPARE(main->ProductName, QStringLiteral("PRM2"));
        const QByteArray before = sim->device(second)->mouseConfig();
        // light still points at the page found on the first opening, and is used again after
        // PRM2's page is shown.
        auto *modes = light->findChild<QListWidget *>(QStringLiteral("listWidget"));
        // Mode 181 must be in the list and not already selected, so that the click changes the
        // selection and causes a write.
        const int row = light->lightModeIds().indexOf(181);
        QVERIFY(row >= 0 && row != modes->currentRow());
        clickOn(modes->viewport(), modes->visualItemRect(modes->item(row)).center());
        QTRY_VERIFY(windowFree(main.get()));
        for (const WindowWatch::Seen &seen : qAsConst(watch.dialogs))
            QVERIFY2(seen.text != languageTableInstance()->codeById(TextDebugging), qPrintable(seen.text));
        QCOMPARE(modes->currentRow(), row);
        QByteArray expected = before;
        // Only byte 85 may change, set to the low byte of the mode's memValue; for example, a
        // memValue of 0x0134 writes 0x34. All other bytes, byte 50 included, must match the
        // snapshot.
        expected[85] = char(light->lightModes().value(181).memValue & 0xFF);
        QCOMPARE(sim->device(second)->mouseConfig(), expected);
    }
};

VORTAN_TEST_MAIN(TestMouseLightProducts)
#include "tst_mouselightproducts.moc"
