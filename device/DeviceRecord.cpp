#include "DeviceRecord.h"

#include "QKeyBoradMApMange.h"
#include "platform/HidBackend.h"
#include "protocol/KeyboardProtocol.h"

DeviceRecord::DeviceRecord() = default;

DeviceRecord::~DeviceRecord()
{
    close();
}

std::shared_ptr<DeviceRecord> DeviceRecord::open(HidBackend *backend, const QString &path)
{
    if (!backend)
        return nullptr;
    HidHandle *handle = backend->open(path);
    if (!handle)
        return nullptr;
    auto record = std::make_shared<DeviceRecord>();
    record->backend = backend;
    record->handle = handle;
    record->outputReportLength = quint16(backend->outputReportLength(handle));
    record->inputReportLength = quint32(backend->inputReportLength(handle));
    record->featureReportLength = quint16(backend->featureReportLength(handle));
    record->firmwareVersion = backend->releaseNumber(handle);
    return record;
}

void DeviceRecord::close()
{
    if (backend && handle)
        backend->close(handle);
    handle = nullptr;
}

int DeviceRecord::readTimed(uchar *buffer, int length, int ms, int *linkResult)
{
    if (linkResult)
        *linkResult = 0;
    if (!backend || !handle || !buffer || length <= 0)
        return -1;
    const int read = backend->readTimeout(handle, buffer, length, ms);
    if (read > 0 && linkResult)
        *linkResult = KeyboardProtocol::linkResultOf(buffer, read);
    return read;
}

QString DeviceRecord::productString() const
{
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
    if (!m_modelCode.isEmpty())
        return false;
    m_modelCode = code;
    return true;
}

QKeyBoradMApMange *DeviceRecord::keyMap() const
{
    QMutexLocker locker(&m_lock);
    return m_keyMap.get();
}

QKeyBoradMApMange *DeviceRecord::ensureKeyMap()
{
    QMutexLocker locker(&m_lock);
    if (!m_keyMap)
        m_keyMap = std::make_unique<QKeyBoradMApMange>();
    return m_keyMap.get();
}
