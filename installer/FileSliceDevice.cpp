/*
 * Reads a fixed byte range of a file as if it were a whole file. Open checks that the range fits
 * inside the file. Each read then maps the slice position m_rawPos to the file offset m_offset
 * plus m_rawPos.
 */
#include "FileSliceDevice.h"

namespace Installer {

FileSliceDevice::FileSliceDevice(const QString &fileName, qint64 offset, qint64 length, QObject *parent)
    : QIODevice(parent), m_file(fileName), m_offset(offset), m_length(length)
{
}

bool FileSliceDevice::open(OpenMode mode)
{
    // Any write, append or truncate bit fails here, so only plain ReadOnly opens.
    if ((mode & (ReadWrite | Append | Truncate)) != ReadOnly) {
        setErrorString(QStringLiteral("read-only device"));
        return false;
    }
    if (m_offset < 0 || m_length < 0 || !m_file.open(QIODevice::ReadOnly)) {
        setErrorString(m_file.errorString());
        return false;
    }
    if (m_offset + m_length > m_file.size()) {
        m_file.close();
        setErrorString(QStringLiteral("slice beyond the end of the file"));
        return false;
    }
    m_rawPos = 0;
    // Unbuffered stops QIODevice from reading ahead, so its position stays equal to m_rawPos.
    return QIODevice::open(mode | Unbuffered);
}

void FileSliceDevice::close()
{
    QIODevice::close();
    m_file.close();
}

bool FileSliceDevice::seek(qint64 pos)
{
    if (pos < 0 || pos > m_length || !QIODevice::seek(pos))
        return false;
    m_rawPos = pos;
    return true;
}

qint64 FileSliceDevice::readData(char *data, qint64 maxSize)
{
    // With a length of 100, m_rawPos at 90 and maxSize 64, n is 10; at the end n is 0.
    const qint64 n = qMin(maxSize, m_length - m_rawPos);
    if (n <= 0)
        return 0;
    if (!m_file.seek(m_offset + m_rawPos))
        return -1;
    const qint64 got = m_file.read(data, n);
    if (got > 0)
        m_rawPos += got;
    return got;
}

qint64 FileSliceDevice::writeData(const char *, qint64)
{
    return -1;
}

} // namespace Installer
