/*
 * Passes user button configurations to a fresh QBackLineMange, which writes and reads them as
 * leader-line layouts.
 */
#include "QUserKeyBordConfig.h"

#include "QBackLineMange.h"

QUserKeyBordConfig::QUserKeyBordConfig(QObject *parent)
    : QObject(parent)
{
}

bool QUserKeyBordConfig::writeUserKeyConfig(const QString &path, const LeaderLineLayoutInfo &info,
                                            const QVector<LeaderLineGroup> &groups)
{
    return QBackLineMange().writeLineLayout(path, info, groups);
}

QMap<QString, QVector<LeaderLineRecord>> QUserKeyBordConfig::readUserKeyConfig(const QString &path)
{
    // The names and pictures the read fills in are discarded; only the groups are returned.
    QString names, images, minImage;
    return QBackLineMange().readLineLayout(path, &names, &images, &minImage);
}
