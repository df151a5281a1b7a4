#pragma once

#include "KeyValueInfo.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <optional>

class QDomNode;

// Reader and writer of key configurations: "<name>.xml" in a product's "UserConfig" folder, the
// function assigned to each changed key per layer. The on-screen keyboard loads and saves through
// it and the report thread reads the saved file to build what it sends, so the file is the only
// road from an assignment to the keyboard.
//
// The forms that take a product name run on any thread. The shorter forms take the current product
// from the main window and are for the GUI thread only.
class QConfigBuildManage_Pro : public QObject
{
    Q_OBJECT

public:
    explicit QConfigBuildManage_Pro(QObject *parent = nullptr);

    // The layers of the file; none when it is missing, malformed, not a key configuration, or
    // names another product in its `Product` element. A `Keylevel_ID` whose ID is not a decimal
    // number from 0 to MaxLayerId is logged and left out, as is a palette function whose `Value`
    // is not two or eight hexadecimal digits (it could only be sent as zeros).
    static constexpr uint MaxLayerId = 255; // the layer travels to the keyboard in one byte
    KeyAssignmentLayers readKeyAssignments(const QString &path, const QString &productName);
    KeyAssignmentLayers readKeyAssignments(const QString &path);

    // Writes max(captions, layers) layers as a complete file through a temporary file: a missing
    // caption is written as an empty name, a missing layer as an empty `Keylevel_ID`. Assignments
    // are written in ascending key-name order. False when the file can't be written.
    bool writeKeyAssignments(const QString &path, const KeyAssignmentLayers &layers,
                             const QStringList &layerCaptions, const QString &productName);
    bool writeKeyAssignments(const QString &path, const KeyAssignmentLayers &layers,
                             const QStringList &layerCaptions);

    // Whether something stands at `path` that cannot be read as a key configuration: an empty,
    // truncated, damaged, too large or too deeply nested file, another kind of XML file, or a
    // folder. A missing file is not unreadable, nor is a readable configuration of another
    // product. `why` (when given) says why.
    static bool isUnreadable(const QString &path, QString *why = nullptr);

    // Whether the file is a key configuration that holds assignments and yet reads as no layers
    // for `productName`: it names another product, or none of its layers has a number that can be
    // read. The keyboard page shows such a file as no assignments, and its next save would write
    // over all of them. `why` (when given) says why.
    static bool holdsAssignmentsReadAsNone(const QString &path, const QString &productName,
                                           QString *why = nullptr);
    // Either of the two above, from one reading of the file: what the keyboard page keeps a copy
    // of before it can save over it.
    static bool mustBeKeptAside(const QString &path, const QString &productName, QString *why = nullptr);

    // Keeps a copy of the file at `path` beside it, so that a save cannot take the only copy of
    // what the user had: "<file>.damaged", or "<file>.damaged-2", "-3"... when a copy with other
    // bytes holds the name before; a copy with the same bytes is kept once. The lists of
    // configurations never show these (their suffix is not ".xml"). Returns the copy's path, empty
    // when none could be made.
    static QString keepDamagedCopy(const QString &path);

    // A `KeyEdit` element as an assignment; none for any other node.
    static std::optional<_KeyValueInfo> readKeyEdit(const QDomNode &node);

    // Type of a stored type name (unknown and empty names: 0), and back (outside 0..8: "").
    // Whether a function's key value can reach the keyboard as it stands: two or eight hexadecimal
    // digits (one key usage or a four-byte entry).
    static bool isSendableValue(const QString &value);
    static uchar keyValueTypeFromName(const QString &name);
    static QString keyValueTypeName(uchar type);

private:
    static QString currentProductName();
};
