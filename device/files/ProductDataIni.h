#pragma once

#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>

class QSettings;

// Reading the byte images and key lists of a product's data file "<dir>_data.ini".
namespace ProductDataIni {

// The comma-separated pieces of an image or key list value. The value may be one string (the
// shipped, quoted form) or the string list QSettings makes of an unquoted comma list; reading only
// one of the two forms would turn the other into an all-zero image. Empty for an empty value.
QStringList imagePieces(const QVariant &value);

// A comma-separated list of hexadecimal bytes as a zeroed 520-byte image: piece i becomes byte i,
// at most 520 pieces are taken, a piece that is not a hexadecimal byte gives 0 (either form of
// value, see imagePieces). `pieces` (when given) receives the number of pieces taken; 0 for an empty or missing value.
QVector<uchar> hexImage(const QVariant &value, int *pieces = nullptr);
QVector<uchar> hexImage(QSettings &ini, const QString &key, int *pieces = nullptr);

// The path of the active configuration "<productFolder>/UserConfig/<default/UserConfig>.xml", or
// an empty string when the data file names none or a name that would leave the folder.
QString activeUserConfigPath(QSettings &ini, const QString &productFolder);

} // namespace ProductDataIni
