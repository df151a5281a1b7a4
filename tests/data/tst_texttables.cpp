// Validates the two shipped text tables as files: format, ids, placeholders and the Chinese texts
// that other parts of the hub build on (layer captions, option names, effect names).
#include "TestSupport.h"

#include <QDomDocument>
#include <QRegularExpression>

namespace {

struct Table
{
    bool ok = false;
    QString declaration;
    // Set to true only once every child of the root has been read; any early return leaves it
    // false and keeps what was read so far.
    int comments = 0;
    QMap<int, QString> texts;
    // Each ID met again after its first element; the later Code replaces the earlier one in texts,
    // so only this list shows the repeat.
    QList<int> duplicates;
};

// Reads a table from the source data folder, not from an installed copy. Each child of the root
// must be a comment or a 组件 element with an integer ID and a Code attribute; anything else ends
// the read.
Table readTable(const QString &name)
{
    Table t;
    QFile f(TestSupport::sourceDataDir() + QStringLiteral("/LingualDir/") + name);
    if (!f.open(QIODevice::ReadOnly))
        return t;
    const QByteArray bytes = f.readAll();
    // The declaration is the raw first line; with no newline, indexOf gives -1 and left(-1) keeps
    // the whole file.
    t.declaration = QString::fromUtf8(bytes.left(bytes.indexOf('\n')));
    QDomDocument doc;
    if (!doc.setContent(bytes))
        return t;
    const QDomElement root = doc.documentElement();
    if (root.tagName() != QStringLiteral("语言模块"))
        return t;
    for (QDomNode n = root.firstChild(); !n.isNull(); n = n.nextSibling()) {
        if (n.isComment()) {
            ++t.comments;
            continue;
        }
        const QDomElement e = n.toElement();
        if (e.tagName() != QStringLiteral("组件"))
            return t;
        bool ok = false;
        const int id = e.attribute(QStringLiteral("ID")).toInt(&ok);
        if (!ok || !e.hasAttribute(QStringLiteral("Code")))
            return t;
        if (t.texts.contains(id))
            t.duplicates << id;
        t.texts.insert(id, e.attribute(QStringLiteral("Code")));
    }
    t.ok = true;
    return t;
}

// Lists %s and %d in the order they appear, so comparing two lists checks count and order
// together; text 5 yields just one %s.
QStringList placeholders(const QString &text)
{
    QStringList out;
    QRegularExpressionMatchIterator it = QRegularExpression(QStringLiteral("%[sd]")).globalMatch(text);
    while (it.hasNext())
        out << it.next().captured();
    return out;
}

} // namespace

class TestTextTables : public QObject
{
    Q_OBJECT

private:
    // Read once in initTestCase and shared, unchanged, by every slot.
    Table en, zh;

private slots:
    void initTestCase()
    {
        en = readTable(QStringLiteral("Lingual_English.xml"));
        zh = readTable(QStringLiteral("Lingual_ZH.xml"));
        QVERIFY(en.ok);
        QVERIFY(zh.ok);
    }

    void format()
    {
        for (const Table *t : {&en, &zh}) {
            QCOMPARE(t->declaration, QStringLiteral("<?xml version=\"1.0\"?>"));
            QCOMPARE(t->comments, 1); // reads as id 0 with an empty text
            QVERIFY(t->duplicates.isEmpty());
        }
    }

    void ids()
    {
        QList<int> expected;
        for (int id = 1; id <= 337; ++id)
            if (id != 134 && id != 135)
                expected << id;
        // keys() of a QMap is sorted, so this compares ID sets exactly: 1 to 337 without 134 and
        // 135 gives 335 English IDs, and dropping 21 and 22 leaves the 333 Chinese ones.
        QCOMPARE(en.texts.keys(), expected);
        expected.removeAll(21);
        expected.removeAll(22);
        QCOMPARE(zh.texts.keys(), expected);
    }

    void everyTextTranslatedWithItsPlaceholders()
    {
        // Walks the Chinese IDs only, so 21 and 22 are not checked; a blank text fails with its ID
        // as the message.
        for (auto it = zh.texts.cbegin(); it != zh.texts.cend(); ++it) {
            QVERIFY2(!it.value().trimmed().isEmpty(), qPrintable(QString::number(it.key())));
            QCOMPARE(placeholders(it.value()), placeholders(en.texts.value(it.key())));
        }
    }

    void fixedChineseTexts_data()
    {
        QTest::addColumn<int>("id");
        QTest::addColumn<QString>("text");
        const QList<QPair<int, QString>> fixed = {
            {3, "目标值:"}, {4, "键名:"}, {5, "宏配置 文件名: %s"}, {10, "默认"}, {307, "按键层"},
            {77, "休眠"}, {161, "设置"}, {129, "分钟"}, {130, "秒"}, {335, "永不休眠"},
            {321, "Top Speed超低延迟模式"}, {316, "开启"}, {98, "关闭"}, {127, "毫秒"}, {128, "小时"},
            {187, "灯效"}, {189, "DPI调节"}, {190, "按键配置"}, {257, "右键设置默认Dpi"},
            {275, "修改成功"}, {276, "修改失败"}, {288, "回报率:"}, {289, "抬起高度:"},
            {291, "当前灯效暂不支持PC演示!"},
        };
        // Rows are named by ID so a failing row shows which text changed.
        for (const auto &f : fixed)
            QTest::newRow(qPrintable(QString::number(f.first))) << f.first << f.second;
    }

    void fixedChineseTexts()
    {
        QFETCH(int, id);
        QFETCH(QString, text);
        QCOMPARE(zh.texts.value(id), text);
    }

    void layerCaptions()
    {
        // Layer captions are built from a layer name and text 307.
        QCOMPARE(zh.texts.value(10) + zh.texts.value(307), QStringLiteral("默认按键层"));
        QCOMPARE(QStringLiteral("Fn") + zh.texts.value(307), QStringLiteral("Fn按键层"));
    }
};

VORTAN_TEST_MAIN(TestTextTables)
#include "tst_texttables.moc"
