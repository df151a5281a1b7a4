#include "QXM_Process.h"

#include "base/CommonHelpers.h"

#include <QDomDocument>
#include <QDomElement>
#include <QDomNode>
#include <QMutex>
#include <QMutexLocker>
#include <QSettings>
#include <QStringList>

QXM_Process *languageTableInstance()
{
    static QXM_Process *instance = nullptr;
    if (instance)
        return instance;
    instance = new QXM_Process;
    QSettings ini(appDirPath() + QStringLiteral("/data.ini"), QSettings::IniFormat);
    ini.setIniCodec("utf-8");
    instance->setLanguage(languageIndexFromSetting(ini.value(QStringLiteral("system/Languageindex"))));
    instance->m_loadedAtCreation = true;
    return instance;
}

uchar languageIndexFromSetting(const QVariant &value)
{
    if (!value.isValid())
        return 0;
    bool ok = false;
    const uint index = value.toUInt(&ok);
    const uchar byte = uchar(index & 0xFF);
    if (ok && (byte == 0 || byte == 1))
        return byte;
    // Several readers take the setting at start-up; one line per value is enough.
    static QString logged;
    static QMutex mutex;
    QMutexLocker lock(&mutex);
    const QString text = value.toString();
    if (text != logged) {
        logged = text;
        writeLog(QStringLiteral("data.ini: Languageindex \"%1\" names no language, Chinese is used").arg(logValue(text)));
    }
    return 0;
}

QString QXM_Process::codeById(int id) const
{
    QReadLocker lock(&m_lock);
    const auto it = m_table.constFind(quint32(id));
    if (it == m_table.constEnd())
        return QStringLiteral("not Code");
    return it.value();
}

void QXM_Process::applyLanguage(uchar index)
{
    if (m_loadedAtCreation && int(index) == m_loadedIndex) {
        m_loadedAtCreation = false;
        return;
    }
    setLanguage(index);
}

void QXM_Process::setLanguage(uchar index)
{
    m_loadedAtCreation = false;
    m_loadedIndex = index;
    {
        QWriteLocker lock(&m_lock);
        m_table.clear();
    }
    if (index == 0)
        loadFile(QStringLiteral("LingualDir/Lingual_ZH"));
    else if (index == 1)
        loadFile(QStringLiteral("LingualDir/Lingual_English"));
}

void QXM_Process::loadFile(const QString &name)
{
    // A table that is refused is logged with why (for a malformed one the parser's line and
    // column): every text of the window would otherwise read "not Code" without a trace.
    QDomDocument doc;
    loadDataDocument(appDirPath() + QLatin1Char('/') + name + QStringLiteral(".xml"), QStringLiteral("语言模块"), doc);
    const QDomElement root = doc.documentElement();
    QHash<quint32, QString> table;
    if (!root.isNull()) {
        // Every child node counts, comments included: a comment has no "ID" and lands on id 0
        // with an empty text.
        for (QDomNode node = root.firstChild(); !node.isNull(); node = node.nextSibling()) {
            const QDomElement e = node.toElement();
            const QString code = e.attribute(QStringLiteral("Code"));
            bool ok = false;
            quint32 id = e.attribute(QStringLiteral("ID")).toUInt(&ok, 10);
            if (!ok)
                id = 0;
            table.insert(id, code);
        }
    }
    QWriteLocker lock(&m_lock);
    m_table = table;
}

QString QXM_Process::codeByRef(const QString &text, short *id) const
{
    if (text.isEmpty()) {
        if (id)
            *id = 0;
        return QString();
    }
    if (text.startsWith(QLatin1Char('@'))) {
        QString digits = text;
        digits.remove(QLatin1Char('@'));
        bool ok = false;
        int n = digits.toInt(&ok, 10);
        if (!ok)
            n = 0;
        if (id)
            *id = short(n);
        // codeById takes the read lock itself: a second read lock in one thread would deadlock
        // against a waiting writer.
        return codeById(n);
    }
    return text;
}

QString QXM_Process::fillPlaceholders(const QString &text, const QStringList &args)
{
    QString out;
    int argIndex = 0;
    int pos = 0;
    while (pos < text.size()) {
        const int at = text.indexOf(QStringLiteral("%s"), pos);
        if (at < 0 || argIndex >= args.size()) {
            out += text.midRef(pos);
            break;
        }
        out += text.midRef(pos, at - pos);
        out += args.at(argIndex++);
        pos = at + 2;
    }
    return out;
}

QString textById(int id)
{
    return languageTableInstance()->codeById(id);
}
