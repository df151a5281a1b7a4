#pragma once

#include <QHash>
#include <QObject>
#include <QReadWriteLock>
#include <QString>
#include <QVariant>

// The language object: holds the text table of the current language (0 Chinese, 1 English) and
// answers lookups by text id. One instance for the whole run, reached through
// languageTableInstance().
class QXM_Process : public QObject
{
    Q_OBJECT

public:
    // The text of `id`, or "not Code" when the table has none. Any thread may ask.
    QString codeById(int id) const;
    // Clears the table and loads the file of `index` (taken as one byte); other values leave it
    // empty. Does not emit LanguageChange().
    void setLanguage(uchar index);
    // As setLanguage(), but keeps the table when it was loaded with `index` when the language
    // object was made and nothing has been loaded since: the window asks for the stored language
    // as it comes up, moments after its first text lookup made the table from that same setting.
    void applyLanguage(uchar index);
    // Resolves a data file's text reference: "" gives "" and id 0; "@<n>" gives the text of n and
    // sets id to n; anything else is returned unchanged, id untouched.
    QString codeByRef(const QString &text, short *id) const;

    // Fills each "%s" of `text`, in order, with the next argument; a missing argument leaves the
    // rest as written. Texts are never used as printf formats.
    static QString fillPlaceholders(const QString &text, const QStringList &args);

signals:
    // Emitted by the global settings page after a language switch.
    void LanguageChange();

private:
    QXM_Process() = default;
    friend QXM_Process *languageTableInstance();
    void loadFile(const QString &name);

    mutable QReadWriteLock m_lock;
    QHash<quint32, QString> m_table;
    int m_loadedIndex = -1;
    bool m_loadedAtCreation = false;
};

QXM_Process *languageTableInstance();

// The language index that a stored "system/Languageindex" value names, taken as one byte: 0
// Chinese, 1 English. A value that names neither falls back to Chinese, as a missing one does, so
// the window never comes up without texts; the fallback is logged.
uchar languageIndexFromSetting(const QVariant &value);

// The text of `id` in the current language ("not Code" when the table has none). Any thread may ask.
QString textById(int id);
