#pragma once

#include <QByteArray>
#include <QList>
#include <QtGlobal>

// One top-level (application) collection of a HID report descriptor with its report lengths as
// Windows measures them: per report kind, the longest report of the collection in bytes + 1 for
// the report id byte (also when the collection uses no report ids), 0 when it has none of a kind.
struct HidCollectionInfo
{
    quint16 usagePage = 0;
    quint16 usage = 0;
    int inputReportLength = 0;
    int outputReportLength = 0;
    int featureReportLength = 0;
};

// A parser of HID report descriptors, as hidraw exposes them in sysfs (device/report_descriptor).
// hidapi gives no descriptor call and lists one entry per usage pair, nested collections included,
// so the collections and their lengths come from here.
class HidReportDescriptor
{
public:
    // The top-level collections in descriptor order. A malformed descriptor (an item cut short,
    // an End Collection without its Collection, a Pop without a Push) gives none and *ok false.
    static QList<HidCollectionInfo> parse(const QByteArray &descriptor, bool *ok = nullptr);
};
