#pragma once

#include "KeyLayoutRecord.h"

#include <QList>
#include <QMap>
#include <QObject>
#include <QString>

class QDomElement;

// The values of a layout's `parameterAddrs` element: where the configuration block keeps the
// Windows/Mac mode byte and the values it takes. The caller stores them where the pages look.
struct KeyboardModeParams
{
    quint16 ios = 0; // offset of the mode byte in the configuration image
    uchar Mac = 0;
    uchar Win = 0;
};

// Reader of a keyboard's key layout file "<dir>_KeyBoed.xml": its keys, lighting effects, layers,
// picture and mode-byte parameters. Runs on the GUI thread and on report threads; every call works
// on its own document and outputs.
class By_KeyBord_Key_Info_toXml : public QObject
{
    Q_OBJECT

public:
    using KeyLayoutMap = QMap<int, QList<KeyLayoutRecord *>>;

    explicit By_KeyBord_Key_Info_toXml(QObject *parent = nullptr);

    // The full reader. Outputs keep their values for elements the file lacks (any pointer may be
    // null); `effects` is emptied first and filled by `NameCode`. Returns the keys per layer; the
    // caller frees them with freeKeyLayoutMap. A missing file or another root gives no layers.
    // Values that do not fit their field (a `Diypos` or `NameCode` above 255, a `DiyNum` above 255,
    // a `Typ_Index` or mode parameter out of range) are logged; the key or effect is dropped and a
    // parameter keeps the caller's value, so nothing is wrapped into a valid-looking offset.
    KeyLayoutMap readKeyboardLayout(const QString &path, QString *infoName, QString *infoId,
                                    QString *images, QString *audioEffects, QString *layerTexts,
                                    short *typIndex, QMap<uchar, KeyEffectRecord> *effects,
                                    uchar *diyNum, uchar *displayModel,
                                    KeyboardModeParams *modeParams = nullptr,
                                    bool *modeParamsFound = nullptr);

    // Only the `KeyArrs` elements. `layerCount` (when given) is set to the number of layers the
    // keyboard has, one per "|"-separated caption of `LaverTexts` (as the keyboard page shows
    // them), or 0 when the file names no captions.
    KeyLayoutMap readKeyArrs(const QString &path, int *layerCount = nullptr);

    // Deletes every record of the map and empties it.
    static void freeKeyLayoutMap(KeyLayoutMap &map);

    // The keycap legend of "@1".."@20"; "NULL" for any other text.
    static QString keyCapLegend(const QString &code);

    // One `Effect` element. `ok` (when given) is false when a value does not fit its field
    // (`NameCode` above 255: the effects are keyed by one byte); `outOfRange` (when given) then
    // names the first attribute that does not.
    static KeyEffectRecord readKeyEffect(const QDomElement &element, bool *ok = nullptr,
                                         QString *outOfRange = nullptr);

private:
    static void readKeyArrsElement(const QDomElement &element, const QString &path,
                                   KeyLayoutMap &result);
};
