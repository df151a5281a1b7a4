/*
 * Wraps one open HID handle together with what is known of it. Both `open` overloads go through
 * `fromHandle`, which copies the report lengths and release number from the backend. `readTimed`
 * reads reports into a scratch buffer large enough for the node's longest report and keeps only
 * those carrying the record's report id. It counts and drops the rest while the time budget,
 * measured on the hub's clock, runs on. `close` takes the exchange lock, so a close from another
 * thread waits for a running exchange to finish. The text fields and the key-map buffers are read
 * and written only under `m_lock`.
 */
#include "DeviceRecord.h"

#include "QKeyBoradMApMange.h"
#include "base/CommonHelpers.h"
#include "platform/Clock.h"
#include "platform/HidBackend.h"
#include "protocol/KeyboardProtocol.h"

#include <QElapsedTimer>
#include <QVarLengthArray>

#include <algorithm>
#include <cstring>

namespace {
// A read gives up after this many reports of other collections in a row (a flooding node).
constexpr int MaxForeignInARow = 1000;
} // namespace

// Example: {0x0A, 0xFF} gives "0A FF"; trimmed() removes the trailing space, and a count of 0
// gives an empty string.
QString spacedHex(const uchar *bytes, int count)
{
    QString text;
    for (int i = 0; i < count; ++i)
        text += QString::asprintf("%02X ", bytes[i]);
    return text.trimmed();
}

DeviceRecord::DeviceRecord() = default;

DeviceRecord::~DeviceRecord()
{
    close();
}

std::shared_ptr<DeviceRecord> DeviceRecord::fromHandle(HidBackend *backend, HidHandle *handle)
{
    // A failed open yields a null handle and so a null record.
    if (!handle)
        return nullptr;
    auto record = std::make_shared<DeviceRecord>();
    record->backend = backend;
    record->handle = handle;
    // The output and feature lengths are narrowed to 16 bits.
    record->outputReportLength = quint16(backend->outputReportLength(handle));
    record->inputReportLength = quint32(backend->inputReportLength(handle));
    record->featureReportLength = quint16(backend->featureReportLength(handle));
    record->longestInputLength = quint32(backend->longestInputReportLength(handle));
    record->firmwareVersion = backend->releaseNumber(handle);
    return record;
}

std::shared_ptr<DeviceRecord> DeviceRecord::open(HidBackend *backend, const QString &path)
{
    return backend ? fromHandle(backend, backend->open(path)) : nullptr;
}

std::shared_ptr<DeviceRecord> DeviceRecord::open(HidBackend *backend, const HidInterfaceInfo &entry)
{
    return backend ? fromHandle(backend, backend->openCollection(entry)) : nullptr;
}

void DeviceRecord::close()
{
    // The lock is recursive, so a close from inside the same thread's exchange proceeds at once.
    QMutexLocker exchange(&m_exchange);
    if (backend && handle) {
        backend->close(handle);
        // The dropped-report total is logged when the handle is closed, and only when it is
        // non-zero.
        if (const quint32 dropped = foreignReports.load())
            writeLog(QStringLiteral("device %1: %2 input reports of other collections dropped").arg(deviceId).arg(dropped));
    }
    // Nulling the handle makes a second close a no-op and makes later reads return -1.
    handle = nullptr;
}

int DeviceRecord::readTimed(uchar *buffer, int length, int ms, int *linkResult)
{
    if (linkResult)
        *linkResult = 0;
    if (!backend || !handle || !buffer || length <= 0)
        return -1;
    // The buffer is at least the longest input report, so the backend never cuts one short.
    // Example: length 8 with a longest report of 65 reads into 65 bytes.
    QVarLengthArray<uchar, 64> work(std::max(length, int(longestInputLength)));
    QElapsedTimer timer;
    timer.start();
    for (int foreign = 0;; ++foreign) {
        int remaining = ms;
        const double scale = Clock::scale();
        // The first pass gets the whole budget; later passes subtract the elapsed real time
        // divided by Clock::scale. Example: ms 100, scale 2, 60 ms real elapsed leaves 70. A
        // budget of 0 or less is passed unchanged on every pass.
        if (foreign > 0 && ms > 0 && scale > 0)
            remaining = int(std::max<qint64>(0, ms - qint64(double(timer.nsecsElapsed()) / 1e6 / scale)));
        const int read = backend->readTimeout(handle, work.data(), work.size(), remaining);
        // A time-out (0) or an error (negative) is returned as the backend gave it.
        if (read <= 0)
            return read;
        // Report id 0 accepts any report; otherwise byte 0 must equal the record's id.
        if (reportId == 0 || work[0] == reportId) {
            // A report longer than the caller's buffer is cut to `length`.
            const int n = std::min(read, length);
            std::memcpy(buffer, work.constData(), size_t(n));
            if (linkResult)
                *linkResult = KeyboardProtocol::linkResultOf(buffer, n);
            return n;
        }
        // A report of another collection of the node: never a reply, a chunk or an event of ours.
        if (foreignReports.fetch_add(1) == 0)
            writeLog(QStringLiteral("device %1: input report of another collection dropped: %2")
                         .arg(deviceId)
                         .arg(spacedHex(work.constData(), read)));
        // The time left goes on for the report after it (what is queued behind it is still read
        // once the time is up, as the read of a report already there never waits).
        if (foreign >= MaxForeignInARow)
            return 0;
    }
}

QString DeviceRecord::productString() const
{
    // Returns a copy taken under the lock.
    QMutexLocker locker(&m_lock);
    return m_productString;
}

void DeviceRecord::setProductString(const QString &text)
{
    QMutexLocker locker(&m_lock);
    m_productString = text;
}

QString DeviceRecord::productName() const
{
    QMutexLocker locker(&m_lock);
    return m_productName;
}

void DeviceRecord::setProductName(const QString &text)
{
    QMutexLocker locker(&m_lock);
    m_productName = text;
}

QString DeviceRecord::productDir() const
{
    QMutexLocker locker(&m_lock);
    return m_productDir;
}

void DeviceRecord::setProductDir(const QString &text)
{
    QMutexLocker locker(&m_lock);
    m_productDir = text;
}

QString DeviceRecord::modelCode() const
{
    QMutexLocker locker(&m_lock);
    return m_modelCode;
}

void DeviceRecord::setModelCode(const QString &text)
{
    QMutexLocker locker(&m_lock);
    m_modelCode = text;
}

bool DeviceRecord::setModelCodeIfEmpty(const QString &code)
{
    QMutexLocker locker(&m_lock);
    // The test and the store happen under one lock, so of two threads racing only one gets true.
    if (!m_modelCode.isEmpty())
        return false;
    m_modelCode = code;
    return true;
}

QKeyBoradMApMange *DeviceRecord::keyMap() const
{
    QMutexLocker locker(&m_lock);
    // Returns the raw pointer; the record keeps ownership.
    return m_keyMap.get();
}

QKeyBoradMApMange *DeviceRecord::ensureKeyMap()
{
    QMutexLocker locker(&m_lock);
    if (!m_keyMap)
        m_keyMap = std::make_unique<QKeyBoradMApMange>();
    return m_keyMap.get();
}
