/*
 * Runs the name checks in order and returns the first refusal's text id: length and storable form,
 * then an existing macro file, then the UTF-8 size.
 */
#include "MacroNameCheck.h"

#include "MacroStepRecord.h"
#include "device/files/ProductFileNames.h"
#include "device/files/QJsonConfing.h"

int macroNameRefusal(const QString &name)
{
    if (name.isEmpty())
        return 0;
    if (name.size() > 30 || !ProductFileNames::isStorableName(name))
        return 108;
    if (QJsonConfing().macroFileExists(name))
        return 140;
    if (utf8Bytes(name).size() >= 255)
        return 108;
    return 0;
}
