#pragma once

#include <QFile>
#include <QIODevice>

namespace Installer {

// A read-only view of bytes [offset, offset + length) of a file, so that the archive is read
// straight out of the installer's own file: no copy of the installer, no temporary archive.
class FileSliceDevice : public QIODevice
{
public:
    FileSliceDevice(const QString &fileName, qint64 offset, qint64 length, QObject *parent = nullptr);

    bool open(OpenMode mode) override;
    void close() override;
    bool isSequential() const override { return false; }
    qint64 size() const override { return m_length; }
    bool seek(qint64 pos) override;

protected:
    qint64 readData(char *data, qint64 maxSize) override;
    qint64 writeData(const char *data, qint64 maxSize) override;

private:
    QFile m_file;
    qint64 m_offset;
    qint64 m_length;
    qint64 m_rawPos = 0;
};

} // namespace Installer
