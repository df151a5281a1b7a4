/*
 * Exercises the shared helpers against a throwaway installation: the log file, the shared
 * application font, loading and saving DOM files, the event-processing wait and the product path
 * helpers of the main widget. initTestCase builds one TestInstall holding a copy of LingualDir and
 * checks that appDirPath points into it, so every file the tests write or read lies inside that
 * copy. Before each test, init resets the clock scale to 1.0 and deletes Log.txt. Log tests
 * therefore see only their own lines, and wait tests run at their nominal lengths unless they set
 * a scale themselves.
 */
#include "TestSupport.h"

#include "base/CommonHelpers.h"
#include "device/DeviceExchange.h"
#include "frame/AppFont.h"
#include "MainWidget.h"
#include "platform/Clock.h"

#include <QDomDocument>
#include <QElapsedTimer>
#include <QLabel>
#include <QRegularExpression>
#include <QSettings>
#include <QThread>
#include <QTimer>

#include <unistd.h>

// QtTest runs initTestCase once, then each private slot in declaration order, with init before
// every one; a slot with a _data twin runs once per row.
class TestHelpers : public QObject
{
    Q_OBJECT

private:
    // Holds the temporary installation for the whole run; it is created once in initTestCase.
    std::unique_ptr<TestSupport::TestInstall> install;

    // A file that cannot be opened gives an empty array, so a missing file surfaces as a failed
    // content check, not as an error of its own.
    QByteArray readFile(const QString &path)
    {
        QFile f(path);
        if (!f.open(QIODevice::ReadOnly))
            return QByteArray();
        return f.readAll();
    }

private slots:
    void initTestCase()
    {
        install.reset(new TestSupport::TestInstall({QStringLiteral("LingualDir")}));
        QVERIFY(install->isValid());
        // Confirms the helpers' application directory is the copy, so the files written below land
        // inside it.
        QCOMPARE(appDirPath(), install->path());
    }

    void init()
    {
        // The wait tests change the scale; resetting it here keeps one test's scale from
        // stretching or shrinking the next test's waits.
        Clock::setScale(1.0);
        // Deleting the log makes each log test read only what it wrote itself.
        QFile::remove(appDirPath() + QStringLiteral("/Log.txt"));
    }

    void logLinesFromTwoThreadsNeverMix()
    {
        // Each thread writes 300 lines, and the checks below expect exactly 600 lines with exactly
        // 300 from A.
        const int perThread = 300;
        auto writer = [](const QString &tag) {
            // The tag is captured by value because the thread outlives the lambda's call; the
            // non-ASCII suffix means a line torn in the middle of a multi-byte character would
            // also fail the pattern.
            return QThread::create([tag] {
                for (int i = 0; i < perThread; ++i)
                    writeLog(tag + QString::number(i) + QStringLiteral(" 键盘"));
            });
        };
        // Both threads are created before either starts and are deleted by the unique_ptrs only
        // after the waits below have returned.
        std::unique_ptr<QThread> a(writer(QStringLiteral("A"))), b(writer(QStringLiteral("B")));
        a->start();
        b->start();
        QVERIFY(a->wait(30000));
        QVERIFY(b->wait(30000));

        const QByteArray bytes = readFile(appDirPath() + QStringLiteral("/Log.txt"));
        // Every line ends in CRLF, the last one included, so splitting leaves one empty trailing
        // element, which is taken off and checked on the next lines.
        QVERIFY(bytes.endsWith("\r\n"));
        const QString text = QString::fromUtf8(bytes);
        QStringList lines = text.split(QStringLiteral("\r\n"));
        QCOMPARE(lines.takeLast(), QString());
        QCOMPARE(lines.size(), 2 * perThread);
        // Each line must be the message, three spaces, then a timestamp of year, month, day and
        // time down to milliseconds; two writes interleaved within one line would break the match.
        const QRegularExpression line(QStringLiteral(
            "^[AB]\\d+ 键盘   \\d{4} \\d\\d \\d\\d \\d\\d:\\d\\d:\\d\\d:\\d{3}$"));
        int fromA = 0;
        for (const QString &l : lines) {
            QVERIFY2(line.match(l).hasMatch(), qPrintable(l));
            // Counting the A lines catches a line lost or merged with one of B's even where every
            // remaining line still matches.
            fromA += l.startsWith(QLatin1Char('A'));
        }
        QCOMPARE(fromA, perThread);
    }

    void logAppendsAndWritesUtf8()
    {
        writeLog(QStringLiteral("first"));
        writeLog(QStringLiteral("设备 ✓"));
        const QByteArray bytes = readFile(appDirPath() + QStringLiteral("/Log.txt"));
        // init removed the log, so the first write starts the file and the second follows it after
        // CRLF; the second check also requires the bytes to be UTF-8.
        QVERIFY(bytes.startsWith("first   "));
        QVERIFY(bytes.contains(QStringLiteral("\r\n设备 ✓   ").toUtf8()));
    }

    void fontSizes()
    {
        // No font file ships under the vendor's name: the shared font is the default one, never null.
        QFont *first = appFont(14);
        QVERIFY(first);
        // A copy taken before the second call: appFont hands back the same shared object each time
        // and only changes its pixel size, so the copy keeps 14 while the shared font reads 20.
        const QFont copy = *first;
        QFont *second = appFont(20);
        QCOMPARE(second, first);
        QCOMPARE(copy.pixelSize(), 14);
        QCOMPARE(first->pixelSize(), 20);

        QLabel label;
        // Two calls on one label: the last size wins.
        setAppFont(&label, 12);
        setAppFont(&label, 30);
        QCOMPARE(label.font().pixelSize(), 30);
        QLabel other;
        setAppFont(&other, 16);
        QCOMPARE(label.font().pixelSize(), 30); // a widget keeps its own copy
        setAppFont(nullptr, 40);               // no widget: nothing to do, no crash
    }

    void domSaveAndLoad_data()
    {
        // Four rows, and only the whole document parses; the truncated, plain-text and empty rows
        // must all fail.
        QTest::addColumn<QString>("content");
        QTest::addColumn<bool>("valid");
        QTest::newRow("whole") << QStringLiteral("<a><b x=\"1\"/></a>") << true;
        QTest::newRow("truncated") << QStringLiteral("<a><b x=\"1\"/><c>") << false;
        QTest::newRow("not xml") << QStringLiteral("hello") << false;
        QTest::newRow("empty") << QString() << false;
    }

    void domSaveAndLoad()
    {
        QFETCH(QString, content);
        QFETCH(bool, valid);
        const QString path = appDirPath() + QStringLiteral("/t.xml");
        QFile f(path);
        // Truncate, because all rows share one file and each row must see only its own content.
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(content.toUtf8());
        f.close();
        // The by-value overload signals failure only through a null document element.
        const QDomDocument doc = loadDomFromFile(path);
        QDomDocument byRef;
        // The reference overload gets a document that already has a root: on success it must hold
        // the file's content (a b child with x set to 1), and on failure it must have no root at
        // all, so nothing stale survives a failed load.
        byRef.appendChild(byRef.createElement(QStringLiteral("stale")));
        QCOMPARE(loadDomFromFile(path, byRef), valid);
        if (valid) {
            QCOMPARE(doc.documentElement().tagName(), QStringLiteral("a"));
            QCOMPARE(byRef.documentElement().firstChildElement().attribute("x"), QStringLiteral("1"));
        } else {
            QVERIFY(doc.documentElement().isNull());
            QVERIFY(byRef.documentElement().isNull());
        }
        // A missing file behaves like an unparsable one.
        QVERIFY(loadDomFromFile(path + QStringLiteral(".missing")).documentElement().isNull());
    }

    void domSaveWritesUtf8WithoutDeclaration()
    {
        QDomDocument doc;
        // A non-ASCII tag and attribute show that the saved bytes are UTF-8; the file must hold no
        // CR, and reloading must give the attribute back unchanged.
        QDomElement root = doc.createElement(QStringLiteral("根"));
        root.setAttribute(QStringLiteral("name"), QStringLiteral("默认按键层"));
        doc.appendChild(root);
        const QString path = appDirPath() + QStringLiteral("/utf8.xml");
        QVERIFY(saveDomToFile(path, doc));
        const QByteArray bytes = readFile(path);
        QVERIFY(bytes.contains(QStringLiteral("默认按键层").toUtf8()));
        QVERIFY(!bytes.contains('\r'));
        QCOMPARE(loadDomFromFile(path).documentElement().attribute("name"), QStringLiteral("默认按键层"));
    }

    void domSaveFailureKeepsOldFile()
    {
        QDomDocument doc;
        doc.appendChild(doc.createElement(QStringLiteral("x")));
        // A path whose parent folder does not exist makes the save return false.
        QVERIFY(!saveDomToFile(appDirPath() + QStringLiteral("/no/such/folder/x.xml"), doc));
        // A target that can't be replaced (a folder) fails and stays as it was.
        const QString folder = appDirPath() + QStringLiteral("/afolder.xml");
        QVERIFY(QDir().mkpath(folder));
        QVERIFY(!saveDomToFile(folder, doc));
        QVERIFY(QFileInfo(folder).isDir());

        // A folder that can't take the temporary file: the old file stays as it was.
        const QString dir = appDirPath() + QStringLiteral("/ro");
        QVERIFY(QDir().mkpath(dir));
        const QString path = dir + QStringLiteral("/keep.xml");
        {
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("<old/>");
        }
        // The folder stays readable and enterable but loses write permission, while keep.xml keeps
        // its own. A save writing straight into keep.xml would still succeed, so the expected
        // false and the untouched old bytes both depend on the save needing a new file in the
        // folder.
        QFile::setPermissions(dir, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
        // Root, or anything else that still finds the folder writable, would let the save succeed,
        // so the test is skipped there.
        if (QFileInfo(dir).isWritable() || ::geteuid() == 0)
            QSKIP("root ignores folder permissions");
        QVERIFY(!saveDomToFile(path, doc));
        // Owner write is given back before the comparison, so the folder is usable again.
        QFile::setPermissions(dir, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        QCOMPARE(readFile(path), QByteArray("<old/>"));
    }

    void waitReturnsAtOnceForZero()
    {
        QElapsedTimer t;
        t.start();
        // Zero and negative lengths must both return at once; together they get 50 ms.
        waitWithEvents(0);
        waitWithEvents(-5);
        QVERIFY(t.elapsed() < 50);
    }

    void waitLastsItsLengthAndProcessesEvents()
    {
        Clock::setScale(0.1); // 1000 ms of the hub's clock last 100 ms
        bool fired = false;
        // The 20 ms timer lies well within the 100 ms the wait lasts, so fired proves the wait
        // processes events; took has to reach the scaled length and stay below the nominal 1000
        // ms.
        QTimer::singleShot(20, [&] { fired = true; });
        QElapsedTimer t;
        t.start();
        waitWithEvents(1000);
        const qint64 took = t.elapsed();
        QVERIFY(fired);
        QVERIFY2(took >= 100, qPrintable(QString::number(took)));
        QVERIFY2(took < 1000, qPrintable(QString::number(took)));
    }

    // A pass of the wait that is held up past the wait's end (a long paint, a busy machine; here a
    // queued call of 60 ms in a wait of 30 ms) must not make the wait end without handling what
    // fell due within it: a timer due 10 ms in fires before the wait returns. The pause of the
    // device commands, which keeps user input back, promises the same.
    void aWaitHandlesWhatFellDueWithinIt_data()
    {
        QTest::addColumn<bool>("withoutInput");
        QTest::newRow("wait with events") << false;
        QTest::newRow("pause without user input") << true;
    }

    void aWaitHandlesWhatFellDueWithinIt()
    {
        QFETCH(bool, withoutInput);
        bool fired = false;
        QTimer due;
        due.setSingleShot(true);
        // A precise timer keeps the 10 ms due time close to the queued 60 ms sleep that follows.
        due.setTimerType(Qt::PreciseTimer);
        connect(&due, &QTimer::timeout, this, [&] { fired = true; });
        // This queued call runs on the wait's first pass through the event loop and holds it past
        // the wait's 30 ms end, by which time the 10 ms timer is already due.
        QMetaObject::invokeMethod(this, [] { QThread::msleep(60); }, Qt::QueuedConnection);
        due.start(10);
        if (withoutInput)
            processEventsWithoutInput(30000);
        else
            waitWithEvents(30);
        QVERIFY(fired);
    }

    void waitLastsItsLengthWhileQuitting()
    {
        Clock::setScale(0.1);
        // After exit() a nested event loop returns at once; the wait must not.
        QCoreApplication::exit(0);
        QElapsedTimer t;
        t.start();
        // At scale 0.1 the 500 ms wait lasts 50 ms, the bound checked below.
        waitWithEvents(500);
        QVERIFY2(t.elapsed() >= 50, qPrintable(QString::number(t.elapsed())));
    }

    void waitDoesNotSpin()
    {
        Clock::setScale(0.2);
        QElapsedTimer wall;
        wall.start();
        // clock() counts CPU time of the process: less than 100 ms of it over a 200 ms wait shows
        // the wait sleeps rather than looping on event processing.
        const clock_t cpu0 = clock();
        waitWithEvents(1000); // 200 ms
        const double cpuMs = double(clock() - cpu0) * 1000.0 / CLOCKS_PER_SEC;
        QVERIFY(wall.elapsed() >= 200);
        QVERIFY2(cpuMs < 100, qPrintable(QString::number(cpuMs)));
    }

    void productPaths()
    {
        // Building the widget makes it the instance GETMAININSTANCE returns.
        MainWidget w;
        QCOMPARE(GETMAININSTANCE(), &w);
        // From the name PRD1: the product folder is Products/PRD1 under the application directory,
        // UserConfig and moidefConfig lie below it, the product ini is PRD1_data.ini inside it,
        // and the application-wide data.ini sits in the application directory itself.
        w.ProductName = QStringLiteral("PRD1");
        const QString base = appDirPath() + QStringLiteral("/Products/PRD1");
        QCOMPARE(w.productName(), QStringLiteral("PRD1"));
        QCOMPARE(w.productDirPath(), base);
        QCOMPARE(w.userConfigDirPath(), base + QStringLiteral("/UserConfig"));
        QCOMPARE(w.macroDirPath(), base + QStringLiteral("/moidefConfig"));
        // The caller owns the QSettings that productDataIni returns.
        std::unique_ptr<QSettings> ini(w.productDataIni());
        QCOMPARE(ini->fileName(), base + QStringLiteral("/PRD1_data.ini"));
        QCOMPARE(w.productDataIniPath(), ini->fileName());
        std::unique_ptr<QSettings> app(w.appDataIni());
        QCOMPARE(app->fileName(), appDirPath() + QStringLiteral("/data.ini"));

        // A non-ASCII name with a space goes into the folder path exactly as written.
        w.ProductName = QStringLiteral("键盘 ü");
        QCOMPARE(w.productDirPath(), appDirPath() + QStringLiteral("/Products/键盘 ü"));
    }

    void productDataIniWithoutProduct()
    {
        MainWidget w;
        // With no provider and an empty ProductName, productDataIni still returns an object, but
        // with no file name: reads give the supplied default and a write fails at sync with an
        // error status, so no file is written.
        MainWidget::setCurrentProductDirProvider(nullptr);
        std::unique_ptr<QSettings> none(w.productDataIni());
        QVERIFY(none);
        QVERIFY(none->fileName().isEmpty());
        QCOMPARE(none->value(QStringLiteral("default/UserConfig"), QStringLiteral("dflt")).toString(),
                 QStringLiteral("dflt"));
        none->setValue(QStringLiteral("a/b"), 1);
        none->sync();
        QVERIFY(none->status() != QSettings::NoError);

        // The current device's product folder fills an empty product name.
        MainWidget::setCurrentProductDirProvider([] { return QStringLiteral("PRD2"); });
        // productDataIni writes the provider's folder into ProductName as well as building the
        // path from it.
        std::unique_ptr<QSettings> ini(w.productDataIni());
        QCOMPARE(w.ProductName, QStringLiteral("PRD2"));
        QVERIFY(ini->fileName().endsWith(QStringLiteral("/Products/PRD2/PRD2_data.ini")));
        // The provider is static state, so it is cleared before later tests run.
        MainWidget::setCurrentProductDirProvider(nullptr);
    }
};

VORTAN_TEST_MAIN(TestHelpers)
#include "tst_helpers.moc"
