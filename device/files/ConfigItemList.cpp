/*
 * Turns a product's function palette document into ordered entry lists per tab, keyed by each
 * tab's title and hint. Ordinary tabs take command entries from their EXPANDE groups. The macro
 * and configuration tabs take a button entry from the document, followed by one entry per file
 * listed from the product folder. The overloads without a folder take it from the current product
 * and forward to the versions that take one; paletteTabsComplete then judges from the key list and
 * the returned tabs whether the result is usable.
 */
#include "ConfigItemList.h"

#include "base/CommonHelpers.h"
#include "base/CurrentProduct.h"
#include "ProductFileNames.h"

#include <QDomDocument>
#include <QDomElement>

namespace {

QString currentProductFolder()
{
    return productFolderPath(currentProductName());
}

// The macro and configuration tabs: their first child must be the button; QDom drops the
// whitespace before it, but a comment there counts as the first child.
void buttonTab(const QDomElement &tab, const char *buttonType, uchar buttonKind, uchar fileKind,
               const QStringList &files, QVector<ConfigItemRecord> &records)
{
    // When the first child is a comment or text, toElement gives a null element and the tab gets
    // no records, so it is left out of the returned tabs. With a valid button but no files, the
    // tab still holds the button record.
    const QDomElement first = tab.firstChild().toElement();
    if (first.isNull() || first.attribute(QStringLiteral("ItemTyp")) != QLatin1String(buttonType))
        return;
    ConfigItemRecord button;
    button.kind = buttonKind;
    button.liftText = first.attribute(QStringLiteral("Lift_text"));
    records.append(button);
    for (const QString &f : files) {
        ConfigItemRecord r;
        r.kind = fileKind;
        r.liftText = f;
        records.append(r);
    }
}

} // namespace

QStringList listMacroFiles(const QString &productFolder)
{
    // An empty folder gives an empty list, so the root-level path "/moidefConfig" that the
    // concatenation would otherwise form is never listed.
    if (productFolder.isEmpty())
        return QStringList();
    return ProductFileNames::listFolderFiles(productFolder + QStringLiteral("/moidefConfig"),
                                             QStringLiteral("bin"));
}

QStringList listUserConfigFiles(const QString &productFolder)
{
    if (productFolder.isEmpty())
        return QStringList();
    // Only "<name>.xml", as the configuration panel lists them: "a.b.xml" is no configuration.
    return ProductFileNames::listFolderFiles(productFolder + QStringLiteral("/UserConfig"),
                                             QStringLiteral("xml"), ProductFileNames::CompleteSuffix);
}

QStringList listMacroFiles()
{
    return listMacroFiles(currentProductFolder());
}

QStringList listUserConfigFiles()
{
    return listUserConfigFiles(currentProductFolder());
}

ConfigItemTabs loadConfigItems(const QString &path, QStringList *tabKeys)
{
    return loadConfigItems(path, tabKeys, currentProductFolder());
}

ConfigItemTabs loadConfigItems(const QString &path, QStringList *tabKeys, const QString &productFolder)
{
    ConfigItemTabs tabs;
    QDomDocument doc;
    if (!loadDataDocument(path, QStringLiteral("ItemConfig"), doc))
        return tabs;
    const QDomElement root = doc.documentElement();

    for (QDomElement tab = root.firstChildElement(QStringLiteral("Tab")); !tab.isNull();
         tab = tab.nextSiblingElement(QStringLiteral("Tab"))) {
        // Example: Text "Light" with an empty Hint gives "Light|". Two tabs with equal Text and
        // Hint put one key twice in tabKeys but leave one map entry, the later tab's.
        const QString key = tab.attribute(QStringLiteral("Text")) + QLatin1Char('|')
                            + tab.attribute(QStringLiteral("Hint"));
        if (tabKeys)
            tabKeys->append(key);
        QVector<ConfigItemRecord> records;
        const QString bar = tab.attribute(QStringLiteral("Bar"));
        if (bar == QLatin1String("Macro")) {
            buttonTab(tab, "CREAT_MACROBUTTON_ITEM", CreateMacroButton, MacroFileItem,
                      listMacroFiles(productFolder), records);
        } else if (bar == QLatin1String("UserConfig")) {
            buttonTab(tab, "USER_ADD_CONFIGFILE_BUTTON", CreateConfigButton, UserConfigFileItem,
                      listUserConfigFiles(productFolder), records);
        } else {
            for (QDomElement group = tab.firstChildElement(QStringLiteral("EXPANDE")); !group.isNull();
                 group = group.nextSiblingElement(QStringLiteral("EXPANDE"))) {
                const QString text = group.attribute(QStringLiteral("Text"));
                // A HIDE group adds no header, but its commands are still read. An empty Text adds
                // a header with empty text and skips the group's commands.
                if (text != QLatin1String("HIDE")) {
                    ConfigItemRecord header;
                    header.kind = GroupHeader;
                    header.liftText = text;
                    records.append(header);
                }
                if (text.isEmpty())
                    continue;
                for (QDomElement item = group.firstChildElement(QStringLiteral("childItem"));
                     !item.isNull(); item = item.nextSiblingElement(QStringLiteral("childItem"))) {
                    // Only commands have a list item; any other type would be a record no list
                    // can show.
                    if (item.attribute(QStringLiteral("ItemTyp")) != QLatin1String("COMMANDE_ITEM"))
                        continue;
                    ConfigItemRecord r;
                    r.kind = CommandItem;
                    r.liftText = item.attribute(QStringLiteral("Lift_text"));
                    r.centText = item.attribute(QStringLiteral("Cent_text"));
                    r.code = item.attribute(QStringLiteral("Code"));
                    records.append(r);
                }
            }
        }
        // A tab without records still has its key in tabKeys but is not stored;
        // paletteTabsComplete detects this from the size mismatch.
        if (!records.isEmpty())
            tabs.insert(key, records);
    }
    return tabs;
}

bool paletteTabsComplete(const QString &path, const QStringList &tabKeys, const ConfigItemTabs &tabs)
{
    // Every stored tab has its key in tabKeys, so equal sizes mean no tab was dropped or merged: 4
    // keys against 3 tabs fails.
    if (tabKeys.size() == tabs.size())
        return true;
    writeLog(QStringLiteral("%1: function lists not built, the palette names %2 tabs but %3 have entries of their "
                            "own (a tab without entries, or two tabs of one title and hint)")
                 .arg(logValue(path))
                 .arg(tabKeys.size())
                 .arg(tabs.size()));
    return false;
}
