/*
 * Registers the font file in FontDir beside the executable once and keeps one shared QFont made
 * from it, or from the application's default font when the file is missing or yields no family.
 * Both entry points resize that single shared font before handing it out.
 */
#include "AppFont.h"

#include "base/CommonHelpers.h"

#include <QFile>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QWidget>

#include <memory>

namespace {

QFont *sharedFont()
{
    static std::unique_ptr<QFont> font;
    if (!font) {
        const QString path = appDirPath() + QStringLiteral("/FontDir/OPPOSans-H.ttf");
        QString family;
        if (QFile::exists(path)) {
            const int id = QFontDatabase::addApplicationFont(path);
            if (id >= 0) {
                const QStringList families = QFontDatabase::applicationFontFamilies(id);
                if (!families.isEmpty())
                    family = families.first();
            }
        }
        if (family.isEmpty())
            font.reset(new QFont(QGuiApplication::font()));
        else
            font.reset(new QFont(family));
    }
    return font.get();
}

} // namespace

void setAppFont(QWidget *widget, int pixelSize)
{
    QFont *font = sharedFont();
    if (!widget)
        return;
    if (pixelSize > 0)
        font->setPixelSize(pixelSize);
    // The widget keeps the font as it is now; a later call with another size leaves this widget's
    // font unchanged.
    widget->setFont(*font);
}

QFont *appFont(int pixelSize)
{
    QFont *font = sharedFont();
    if (pixelSize > 0)
        font->setPixelSize(pixelSize);
    return font;
}
