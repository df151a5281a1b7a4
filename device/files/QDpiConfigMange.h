#pragma once

#include "DpiConfigRecord.h"

#include <QObject>
#include <QSharedPointer>
#include <QString>

// Reader of a mouse's DPI description "DpiEditConfig.xml" and keeper of the process-wide current
// description. The record is shared: loading another product's description replaces the current
// one but never frees a record a page still holds.
class QDpiConfigMange : public QObject
{
    Q_OBJECT

public:
    explicit QDpiConfigMange(QObject *parent = nullptr);

    // With a product folder name: drops the current description, parses
    // "<app>/Products/<product>/DpiEditConfig.xml" and makes it current (none when the file is
    // missing, is not a DPI description, or the name is refused). With an empty name: the current
    // description, reading nothing.
    QSharedPointer<DpiConfigRecord> loadDpiConfig(const QString &product);

    // Parses the file; when it is a DPI description the new record becomes the current one. None,
    // with the current record unchanged, otherwise.
    QSharedPointer<DpiConfigRecord> parseDpiConfig(const QString &path);

    // The current description, or none.
    static QSharedPointer<DpiConfigRecord> currentDpiConfig();
};
