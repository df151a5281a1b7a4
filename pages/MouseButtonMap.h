#pragma once

#include "device/files/LeaderLineRecord.h"

#include <QMap>
#include <QRect>
#include <QString>
#include <QStringList>
#include <QVector>

// What the button page writes to the mouse and keeps of its lines, without the widgets.
namespace MouseButtonMap {

// One leader line as the button write sees it.
struct ButtonLine
{
    uchar valueType = CODITEM; // CODITEM a function code, MACROITEM a macro
    quint16 address = 0;       // the button's place in the mouse's button map
    QString code;              // the assigned code, or the default one
    QString title;             // for a macro line, the macro's name
};

struct ButtonMap
{
    QMap<quint16, QString> keys; // address -> eight hexadecimal digits
    QStringList macros;          // distinct macro names, in order of first appearance
};

// Code lines map their address to their code; macro lines to "030100" and the index of their macro
// in `macros`, after all code lines, so a macro line wins over a code line of the same address;
// among lines of one kind the later wins. Lines of another value type are left out.
ButtonMap build(const QVector<ButtonLine> &lines);

// Whether two lines that go into the map name one button address (the first such address in
// `address`). The map keeps one code per address, so the mouse would get only one of the two
// functions the page shows there, and the button whose address was written twice gets nothing.
bool sharedAddress(const QVector<ButtonLine> &lines, quint16 *address);

// The title a record assigns to its line, with its text id: an "@" and a number stands for the
// text of that id in the current language, but a macro's title is the name of its file, kept as it
// is whatever it looks like (a macro may well be called "@12"), with id 0. Empty (the line keeps
// its default) when the record assigns nothing it could send: no name, or a function whose code
// is not a sendable code (that one logged).
QString assignedTitle(const LeaderLineRecord &record, short *id);

// Whether the button map carries `code` as it stands: up to eight hexadecimal digits ("0x" allowed).
bool isSendableCode(const QString &code);

// The button map entry of the macro at `index`.
QString macroCode(int index);

// How a line's assignment is kept in the product's settings file (group "MouseLines"): the key is
// the line's rectangle "x_y_w_h", the value ReName, Recode and ValueTyp as a leader-line layout
// writes them ("NULL" for none, "CODITEM" or "MACROITEM").
QString storeKey(const QRect &rect);
QStringList storeValue(const LeaderLineRecord &record);
// The rectangle of a key; false for a key that is not four numbers.
bool rectFromKey(const QString &key, QRect *rect);
// A line whose rectangle another line of the page shares (one on each of two layers, say) is
// kept under its rectangle and its place among the page's lines, "x_y_w_h_n": by the rectangle
// alone the lines took each other's assignments.
QString storeKey(const QRect &rect, int line);
// The rectangle and the line's place of either kind of key (`line` -1 for a rectangle alone);
// false for any other key.
bool lineFromKey(const QString &key, QRect *rect, int *line);
// Fills reName, reCode and valueType of `record` from a stored value; false (record untouched)
// for a value that is not three parts.
bool applyStoreValue(const QStringList &value, LeaderLineRecord *record);

} // namespace MouseButtonMap
