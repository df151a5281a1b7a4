#include "TestSupport.h"

#include "base/CommonHelpers.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>

#include <csignal>
#include <sys/resource.h>

// The log keeps whole lines across a full disk and a size limit, and the data-file loader refuses
// what no real data file is, each time with a log line that says which file and why.
class TestLog : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<TestSupport::TestInstall> install;

    QString logPath() const { return appDirPath() + QStringLiteral("/Log.txt"); }

    static QByteArray readFile(const QString &path)
    {
        QFile f(path);
        if (!f.open(QIODevice::ReadOnly))
            return QByteArray();
        return f.readAll();
    }

    static bool writeFile(const QString &path, const QByteArray &bytes)
    {
        QFile f(path);
        return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
    }

    // The log's lines, each checked for the time stamp and CR LF.
    static QStringList lines(const QByteArray &bytes)
    {
        QStringList out = QString::fromUtf8(bytes).split(QStringLiteral("\r\n"));
        if (!out.isEmpty() && out.last().isEmpty())
            out.removeLast();
        return out;
    }

    static bool stamped(const QString &line, const QString &text)
    {
        static const QRegularExpression stamp(QStringLiteral("   \\d{4} \\d\\d \\d\\d \\d\\d:\\d\\d:\\d\\d:\\d{3}$"));
        return line.startsWith(text) && stamp.match(line).hasMatch() && line.size() == text.size() + 26;
    }

private slots:
    void initTestCase()
    {
        install.reset(new TestSupport::TestInstall({QStringLiteral("LingualDir")}));
        QVERIFY(install->isValid());
    }

    void init()
    {
        QFile::remove(logPath());
        QFile::remove(logPath() + QStringLiteral(".1"));
    }

    // The disk fills up in the middle of a line (a file size limit stands in for it): the line is
    // cut, and the next line, once there is room again, starts on a line of its own.
    void lineAfterACutLineStartsAnew()
    {
        writeLog(QStringLiteral("first"));
        const qint64 before = QFileInfo(logPath()).size();
        std::signal(SIGXFSZ, SIG_IGN);
        rlimit saved {};
        QCOMPARE(getrlimit(RLIMIT_FSIZE, &saved), 0);
        rlimit small = saved;
        small.rlim_cur = rlim_t(before + 10);
        QCOMPARE(setrlimit(RLIMIT_FSIZE, &small), 0);
        writeLog(QStringLiteral("this line does not fit"));
        QCOMPARE(setrlimit(RLIMIT_FSIZE, &saved), 0);
        QCOMPARE(QFileInfo(logPath()).size(), before + 10);

        writeLog(QStringLiteral("next start"));
        const QStringList l = lines(readFile(logPath()));
        QCOMPARE(l.size(), 3);
        QVERIFY(stamped(l.at(0), QStringLiteral("first")));
        QCOMPARE(l.at(1), QStringLiteral("this line "));
        QVERIFY2(stamped(l.at(2), QStringLiteral("next start")), qPrintable(l.at(2)));
    }

    // A log left by an older hub that ends without a line break gets none glued onto it either.
    void logWithoutFinalLineBreak()
    {
        QVERIFY(writeFile(logPath(), "old line cut"));
        writeLog(QStringLiteral("new"));
        QVERIFY(readFile(logPath()).startsWith("old line cut\r\nnew   "));
    }

    // Past the size limit the old content moves to the one previous file, which it replaces; the
    // log keeps its name and format.
    void oldContentMovesToOnePreviousFile()
    {
        QVERIFY(writeFile(logPath() + QStringLiteral(".1"), "older\r\n"));
        QByteArray full;
        const QByteArray line = QByteArray(98, 'x') + "\r\n";
        while (full.size() < LogRotateBytes)
            full += line;
        QVERIFY(writeFile(logPath(), full));

        writeLog(QStringLiteral("after"));
        QCOMPARE(readFile(logPath() + QStringLiteral(".1")), full);
        const QStringList l = lines(readFile(logPath()));
        QCOMPARE(l.size(), 1);
        QVERIFY(stamped(l.at(0), QStringLiteral("after")));

        // Below the limit nothing moves.
        writeLog(QStringLiteral("again"));
        QCOMPARE(lines(readFile(logPath())).size(), 2);
        QCOMPARE(readFile(logPath() + QStringLiteral(".1")), full);
        QVERIFY(!QFileInfo::exists(logPath() + QStringLiteral(".2")));
    }

    // Values are cut to a few hundred characters with their length noted; a whole line is cut
    // too, so no caller can write megabytes into one line.
    void longValuesAreCut_data()
    {
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("expected");
        QTest::newRow("short") << QStringLiteral("0A1B2C3D4E5F") << QStringLiteral("0A1B2C3D4E5F");
        QTest::newRow("at the limit") << QString(LogValueMaxChars, 'a') << QString(LogValueMaxChars, 'a');
        QTest::newRow("50 MB model code, in short")
            << QString(100000, 'F') << QString(LogValueMaxChars, 'F') + QStringLiteral("... (100000 characters)");
        // A character outside the BMP is never split in two.
        const QString wide = QString(LogValueMaxChars - 1, 'a') + QString::fromUtf8("😀") + QStringLiteral("tail");
        QTest::newRow("surrogate pair at the cut") << wide
                                                   << QString(LogValueMaxChars - 1, 'a') + QStringLiteral("... (%1 characters)").arg(wide.size());
    }

    void longValuesAreCut()
    {
        QFETCH(QString, value);
        QFETCH(QString, expected);
        QCOMPARE(logValue(value), expected);
    }

    void longLinesAreCut()
    {
        writeLog(QString(1000000, 'z'));
        const QStringList l = lines(readFile(logPath()));
        QCOMPARE(l.size(), 1);
        QVERIFY(l.at(0).startsWith(QString(LogLineMaxChars, 'z') + QStringLiteral("... (1000000 characters)   ")));
    }

    // Every way a data file can be refused, with the log line that says so.
    void dataFileRefusals_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("why");
        QTest::addColumn<bool>("readable"); // its bytes can be had, whatever they are
        QTest::newRow("missing") << QStringLiteral("absent.xml") << QByteArray() << QStringLiteral("missing") << false;
        QTest::newRow("a folder") << QStringLiteral("folder.xml") << QByteArray() << QStringLiteral("not a file") << false;
        QTest::newRow("empty") << QStringLiteral("empty.xml") << QByteArray("")
                               << QStringLiteral("not well-formed XML at line 1, column 1: ") << true;
        QTest::newRow("truncated") << QStringLiteral("cut.xml") << QByteArray("<?xml version=\"1.0\"?>\n<YProduct>\n<SubProduct a=\"1")
                                   << QStringLiteral("not well-formed XML at line 3, column ") << true;
        QTest::newRow("garbage") << QStringLiteral("noise.xml") << QByteArray("\x01\x02 not xml at all")
                                 << QStringLiteral("not well-formed XML at line 1, column ") << true;
        QTest::newRow("another root") << QStringLiteral("other.xml") << QByteArray("<Products/>")
                                      << QStringLiteral("its root element is \"Products\", not \"YProduct\"") << true;
        QTest::newRow("far too large") << QStringLiteral("huge.xml") << QByteArray()
                                       << QStringLiteral("too large: %1 bytes, at most %2").arg(MaxDataFileBytes + 1).arg(MaxDataFileBytes)
                                       << false;
    }

    void dataFileRefusals()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, content);
        QFETCH(QString, why);
        QFETCH(bool, readable);
        const QString path = appDirPath() + QLatin1Char('/') + name;
        QFile::remove(path);
        if (name == QLatin1String("folder.xml")) {
            QVERIFY(QDir().mkpath(path));
        } else if (name == QLatin1String("huge.xml")) {
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            QVERIFY(f.resize(MaxDataFileBytes + 1)); // sparse: nothing of it is written
        } else if (name != QLatin1String("absent.xml")) {
            QVERIFY(writeFile(path, content));
        }

        QDomDocument doc;
        doc.appendChild(doc.createElement(QStringLiteral("stale")));
        QVERIFY(!loadDataDocument(path, QStringLiteral("YProduct"), doc));
        QVERIFY(doc.documentElement().isNull());
        const QStringList l = lines(readFile(logPath()));
        QCOMPARE(l.size(), 1);
        QVERIFY2(l.at(0).startsWith(path + QStringLiteral(": refused, ") + why), qPrintable(l.at(0)));

        QByteArray bytes("stale");
        QString reason;
        QCOMPARE(readDataFile(path, bytes, &reason), readable);
        QCOMPARE(bytes, readable ? content : QByteArray());
        if (!readable)
            QCOMPARE(reason, why);
        QFile::remove(path);
        QDir(path).removeRecursively();
    }

    void dataFileAccepted()
    {
        const QString path = appDirPath() + QStringLiteral("/good.xml");
        QVERIFY(writeFile(path, "<?xml version=\"1.0\"?>\n<YProduct><SubProduct ProductDir=\"A\"/></YProduct>\n"));
        QDomDocument doc;
        QVERIFY(loadDataDocument(path, QStringLiteral("YProduct"), doc));
        QCOMPARE(doc.documentElement().firstChildElement().attribute(QStringLiteral("ProductDir")), QStringLiteral("A"));
        QVERIFY(!QFileInfo::exists(logPath()));

        // A small file takes a buffer of its own size, not one of the size limit: every macro,
        // layout and table read went through an 8 MB buffer, which made the sanitizer build crawl.
        QByteArray bytes;
        QVERIFY(readDataFile(path, bytes));
        QCOMPARE(bytes, readFile(path));
        QVERIFY2(bytes.capacity() < 64 * 1024, qPrintable(QString::number(bytes.capacity())));
    }
};

VORTAN_TEST_MAIN(TestLog)
#include "tst_log.moc"
