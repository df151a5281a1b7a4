#include "device/files/ProductCatalogue.h"

#include "TestSupport.h"
#include "base/CommonHelpers.h"

#include <QFile>
#include <QRegularExpression>
#include <QSet>
#include <QtTest/QtTest>

// The udev rule must open exactly the catalogue's devices to the user: a product missing from it
// can't be opened on Linux, and an extra line grants access to a device the hub doesn't drive.
class TestUdevRule : public QObject
{
    Q_OBJECT

private slots:
    void namesExactlyTheCatalogueIds()
    {
        TestSupport::TestInstall install({QStringLiteral("YProduct.xml")});
        QVERIFY(install.isValid());
        setAppDirPathForTests(install.path());

        QSet<QString> catalogue;
        for (const ProductRecord &p : loadProductCatalogue()) {
            for (const auto &ids : {p.ProductBlue, p.Productusb}) {
                if (ids)
                    catalogue << QStringLiteral("%1:%2").arg(ids->vendorId, 4, 16, QLatin1Char('0'))
                                     .arg(ids->productId, 4, 16, QLatin1Char('0'));
            }
        }
        QVERIFY(!catalogue.isEmpty());

        QFile file(TestSupport::sourceDataDir() + QStringLiteral("/70-vortan-hub.rules"));
        QVERIFY(file.open(QIODevice::ReadOnly | QIODevice::Text));
        // sysfs writes the ids as four lower-case hexadecimal digits; the match is by string.
        static const QRegularExpression line(QStringLiteral(
            "^SUBSYSTEM==\"hidraw\", KERNEL==\"hidraw\\*\", ATTRS\\{idVendor\\}==\"([0-9a-f]{4})\", "
            "ATTRS\\{idProduct\\}==\"([0-9a-f]{4})\", TAG\\+=\"uaccess\"$"));
        QSet<QString> rule;
        while (!file.atEnd()) {
            const QString text = QString::fromUtf8(file.readLine()).trimmed();
            if (text.isEmpty() || text.startsWith(QLatin1Char('#')))
                continue;
            const QRegularExpressionMatch m = line.match(text);
            QVERIFY2(m.hasMatch(), qPrintable(QStringLiteral("unexpected rule line: ") + text));
            const QString ids = m.captured(1) + QLatin1Char(':') + m.captured(2);
            QVERIFY2(!rule.contains(ids), qPrintable(QStringLiteral("repeated ids ") + ids));
            rule << ids;
        }
        QCOMPARE(rule, catalogue);
    }
};

VORTAN_TEST_MAIN(TestUdevRule)
#include "tst_udevrule.moc"
