#include "TestSupport.h"

#include "base/CommonHelpers.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTextCodec>

// The loader counts how deep elements nest before the parser builds anything, and counts as the
// parser reads: markup that holds no element (comments, CDATA, instructions, the document type)
// adds nothing, and nothing a file holds (an end marker in text or in a quoted value, a stray end
// tag, another encoding) can hide how deep it nests.
class TestXmlDepth : public QObject
{
    Q_OBJECT

    QTemporaryDir dir;

    static QByteArray repeat(const QByteArray &part, int times)
    {
        QByteArray out;
        for (int i = 0; i < times; ++i)
            out += part;
        return out;
    }

    // `levels` elements nested under a root, with `inner` inside each start tag's element.
    static QByteArray nested(int levels, const QByteArray &startTag = "<a>", const QByteArray &inner = QByteArray())
    {
        return "<?xml version=\"1.0\"?>\n<r>" + repeat(startTag + inner, levels) + repeat("</a>", levels) + "</r>";
    }

    static QByteArray encoded(const QByteArray &utf8, const char *codec)
    {
        return QTextCodec::codecForName(codec)->fromUnicode(QString::fromUtf8(utf8));
    }

private slots:
    void nesting_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<bool>("accepted");
        // The root counts as a level: 255 elements under it reach the bound.
        QTest::newRow("at the bound") << nested(MaxXmlDepth - 1) << true;
        QTest::newRow("one beyond") << nested(MaxXmlDepth) << false;
        QTest::newRow("empty elements side by side")
            << QByteArray("<r>" + repeat("<a x=\"1\"/>", 5000) + "</r>") << true;
        QTest::newRow("end markers in text") << nested(300, "<a>", "/>") << false;
        QTest::newRow("end markers in quoted values") << nested(300, "<a t=\"/>\" u='>'>") << false;
        QTest::newRow("quotes in text") << nested(300, "<a>", "it's \"") << false;
        QTest::newRow("stray end tags first")
            << QByteArray("<r>" + repeat("</x>", 1000) + repeat("<a>", 300) + repeat("</a>", 300) + "</r>") << false;
        QTest::newRow("markup without elements")
            << QByteArray("<?xml version=\"1.0\"?>\n"
                          "<!DOCTYPE r [\n<!-- ]> \" -->\n<!ENTITY e \"" + repeat("<a>", 300) + repeat("</a>", 300) + "\">\n"
                          "<?pi ]> ?>\n]>\n"
                          "<r><!-- " + repeat("<a>", 300) + " --><![CDATA[" + repeat("<a>", 300) + "]]>"
                          "<?pi " + repeat("<a>", 300) + " ?><b/></r>")
            << true;
        // The codec writes a byte order mark of its own.
        QTest::newRow("UTF-16 with byte order mark") << encoded(nested(300), "UTF-16LE") << false;
        QTest::newRow("UTF-16 little endian without it") << encoded(nested(300), "UTF-16LE").mid(2) << false;
        QTest::newRow("UTF-16 big endian without it") << encoded(nested(300), "UTF-16BE").mid(2) << false;
        QTest::newRow("UTF-16, shallow") << encoded(nested(10), "UTF-16LE") << true;
        QTest::newRow("UTF-16 big endian, shallow") << encoded(nested(10), "UTF-16BE").mid(2) << true;
    }

    void nesting()
    {
        QFETCH(QByteArray, content);
        QFETCH(bool, accepted);
        const QString path = dir.filePath(QStringLiteral("n.xml"));
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(content);
        f.close();
        QDomDocument doc;
        QString why;
        QVERIFY2(loadDomFromFile(path, doc, &why) == accepted, qPrintable(why));
        if (accepted) {
            QCOMPARE(doc.documentElement().tagName(), QStringLiteral("r"));
        } else {
            QVERIFY2(why.startsWith(QStringLiteral("elements nested deeper than 256 levels (line ")), qPrintable(why));
            QVERIFY(doc.isNull());
        }
    }
};

VORTAN_TEST_MAIN(TestXmlDepth)
#include "tst_xmldepth.moc"
