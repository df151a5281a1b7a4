#pragma once

#include "LeaderLineRecord.h"

#include <QMap>
#include <QObject>
#include <QString>
#include <QVector>

// A mouse configuration made by the user from the button page: written as a leader-line layout, so
// it can be chosen and applied like the shipped ones.
class QUserKeyBordConfig : public QObject
{
    Q_OBJECT

public:
    explicit QUserKeyBordConfig(QObject *parent = nullptr);

    // Writes the button page's lines (one group per layer page, the page's picture as its key) with
    // the layer names and pictures of the loaded layout. False when it can't be written; the
    // caller adds the configuration's row only on success.
    bool writeUserKeyConfig(const QString &path, const LeaderLineLayoutInfo &info,
                            const QVector<LeaderLineGroup> &groups);

    // The groups of a configuration written above.
    QMap<QString, QVector<LeaderLineRecord>> readUserKeyConfig(const QString &path);
};
