// The payload reader and the unpacker: the trailer's checks, extraction with progress, rollback
// and entries that would land outside the target.

#include "InstallerTestSupport.h"

#include "FileSliceDevice.h"
#include "JlCompress.h"
#include "PayloadPacker.h"
#include "PayloadTrailer.h"

#include <quazip/quazip.h>

#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest/QtTest>

using namespace InstallerTest;
using Installer::PayloadTrailer;

namespace {

// Tests for the installer's payload handling: the search for the trailer's magic, the trailer
// parser and the zip unpacker. Each test builds its input in memory, writes it into a temporary
// folder and checks the result. Trailers are built either with PayloadPacker or by hand, from
// little-endian 8-byte numbers and length-prefixed texts. Archives come from
// PayloadPacker::makeZip and are read through a QBuffer, a FileSliceDevice over a larger file, or
// a file path. The unpacking tests check the returned path list, the progress signals and, through
// snapshot, that a refused archive leaves nothing in the target.
QByteArray int64(qint64 v)
{
    QByteArray out;
    for (int i = 0; i < 8; ++i)
        out.append(char((quint64(v) >> (8 * i)) & 0xFF));
    return out;
}

// The magic as eight little-endian bytes, so rows can build trailers around it by hand.
const QByteArray kMagic = int64(0xC17D4BB8LL);

// A text preceded by its length as an 8-byte number; for example "ab" gives 02 00 00 00 00 00 00
// 00 'a' 'b', ten bytes in all.
QByteArray field(const QByteArray &text)
{
    return int64(text.size()) + text;
}

// The shipped fields, each length-prefixed in order, as they stand between the magic and the two
// closing numbers.
QByteArray sevenFields()
{
    QByteArray out;
    for (const QString &f : shippedFields())
        out += field(f.toUtf8());
    return out;
}

// A Unix mode (0755) as Qt's permissions, and back for the owner, group and other bits.
QFileDevice::Permissions fromMode(int mode)
{
    // For example, 0755 gives owner 0700<<6 = 0x7000, group 050<<1 = 0x50 and other 05, so 0x7055;
    // Qt's separate User bits (0x0700) stay clear.
    return QFileDevice::Permissions(((mode & 0700) << 6) | ((mode & 070) << 1) | (mode & 07));
}

int toMode(QFileDevice::Permissions p)
{
    // The User bits fall outside each mask after their shift, so 0x7755 and 0x7055 both give 0755.
    return ((int(p) >> 6) & 0700) | ((int(p) >> 1) & 070) | (int(p) & 07);
}

// One owner-readable entry, for rows that need any valid archive behind the program bytes.
QByteArray smallZip()
{
    QByteArray zip;
    PayloadPacker::makeZip({{QStringLiteral("a.txt"), QByteArray("alpha"), QFileDevice::ReadOwner}}, zip);
    return zip;
}

} // namespace

// Each private slot is a test; a slot ending in _data supplies the rows for the slot of the same
// name.
class TestPayload : public QObject
{
    Q_OBJECT

private:
    // Holds every file fileWith writes, for as long as the test object lives.
    QTemporaryDir m_dir;

    QString fileWith(const QByteArray &bytes)
    {
        // Static, so the count goes on across slots and rows; each call gets a fresh name (f1, f2,
        // ...) and no row reads another's file.
        static int n = 0;
        const QString path = m_dir.filePath(QStringLiteral("f%1").arg(++n));
        writeFile(path, bytes);
        return path;
    }

    // False either when the file cannot be opened or when the reader refuses the trailer.
    bool parse(const QByteArray &bytes, PayloadTrailer &trailer)
    {
        QFile file(fileWith(bytes));
        return file.open(QIODevice::ReadOnly) && Installer::readPayloadTrailer(file, trailer);
    }

private slots:
    void findMagic_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<qint64>("expected");
        QTest::newRow("empty") << QByteArray() << qint64(-1);
        QTest::newRow("seven bytes") << kMagic.left(7) << qint64(-1);
        QTest::newRow("magic alone") << kMagic << qint64(0);
        QTest::newRow("no magic") << QByteArray(4000, 'x') << qint64(-1);
        // The magic stands at 10 and at 10 + 8 + 5 = 23; the later one is reported.
        QTest::newRow("last of two") << QByteArray(10, 'x') + kMagic + QByteArray(5, 'y') + kMagic + QByteArray(3, 'z')
                                     << qint64(10 + 8 + 5);
        // Four of the magic's bytes sit directly before the full magic, so a match begins at 3 but
        // completes only at 7.
        QTest::newRow("overlapping pattern at the end")
            << QByteArray(3, 'x') + kMagic.left(4) + kMagic << qint64(3 + 4);
        // Only the last MiB is searched; an offset inside it is reported from the file's start.
        QTest::newRow("before the last MiB") << kMagic + QByteArray(0x100000, 'x') << qint64(-1);
        // The row above is 0x100008 bytes long, so its last MiB starts at 8 and misses the magic
        // at 0; here the last MiB starts at 108 and holds the magic at 0x100000.
        QTest::newRow("inside the last MiB of a larger file")
            << QByteArray(0x100000, 'x') + kMagic + QByteArray(100, 'y') << qint64(0x100000);
    }
    void findMagic()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(qint64, expected);
        QFile file(fileWith(bytes));
        QVERIFY(file.open(QIODevice::ReadOnly));
        // The result is the magic's offset from the file's start, or -1 where none is found.
        QCOMPARE(Installer::findTrailerMagic(file, Installer::trailerMagic()), expected);
    }

    // installerBytes lays out the program, 8 bytes, the zip, then the trailer; with a 1000-byte
    // program the archive starts at 1008 and the magic follows at 1008 plus the zip's size.
    void packedTrailerReadsBack()
    {
        const QByteArray zip = smallZip();
        const QByteArray program(1000, 'P');
        const QByteArray bytes = PayloadPacker::installerBytes(program, zip, shippedFields());
        PayloadTrailer t;
        QVERIFY(parse(bytes, t));
        QCOMPARE(t.fields, shippedFields());
        QCOMPARE(t.archiveOffset, qint64(program.size() + 8));
        QCOMPARE(t.archiveLength, qint64(zip.size()));
        // The 80 fixed bytes are the magic, seven 8-byte length prefixes and the two closing
        // numbers: 8 + 56 + 16.
        QCOMPARE(t.magicPos, qint64(program.size() + 8 + zip.size()));
        // The shipped trailer's 80 fixed bytes plus its texts.
        QCOMPARE(bytes.size() - t.magicPos, qint64(80 + 10 + 10 + 14 + 6 + 16 + 14 + 7));
    }

    void badTrailersAreRefused_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        const QByteArray zip = smallZip();
        // 100 program bytes and 8 zero bytes, so the archive starts at 108, the offset that good
        // stores.
        const QByteArray head = QByteArray(100, 'P') + QByteArray(8, '\0') + zip;
        const qint64 len = zip.size();
        // Layout of a valid trailer: magic, seven fields, archive length, archive offset, ending
        // at the file's last byte.
        const QByteArray good = head + kMagic + sevenFields() + int64(len) + int64(108);
        PayloadTrailer t;
        QVERIFY(parse(good, t)); // the rows below each break one thing of this file

        QTest::newRow("no magic") << QByteArray(head + QByteArray(200, 'x'));
        // Dropping one byte leaves the closing offset only seven bytes long.
        QTest::newRow("cut in the last number") << good.left(good.size() - 1);
        // Twelve bytes are the 8-byte prefix and 4 of the text's bytes, then the file ends.
        QTest::newRow("cut inside a field") << QByteArray(head + kMagic + field("VORTAN HUB").left(12));
        // One byte more than a valid trailer: the trailer has to end exactly at the file's end.
        QTest::newRow("bytes after the trailer") << QByteArray(good + "x");
        QTest::newRow("negative count") << QByteArray(head + kMagic + int64(-5) + sevenFields());
        // 0x80000000 is 2^31, one past the largest length accepted.
        QTest::newRow("count above 2^31-1")
            << QByteArray(head + kMagic + int64(0x80000000LL) + sevenFields() + int64(len) + int64(108));
        // The prefix claims 1000 bytes where only 3 follow.
        QTest::newRow("count past the end") << QByteArray(head + kMagic + int64(1000) + "abc");
        QTest::newRow("negative archive length")
            << QByteArray(head + kMagic + sevenFields() + int64(-1) + int64(108));
        QTest::newRow("negative offset") << QByteArray(head + kMagic + sevenFields() + int64(len) + int64(-8));
        // With length len + 1 from offset 108 the archive ends one byte past the magic's position.
        QTest::newRow("archive runs into the trailer")
            << QByteArray(head + kMagic + sevenFields() + int64(len + 1) + int64(108));
        // 1 << 30 points far beyond the file's end.
        QTest::newRow("offset past the end")
            << QByteArray(head + kMagic + sevenFields() + int64(len) + int64(1 << 30));
        // A field holding the magic's bytes moves the search onto it; the parse then misses the end.
        QByteArray fields;
        // The fourth field holds "ab" and the magic, which makes it the last magic in the file.
        for (int i = 0; i < 7; ++i)
            fields += field(i == 3 ? QByteArray("ab") + kMagic : QByteArray("x"));
        QTest::newRow("magic inside a field") << QByteArray(head + kMagic + fields + int64(len) + int64(108));
    }
    void badTrailersAreRefused()
    {
        QFETCH(QByteArray, bytes);
        PayloadTrailer t;
        QVERIFY(!parse(bytes, t));
        // A refusal leaves no fields behind, not even those that were read before the fault.
        QVERIFY(t.fields.isEmpty());
    }

    void unpacksWithProgressAndModes()
    {
        const QList<PayloadFile> files = samplePayload();
        QList<PayloadPacker::ZipEntry> entries;
        for (const PayloadFile &f : files)
            entries << PayloadPacker::ZipEntry{f.name, f.data, f.permissions};
        QByteArray zip;
        QVERIFY(PayloadPacker::makeZip(entries, zip));
        // Read through a slice of a larger file, as the installer reads its own file.
        const QString path = fileWith(QByteArray(333, 'P') + zip + QByteArray(50, 'T'));
        // The slice shows only the zip's bytes, from offset 333; the 50 bytes after it are
        // outside.
        Installer::FileSliceDevice slice(path, 333, zip.size());
        QuaZip archive(&slice);

        QTemporaryDir target;
        Installer::JlCompress unpacker;
        QSignalSpy progress(&unpacker, &Installer::JlCompress::signalUnCompressProgress);
        // The returned list holds one path for each unpacked entry.
        const QStringList unpacked = unpacker.unpackArchive(archive, target.path());
        QCOMPARE(unpacked.size(), files.size());
        QCOMPARE(progress.size(), files.size());
        // The k-th signal carries (k + 1, total), so the count runs from 1 to the number of
        // entries.
        for (int k = 0; k < progress.size(); ++k) {
            QCOMPARE(progress.at(k).at(0).toInt(), k + 1);
            QCOMPARE(progress.at(k).at(1).toInt(), files.size());
        }
        for (const PayloadFile &f : files) {
            const QString dest = target.path() + QLatin1Char('/') + f.name;
            // Folder entries are checked only for existence as folders.
            if (f.name.endsWith(QLatin1Char('/'))) {
                QVERIFY2(QFileInfo(dest).isDir(), qPrintable(f.name));
                continue;
            }
            QCOMPARE(readFile(dest), f.data);
            // The mask 0x7777 keeps all four groups of Qt's permission bits.
            QCOMPARE(QFileInfo(dest).permissions() & 0x7777, f.permissions & 0x7777);
        }
        // The program entry has to come out executable.
        QVERIFY(QFileInfo(target.path() + QStringLiteral("/VORTAN HUB")).isExecutable());
    }

    void groupAndOtherWriteAreDropped_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("stored");
        QTest::addColumn<int>("expected");
        // The group and other write bits (020 and 02) are cleared and all else is kept: 0777
        // becomes 0755, 0620 becomes 0600.
        QTest::newRow("world-writable program") << "prog" << 0777 << 0755;
        QTest::newRow("world-writable file") << "data.ini" << 0666 << 0644;
        QTest::newRow("group-writable file") << "group.txt" << 0620 << 0600;
        QTest::newRow("private file kept") << "own.txt" << 0600 << 0600;
        QTest::newRow("read-only file kept") << "ro.txt" << 0444 << 0444;
        QTest::newRow("world-writable folder") << "dir/" << 0777 << 0755;
    }
    void groupAndOtherWriteAreDropped()
    {
        QFETCH(QString, name);
        QFETCH(int, stored);
        QFETCH(int, expected);
        QByteArray zip;
        // A folder entry, named with a trailing slash, gets empty data.
        QVERIFY(PayloadPacker::makeZip({{name, name.endsWith(QLatin1Char('/')) ? QByteArray() : QByteArray("x"),
                                         fromMode(stored)}},
                                       zip));
        QBuffer buffer(&zip);
        QuaZip archive(&buffer);
        QTemporaryDir target;
        Installer::JlCompress unpacker;
        QCOMPARE(unpacker.unpackArchive(archive, target.path()).size(), 1);
        const QFileInfo info(target.path() + QLatin1Char('/') + name);
        QVERIFY(info.exists());
        // Compared as octal text, so a mismatch prints modes such as 755.
        QCOMPARE(QString::number(toMode(info.permissions()), 8), QString::number(expected, 8));
    }

    void corruptEntryRollsBack()
    {
        QByteArray zip;
        // Only three.txt holds repeated text long enough to deflate, giving compressed bytes to
        // damage.
        QVERIFY(PayloadPacker::makeZip({{QStringLiteral("d/"), {}, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner},
                                        {QStringLiteral("d/one.txt"), QByteArray(3000, 'a'), QFileDevice::ReadOwner},
                                        {QStringLiteral("two.txt"), QByteArray(3000, 'b'), QFileDevice::ReadOwner},
                                        {QStringLiteral("three.txt"), QByteArray("the third entry, long enough to deflate").repeated(50), QFileDevice::ReadOwner}},
                                       zip));
        // Damage the third entry's compressed data (just behind its local header's name).
        const int at = zip.indexOf("three.txt") + 9 + 6;
        QVERIFY(at > 9);
        // Eight bytes are flipped with XOR 0x5A so the third entry cannot be read back intact.
        for (int i = 0; i < 8; ++i)
            zip[at + i] = char(zip[at + i] ^ 0x5A);
        QBuffer buffer(&zip);
        QuaZip archive(&buffer);
        QTemporaryDir target;
        Installer::JlCompress unpacker;
        QSignalSpy progress(&unpacker, &Installer::JlCompress::signalUnCompressProgress);
        // A failed entry makes the whole call return an empty list.
        QVERIFY(unpacker.unpackArchive(archive, target.path()).isEmpty());
        QCOMPARE(progress.size(), 3); // the three good entries were reported, then taken back
        // d/, d/one.txt and two.txt, all written before the failure, are gone again.
        QVERIFY(snapshot(target.path()).isEmpty());
    }

    // The packer names its entries after their place in the folder, whether the folder is given
    // absolute or relative to the current one; a relative one put every name under the folder's.
    void packerNamesEntriesInsideTheFolder_data()
    {
        QTest::addColumn<bool>("relative");
        QTest::newRow("absolute folder") << false;
        QTest::newRow("relative folder") << true;
    }
    void packerNamesEntriesInsideTheFolder()
    {
        QFETCH(bool, relative);
        QTemporaryDir work;
        QVERIFY(writeFile(work.filePath(QStringLiteral("staged/VORTAN HUB")), "hub"));
        QVERIFY(writeFile(work.filePath(QStringLiteral("staged/Products/PRD1/a.ini")), "a"));
        const QString before = QDir::currentPath();
        // The current folder moves into work so that the relative name staged resolves there.
        QVERIFY(QDir::setCurrent(work.path()));
        QList<PayloadPacker::ZipEntry> entries;
        const bool listed = PayloadPacker::entriesOfFolder(
            relative ? QStringLiteral("staged") : work.filePath(QStringLiteral("staged")), entries);
        // Restored before the check below, so a failed listing does not leave later tests in
        // another folder.
        QDir::setCurrent(before);
        QVERIFY(listed);
        QStringList names;
        for (const PayloadPacker::ZipEntry &e : qAsConst(entries))
            names << e.name;
        // Names are relative to staged, which itself gets no entry; folders carry a trailing slash
        // and come before what they hold.
        QCOMPARE(names, QStringList({QStringLiteral("Products/"), QStringLiteral("Products/PRD1/"),
                                     QStringLiteral("Products/PRD1/a.ini"), QStringLiteral("VORTAN HUB")}));
    }

    // A damaged byte in a name: the entry's data still passes its CRC, and without a look at the
    // name's second copy the entry would land under the damaged name and the unpacking succeed.
    void aNameDamagedInOneOfItsHeadersIsRefused_data()
    {
        QTest::addColumn<bool>("inTheDirectory"); // the central directory's copy, else the local one
        QTest::addColumn<bool>("byName");         // the archive opened by file name, else on a device
        QTest::addColumn<QString>("name");
        QTest::newRow("file, directory copy") << true << false << "two.txt";
        QTest::newRow("file, local copy") << false << false << "two.txt";
        QTest::newRow("folder, directory copy") << true << false << "d/";
        QTest::newRow("file, directory copy, opened by name") << true << true << "two.txt";
        // The undamaged row checks that opening by name with 21 leading bytes works at all.
        QTest::newRow("undamaged, opened by name") << true << true << QString();
    }
    void aNameDamagedInOneOfItsHeadersIsRefused()
    {
        QFETCH(bool, inTheDirectory);
        QFETCH(bool, byName);
        QFETCH(QString, name);
        const QList<PayloadPacker::ZipEntry> entries = {
            {QStringLiteral("d/"), {}, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner},
            {QStringLiteral("d/one.txt"), QByteArray("the first entry").repeated(40), QFileDevice::ReadOwner},
            {QStringLiteral("two.txt"), QByteArray("the second entry").repeated(40), QFileDevice::ReadOwner},
            {QStringLiteral("three.txt"), QByteArray("3"), QFileDevice::ReadOwner}};
        QByteArray zip;
        QVERIFY(PayloadPacker::makeZip(entries, zip));
        if (!name.isEmpty()) {
            // Each name stands twice: in the local header, then in the central directory.
            const QByteArray bytes = name.toUtf8();
            // Local headers come before the central directory, so the first occurrence is the
            // local copy and the last the directory's.
            const int at = inTheDirectory ? zip.lastIndexOf(bytes) : zip.indexOf(bytes);
            // The name must occur more than once, or the two copies could not be told apart.
            QVERIFY(at >= 0 && zip.indexOf(bytes) != zip.lastIndexOf(bytes));
            zip[at] = char(zip.at(at) ^ 0x01); // "two.txt" -> "uwo.txt", "d/" -> "e/"
        }
        QTemporaryDir target;
        Installer::JlCompress unpacker;
        QStringList unpacked;
        if (byName) {
            // The archive sits after 21 leading bytes in a file handed over by its path.
            unpacked = unpacker.unpackArchive(fileWith(QByteArray(21, 'P') + zip), target.path());
        } else {
            QBuffer buffer(&zip);
            QuaZip archive(&buffer);
            unpacked = unpacker.unpackArchive(archive, target.path());
        }
        if (name.isEmpty()) {
            QCOMPARE(unpacked.size(), entries.size());
            QCOMPARE(readFile(target.path() + QStringLiteral("/two.txt")), entries.at(2).data);
            return;
        }
        QVERIFY(unpacked.isEmpty());
        // Not even a folder is left in the target.
        QCOMPARE(snapshot(target.path()).keys(), QStringList());
    }

    void entriesOutsideTheTargetAreRefused_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("parent") << QStringLiteral("../x");
        QTest::newRow("absolute") << QStringLiteral("/abs");
        QTest::newRow("climbing back out") << QStringLiteral("a/../../x");
        // Resolves to outer/VORTAN2/x, whose text begins with the target's path; it is still
        // refused, so a check on the path text alone would not pass this row.
        QTest::newRow("sibling with the same prefix") << QStringLiteral("../VORTAN2/x");
        // Resolves to the target folder itself, which is refused as well.
        QTest::newRow("the folder itself") << QStringLiteral("a/../");
    }
    void entriesOutsideTheTargetAreRefused()
    {
        QFETCH(QString, name);
        QTemporaryDir outer;
        const QString target = outer.path() + QStringLiteral("/VORTAN");
        QVERIFY(QDir().mkpath(target));
        // An empty result marks a destination that is refused.
        QVERIFY(Installer::JlCompress::destinationFor(target, name).isEmpty());

        QByteArray zip;
        // A valid entry before the bad one, to show that it is taken back.
        QVERIFY(PayloadPacker::makeZip({{QStringLiteral("first.txt"), QByteArray("1"), QFileDevice::ReadOwner},
                                        {name, QByteArray("evil"), QFileDevice::ReadOwner}},
                                       zip));
        QBuffer buffer(&zip);
        QuaZip archive(&buffer);
        Installer::JlCompress unpacker;
        QVERIFY(unpacker.unpackArchive(archive, target).isEmpty());
        // Only the empty target folder is left: first.txt is removed and nothing was written
        // beside it.
        QCOMPARE(snapshot(outer.path()).keys(), QStringList() << QStringLiteral("VORTAN/"));
        // The absolute row must not have written at the file system's root.
        QVERIFY(!QFileInfo::exists(QStringLiteral("/abs")));
    }

    // The name is joined to the target and normalised: "." is dropped, ".." is resolved within the
    // name and a folder's trailing slash is kept.
    void destinationsInsideTheTarget()
    {
        QCOMPARE(Installer::JlCompress::destinationFor(QStringLiteral("/t/VORTAN"), QStringLiteral("a/b.txt")),
                 QStringLiteral("/t/VORTAN/a/b.txt"));
        QCOMPARE(Installer::JlCompress::destinationFor(QStringLiteral("/t/VORTAN"), QStringLiteral("a/./c/")),
                 QStringLiteral("/t/VORTAN/a/c/"));
        QCOMPARE(Installer::JlCompress::destinationFor(QStringLiteral("/t/VORTAN"), QStringLiteral("a/../b")),
                 QStringLiteral("/t/VORTAN/b"));
    }

    // Deep paths: names around and past 256 bytes (each part short enough for the file system),
    // read through a slice of a larger file as the installer reads its own.
    void deepPathsKeepTheirNames_data()
    {
        QTest::addColumn<QString>("folder");
        QTest::addColumn<QString>("file");
        const QString a(120, QLatin1Char('a'));
        const QString b(120, QLatin1Char('b'));
        QTest::newRow("just under 256 bytes") << a + QLatin1Char('/') << a + QLatin1Char('/') + QString(10, QLatin1Char('c'));
        // a, a slash, b and "/1234567890.abc" give 120 + 1 + 120 + 15 = 256 bytes.
        QTest::newRow("256 bytes") << a + QLatin1Char('/') << a + QLatin1Char('/') + b + QStringLiteral("/1234567890.abc");
        // The folder alone is 120 + 1 + 120 + 1 + 30 + 1 = 273 bytes.
        QTest::newRow("a folder past 256 bytes")
            << a + QLatin1Char('/') + b + QLatin1Char('/') + QString(30, QLatin1Char('d')) + QLatin1Char('/')
            << a + QLatin1Char('/') + b + QLatin1Char('/') + QString(30, QLatin1Char('d')) + QStringLiteral("/f.txt");
        // Three UTF-8 bytes a character: the 256th byte falls inside one.
        const QString wide = QString(40, QChar(0x914D));
        // Each run is 40 × 3 = 120 bytes; the third starts at byte 243, so bytes 255 to 257 form
        // one character.
        QTest::newRow("wide characters across byte 256")
            << wide + QLatin1Char('/') << wide + QLatin1Char('/') + wide + QLatin1Char('/') + wide + QStringLiteral(".ini");
    }
    void deepPathsKeepTheirNames()
    {
        QFETCH(QString, folder);
        QFETCH(QString, file);
        // The folder entry and the file share their first part, so the file's path passes through
        // the folder.
        QVERIFY(file.startsWith(folder.section(QLatin1Char('/'), 0, 0) + QLatin1Char('/')));
        QByteArray zip;
        const QFileDevice::Permissions dirMode =
            QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner;
        QVERIFY(PayloadPacker::makeZip({{QStringLiteral("first.txt"), QByteArray("1"), QFileDevice::ReadOwner},
                                        {folder, QByteArray(), dirMode},
                                        {file, QByteArray("deep").repeated(300), QFileDevice::ReadOwner},
                                        {QStringLiteral("last.txt"), QByteArray("2"), QFileDevice::ReadOwner}},
                                       zip));
        // 64 bytes before the zip and 16 after it, both outside the slice.
        const QString path = fileWith(QByteArray(64, 'P') + zip + QByteArray(16, 'T'));
        Installer::FileSliceDevice slice(path, 64, zip.size());
        QuaZip archive(&slice);
        QTemporaryDir target;
        Installer::JlCompress unpacker;
        const QStringList unpacked = unpacker.unpackArchive(archive, target.path());
        // Returned paths are absolute, in archive order, and a folder keeps its trailing slash.
        const QString root = QDir(target.path()).absolutePath() + QLatin1Char('/');
        QCOMPARE(unpacked, QStringList({root + QStringLiteral("first.txt"), root + folder, root + file,
                                        root + QStringLiteral("last.txt")}));
        QCOMPARE(readFile(root + file), QByteArray("deep").repeated(300));
        // Nothing under another name: only the folders of the deep file and the three files.
        const QStringList names = snapshot(target.path()).keys();
        // Every name left must be one of the three files or a folder on the deep file's path; a
        // name cut short would fail here, printed percent-encoded with its slashes kept.
        for (const QString &name : names)
            QVERIFY2(name == QLatin1String("first.txt") || name == QLatin1String("last.txt") || name == file
                         || (name.endsWith(QLatin1Char('/')) && file.startsWith(name)),
                     qPrintable(name.toUtf8().toPercentEncoding("/")));
    }

    void linkModes_data()
    {
        // The high 16 bits hold a Unix mode, the low ones DOS attribute bits.
        QTest::addColumn<quint32>("attributes");
        QTest::addColumn<bool>("link");
        QTest::newRow("no attributes") << quint32(0) << false;
        QTest::newRow("DOS folder bit only") << quint32(0x10) << false;
        QTest::newRow("regular file 0755") << quint32(0100755u << 16) << false;
        QTest::newRow("folder 0755") << quint32((040755u << 16) | 0x10) << false;
        // The socket type 0140000 shares its top bit with the link type 0120000, so only a
        // comparison of the whole type field gives false here.
        QTest::newRow("socket 0755") << quint32(0140755u << 16) << false;
        QTest::newRow("link 0777") << quint32(0120777u << 16) << true;
        // The link type with no permission bits and the DOS archive bit 0x20 in the low half.
        QTest::newRow("link without mode bits, DOS archive bit") << quint32((0120000u << 16) | 0x20) << true;
    }
    void linkModes()
    {
        QFETCH(quint32, attributes);
        QFETCH(bool, link);
        QCOMPARE(Installer::JlCompress::isLinkEntry(attributes), link);
    }

    // A link entry's data is its target: unpacked as a file it would stand as a few bytes of text
    // where a program or data file belongs. The whole archive is refused and nothing stays.
    void linkEntriesAreRefused_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("linkTarget");
        QTest::addColumn<int>("reported"); // entries unpacked before the link
        QTest::newRow("the program") << "VORTAN HUB" << QByteArray("/bin/sh") << 2;
        QTest::newRow("a data file in a folder") << "d/passwd" << QByteArray("/etc/passwd") << 2;
        QTest::newRow("a folder") << "d/etc/" << QByteArray("/etc") << 2;
        // With the link as the first entry, nothing is reported before it.
        QTest::newRow("first entry") << "a.txt" << QByteArray("b.txt") << 0;
    }
    void linkEntriesAreRefused()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, linkTarget);
        QFETCH(int, reported);
        const QFileDevice::Permissions dirMode = fromMode(0755);
        QList<PayloadPacker::ZipEntry> entries;
        // For a.txt the link is the first entry; other rows put two entries before it.
        if (name != QLatin1String("a.txt"))
            entries << PayloadPacker::ZipEntry{QStringLiteral("d/"), {}, dirMode}
                    << PayloadPacker::ZipEntry{QStringLiteral("d/one.txt"), QByteArray("1"), fromMode(0644)};
        // The link entry's data is its target's text, stored with mode 0777.
        entries << PayloadPacker::ZipEntry{name, linkTarget, fromMode(0777)}
                << PayloadPacker::ZipEntry{QStringLiteral("last.txt"), QByteArray("2"), fromMode(0644)};
        QByteArray zip;
        QVERIFY(PayloadPacker::makeZip(entries, zip));
        // markAsLink turns the named entry into a link entry in the zip's bytes, and the check
        // fails if it could not.
        QVERIFY(markAsLink(zip, name));

        QBuffer buffer(&zip);
        QuaZip archive(&buffer);
        QTemporaryDir target;
        Installer::JlCompress unpacker;
        QSignalSpy progress(&unpacker, &Installer::JlCompress::signalUnCompressProgress);
        QVERIFY(unpacker.unpackArchive(archive, target.path()).isEmpty());
        // Only the entries before the link are reported; the link itself is not.
        QCOMPARE(progress.size(), reported);
        // What came before the link is taken back, and the link itself leaves nothing.
        QVERIFY(snapshot(target.path()).isEmpty());

        // The same entry as a plain file unpacks: only the link mode is refused.
        QByteArray plain;
        // The same entries without markAsLink, unpacked by the same unpacker after its failed run.
        QVERIFY(PayloadPacker::makeZip(entries, plain));
        QBuffer plainBuffer(&plain);
        QuaZip plainArchive(&plainBuffer);
        QTemporaryDir plainTarget;
        QCOMPARE(unpacker.unpackArchive(plainArchive, plainTarget.path()).size(), entries.size());
    }

    void removeUnpackedGoesOnAfterAFailure()
    {
        QTemporaryDir dir;
        const QString a = dir.path() + QStringLiteral("/a/");
        const QString b = dir.path() + QStringLiteral("/a/b/");
        QVERIFY(QDir().mkpath(b));
        QVERIFY(writeFile(dir.path() + QStringLiteral("/a/b/f"), "x"));
        QVERIFY(writeFile(dir.path() + QStringLiteral("/a/g"), "y"));
        // "missing" cannot be removed; the rest still goes, folders after files, deepest first.
        QVERIFY(!Installer::JlCompress::removeUnpacked({a, b, dir.path() + QStringLiteral("/missing"),
                                                        dir.path() + QStringLiteral("/a/b/f"),
                                                        dir.path() + QStringLiteral("/a/g")}));
        // a, b, f and g are all gone even though the missing path stood among them.
        QVERIFY(snapshot(dir.path()).isEmpty());
    }
};

INSTALLER_TEST_MAIN(TestPayload)
#include "tst_payload.moc"
