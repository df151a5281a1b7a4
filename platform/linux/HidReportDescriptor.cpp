#include "HidReportDescriptor.h"

#include <QMap>
#include <QVector>

namespace {

struct GlobalState
{
    quint32 usagePage = 0;
    quint32 reportSize = 0;
    quint32 reportCount = 0;
    quint32 reportId = 0;
};

enum ReportKind { Input = 0, Output = 1, Feature = 2 };

struct Collection
{
    HidCollectionInfo info;
    QMap<quint32, quint64> bits[3]; // per kind: report id -> bits
};

} // namespace

QList<HidCollectionInfo> HidReportDescriptor::parse(const QByteArray &descriptor, bool *ok)
{
    if (ok)
        *ok = false;
    const auto *d = reinterpret_cast<const uchar *>(descriptor.constData());
    const int size = descriptor.size();

    GlobalState global;
    QVector<GlobalState> stack;
    bool haveUsage = false;
    quint32 firstUsage = 0;
    int usageBytes = 0;
    int depth = 0;
    QVector<Collection> collections;

    int pos = 0;
    while (pos < size) {
        const uchar prefix = d[pos];
        if (prefix == 0xFE) { // long item: size, tag, data; carries nothing measured here
            if (pos + 2 >= size || pos + 3 + d[pos + 1] > size)
                return {};
            pos += 3 + d[pos + 1];
            continue;
        }
        const int dataSize = (prefix & 0x03) == 3 ? 4 : (prefix & 0x03);
        if (pos + 1 + dataSize > size)
            return {};
        quint32 value = 0;
        for (int i = 0; i < dataSize; ++i)
            value |= quint32(d[pos + 1 + i]) << (8 * i);
        const int type = (prefix >> 2) & 0x03;
        const int tag = prefix >> 4;
        pos += 1 + dataSize;

        if (type == 0) { // main
            switch (tag) {
            case 0x8:
            case 0x9:
            case 0xB: {
                const ReportKind kind = tag == 0x8 ? Input : tag == 0x9 ? Output : Feature;
                // Reports outside any collection belong to none that Windows would list.
                if (depth > 0 && !collections.isEmpty())
                    collections.last().bits[kind][global.reportId] += quint64(global.reportSize) * global.reportCount;
                break;
            }
            case 0xA:
                if (depth == 0) {
                    Collection c;
                    // A four-byte usage carries its own page in the high half.
                    c.info.usagePage = quint16(haveUsage && usageBytes == 4 ? firstUsage >> 16 : global.usagePage);
                    c.info.usage = quint16(haveUsage ? firstUsage & 0xFFFF : 0);
                    collections.append(c);
                }
                ++depth;
                break;
            case 0xC:
                if (depth == 0)
                    return {};
                --depth;
                break;
            default:
                break;
            }
            haveUsage = false; // local items end with every main item
        } else if (type == 1) { // global
            switch (tag) {
            case 0x0: global.usagePage = value; break;
            case 0x7: global.reportSize = value; break;
            case 0x8: global.reportId = value; break;
            case 0x9: global.reportCount = value; break;
            case 0xA: stack.append(global); break;
            case 0xB:
                if (stack.isEmpty())
                    return {};
                global = stack.takeLast();
                break;
            default: break;
            }
        } else if (type == 2) { // local
            if ((tag == 0x0 || tag == 0x1) && !haveUsage) { // Usage, or Usage Minimum
                haveUsage = true;
                firstUsage = value;
                usageBytes = dataSize;
            }
        }
    }

    QList<HidCollectionInfo> out;
    for (const Collection &c : qAsConst(collections)) {
        HidCollectionInfo info = c.info;
        int *lengths[3] = { &info.inputReportLength, &info.outputReportLength, &info.featureReportLength };
        for (int kind = 0; kind < 3; ++kind) {
            quint64 longest = 0;
            bool any = false;
            for (auto it = c.bits[kind].cbegin(); it != c.bits[kind].cend(); ++it) {
                any = true;
                longest = qMax(longest, (it.value() + 7) / 8);
            }
            *lengths[kind] = any ? int(qMin<quint64>(longest + 1, 0x7FFFFFFF)) : 0;
        }
        out.append(info);
    }
    if (ok)
        *ok = true;
    return out;
}
