#include "lighting/AudioAnalysis.h"

#include <QtTest/QtTest>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

Q_DECLARE_METATYPE(QVector<short>)
Q_DECLARE_METATYPE(QVector<double>)

namespace {

QByteArray hex(const char *text)
{
    return QByteArray::fromHex(QByteArray(text).replace(' ', ""));
}

// The transform as written: every (k, j) from its own angle, summed over j in order.
void referenceDft(std::vector<double> &re, std::vector<double> &im, const std::vector<double> &x, int n)
{
    re.assign(static_cast<size_t>(n), 0.0);
    im.assign(static_cast<size_t>(n), 0.0);
    for (int k = 0; k < n; ++k)
        for (int j = 0; j < n; ++j) {
            const double angle = double(j) * (double(k) * 6.2831924) / double(n);
            re[size_t(k)] += std::cos(angle) * x[size_t(j)];
            im[size_t(k)] += std::sin(angle) * x[size_t(j)];
        }
}

bool sameBits(const std::vector<double> &a, const std::vector<double> &b)
{
    return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(double)) == 0;
}

} // namespace

class TestAudioAnalysis : public QObject
{
    Q_OBJECT

private slots:
    void splitStereo16_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("bigEndian");
        QTest::addColumn<QVector<short>>("firstBefore");
        QTest::addColumn<QVector<short>>("first");
        QTest::addColumn<QVector<short>>("second");
        QTest::addColumn<uint>("count");

        QTest::newRow("little-endian") << hex("01 00 02 00 FF FF 00 80") << false << QVector<short>()
                                       << QVector<short>{1, -1} << QVector<short>{2, -32768} << 2u;
        QTest::newRow("big-endian") << hex("01 00 02 00 FF FF 00 80") << true << QVector<short>()
                                    << QVector<short>{256, -1} << QVector<short>{512, 128} << 2u;
        // Appends: the count is the size of everything in `first`.
        QTest::newRow("appends") << hex("05 00 06 00") << false << QVector<short>{7, 8}
                                 << QVector<short>{7, 8, 5} << QVector<short>{6} << 3u;
        // A trailing partial frame is never read past.
        QTest::newRow("partial frame") << hex("01 00 02 00 03 00") << false << QVector<short>()
                                       << QVector<short>{1} << QVector<short>{2} << 1u;
        QTest::newRow("empty") << QByteArray() << false << QVector<short>() << QVector<short>()
                               << QVector<short>() << 0u;
    }

    void splitStereo16()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(bool, bigEndian);
        QFETCH(QVector<short>, firstBefore);
        // Exactly sized heap copy, so that a read past the end is caught by the sanitizer build.
        std::vector<uchar> data(bytes.begin(), bytes.end());
        QVector<short> first = firstBefore, second;
        uint count = 99;
        QVERIFY(::splitStereo16(data.empty() ? nullptr : data.data(), uint(bytes.size()), first, second, count,
                                bigEndian));
        QTEST(first, "first");
        QTEST(second, "second");
        QTEST(count, "count");
    }

    void hasAudioSignal_data()
    {
        QTest::addColumn<QVector<short>>("samples");
        QTest::addColumn<bool>("signal");
        QTest::newRow("empty") << QVector<short>() << false;
        QTest::newRow("zeros") << QVector<short>(480, 0) << false;
        QTest::newRow("one negative sample") << (QVector<short>(479, 0) << -1) << true;
        QTest::newRow("most negative") << QVector<short>{-32768} << true;
        // Opposite values do not cancel: absolute values are summed.
        QTest::newRow("opposites") << QVector<short>{32767, -32767} << true;
    }

    void hasAudioSignal()
    {
        QFETCH(QVector<short>, samples);
        QTEST(::hasAudioSignal(samples), "signal");
    }

    void mixToMono_data()
    {
        QTest::addColumn<QVector<short>>("a");
        QTest::addColumn<QVector<short>>("b");
        QTest::addColumn<QVector<double>>("mono");
        QTest::newRow("full scale") << QVector<short>{32767} << QVector<short>{32767}
                                    << QVector<double>{0.999969482421875};
        // The sum is taken as an integer: no 16-bit wrap-around.
        QTest::newRow("most negative") << QVector<short>{-32768} << QVector<short>{-32768} << QVector<double>{-1.0};
        QTest::newRow("opposite extremes") << QVector<short>{32767} << QVector<short>{-32768}
                                           << QVector<double>{-1.0 / 65536.0};
        QTest::newRow("one side") << QVector<short>{1, 0} << QVector<short>{0, 2}
                                  << QVector<double>{1.0 / 65536.0, 2.0 / 65536.0};
        // Only `a` sets the length; a shorter `b` is never read past its end.
        QTest::newRow("short b") << QVector<short>{100, 100} << QVector<short>{100}
                                 << QVector<double>{100.0 / 32768.0, 50.0 / 32768.0};
        QTest::newRow("empty") << QVector<short>() << QVector<short>{5} << QVector<double>();
    }

    void mixToMono()
    {
        QFETCH(QVector<short>, a);
        QFETCH(QVector<short>, b);
        QFETCH(QVector<double>, mono);
        uint count = 99;
        double *out = ::mixToMono(a, b, count);
        QVERIFY(out);
        QCOMPARE(count, uint(mono.size()));
        for (int i = 0; i < mono.size(); ++i)
            QVERIFY2(out[i] == mono.at(i), qPrintable(QString::number(out[i], 'g', 17)));
        delete[] out;
    }

    // The transform keeps the formula's results bit for bit, at lengths around its four-bin steps,
    // at a packet's length and past the largest table.
    void computeDftIsTheFormula_data()
    {
        QTest::addColumn<int>("n");
        for (int n : {1, 2, 3, 5, 8, 480, 1025})
            QTest::newRow(qPrintable(QString::number(n))) << n;
    }

    void computeDftIsTheFormula()
    {
        QFETCH(int, n);
        std::vector<double> x(static_cast<size_t>(n));
        quint32 seed = 12345;
        for (double &v : x) {
            seed = seed * 1103515245u + 12345u;
            v = double(qint16(seed >> 16)) / 32768.0;
        }
        std::vector<double> re(static_cast<size_t>(n), 7.0), im(static_cast<size_t>(n), 7.0), wantRe, wantIm;
        ::computeDft(re.data(), im.data(), x.data(), n);
        referenceDft(wantRe, wantIm, x, n);
        QVERIFY(sameBits(re, wantRe));
        QVERIFY(sameBits(im, wantIm));
        // A second call at the same length gives the same bits.
        std::vector<double> re2(static_cast<size_t>(n)), im2(static_cast<size_t>(n));
        ::computeDft(re2.data(), im2.data(), x.data(), n);
        QVERIFY(sameBits(re2, wantRe));
    }

    // A transform cut to its lowest bins gives each of them bit for bit as the whole one does,
    // whichever table a call finds (built for fewer bins, for all of them, or evaluated directly
    // past the largest table), and writes nothing past them. 0, a negative count or one above n
    // means every bin.
    void computeDftBinsAreTheFirstBins_data()
    {
        QTest::addColumn<int>("n");
        QTest::addColumn<int>("bins");
        QTest::addColumn<int>("computed");
        QTest::newRow("packet, board's bins") << 480 << 20 << 20;
        QTest::newRow("packet, one bin") << 480 << 1 << 1;
        QTest::newRow("packet, most rows + 2") << 480 << 257 << 257;
        QTest::newRow("packet, all") << 480 << 480 << 480;
        QTest::newRow("packet, 0 = all") << 480 << 0 << 480;
        QTest::newRow("packet, negative = all") << 480 << -4 << 480;
        QTest::newRow("short, limit above n") << 8 << 100 << 8;
        QTest::newRow("short, odd cut") << 7 << 6 << 6;
        QTest::newRow("44.1 kHz packet") << 441 << 23 << 23;
        QTest::newRow("past the largest table, few bins") << 1500 << 30 << 30;
        QTest::newRow("past the largest table, many bins") << 1500 << 900 << 900;
    }

    void computeDftBinsAreTheFirstBins()
    {
        QFETCH(int, n);
        QFETCH(int, bins);
        QFETCH(int, computed);
        std::vector<double> x(static_cast<size_t>(n));
        quint32 seed = 777u + quint32(n);
        for (double &v : x) {
            seed = seed * 1103515245u + 12345u;
            v = double(qint16(seed >> 16)) / 32768.0;
        }
        std::vector<double> wantRe, wantIm;
        referenceDft(wantRe, wantIm, x, n);
        wantRe.resize(size_t(computed));
        wantIm.resize(size_t(computed));
        const auto cut = [&](const char *when) {
            // One value past the bins is a sentinel that must stay.
            std::vector<double> re(size_t(computed) + 1, 7.0), im(size_t(computed) + 1, 7.0);
            QCOMPARE(::computeDftBins(re.data(), im.data(), x.data(), n, bins), computed);
            QCOMPARE(re.back(), 7.0);
            QCOMPARE(im.back(), 7.0);
            re.pop_back();
            im.pop_back();
            QVERIFY2(sameBits(re, wantRe), when);
            QVERIFY2(sameBits(im, wantIm), when);
        };
        // First with a table of the few bins (or none), then with one of every bin in place.
        cut("first call");
        std::vector<double> fullRe(static_cast<size_t>(n)), fullIm(static_cast<size_t>(n));
        ::computeDft(fullRe.data(), fullIm.data(), x.data(), n);
        QVERIFY(std::equal(wantRe.begin(), wantRe.end(), fullRe.begin()));
        cut("after the whole transform");
        // A table of fewer bins is built again for more.
        if (computed > 1) {
            std::vector<double> re(1), im(1);
            QCOMPARE(::computeDftBins(re.data(), im.data(), x.data(), n - 1, 1), 1);
            QCOMPARE(::computeDftBins(re.data(), im.data(), x.data(), n, 1), 1);
            cut("after a table of one bin");
        }
    }

    void computeDftOfAConstant()
    {
        const int n = 480;
        std::vector<double> x(static_cast<size_t>(n), 0.25), re(static_cast<size_t>(n)), im(static_cast<size_t>(n));
        ::computeDft(re.data(), im.data(), x.data(), n);
        QCOMPARE(re[0], n * 0.25);
        QCOMPARE(im[0], 0.0);
        // The constant a little above 2 pi leaves small values in the other bins.
        bool someNonZero = false;
        for (int k = 1; k < n; ++k) {
            QVERIFY(std::fabs(re[size_t(k)]) < 0.01 * re[0] && std::fabs(im[size_t(k)]) < 0.01 * re[0]);
            someNonZero = someNonZero || re[size_t(k)] != 0.0 || im[size_t(k)] != 0.0;
        }
        QVERIFY(someNonZero);
    }

    // A sine of k cycles per packet peaks at bin k (and at its mirror n - k).
    void sinePeaksAtItsBin()
    {
        const int n = 480;
        for (int bin : {1, 10, 37, 200}) {
            std::vector<double> x(static_cast<size_t>(n)), re(static_cast<size_t>(n)), im(static_cast<size_t>(n)), mag(static_cast<size_t>(n));
            for (int j = 0; j < n; ++j)
                x[size_t(j)] = 0.5 * std::sin(2 * M_PI * bin * j / n);
            ::computeDft(re.data(), im.data(), x.data(), n);
            ::spectrumMagnitude(mag.data(), re.data(), im.data(), n);
            int peak = 1;
            for (int k = 1; k <= n / 2; ++k)
                if (mag[size_t(k)] > mag[size_t(peak)])
                    peak = k;
            QCOMPARE(peak, bin);
            QVERIFY(std::fabs(mag[size_t(bin)] - n * 0.25) < 1.0);
        }
    }

    void nothingForEmptyLengths()
    {
        double re[2] = {7, 7}, im[2] = {7, 7}, x[2] = {1, 1}, mag[2] = {7, 7};
        for (int n : {0, -3}) {
            ::computeDft(re, im, x, n);
            QCOMPARE(::computeDftBins(re, im, x, n, 1), 0);
            ::spectrumMagnitude(mag, re, im, n);
        }
        QCOMPARE(re[0], 7.0);
        QCOMPARE(im[1], 7.0);
        QCOMPARE(mag[0], 7.0);
    }

    void spectrumMagnitude()
    {
        const double re[] = {3, 0, -5, -1e-3};
        const double im[] = {4, 0, 12, 0};
        double mag[4] = {};
        ::spectrumMagnitude(mag, re, im, 4);
        QCOMPARE(mag[0], 5.0);
        QCOMPARE(mag[1], 0.0);
        QCOMPARE(mag[2], 13.0);
        QCOMPARE(mag[3], 1e-3);
    }

    void audioLevelDb_data()
    {
        QTest::addColumn<QVector<double>>("values");
        QTest::addColumn<double>("level");
        const double inf = std::numeric_limits<double>::infinity();
        QTest::newRow("8 ones") << QVector<double>(8, 1.0) << 10 * std::log10(8.0) - 10;
        QTest::newRow("8 minus ones") << QVector<double>(8, -1.0) << 10 * std::log10(8.0) - 10;
        QTest::newRow("16 ones, two eighths") << QVector<double>(16, 1.0) << 10 * std::log10(8.0) - 10;
        // n / 8 is rounded down: 9 values divide by 1.
        QTest::newRow("9 ones") << QVector<double>(9, 1.0) << 10 * std::log10(9.0) - 10;
        QTest::newRow("8 zeros") << QVector<double>(8, 0.0) << -10.0;
        QTest::newRow("0 dB") << QVector<double>(8, 0.125) << -10.0;
        // |L|: 10 dB below and above the mean give the same level.
        QTest::newRow("-10 dB") << QVector<double>(8, 0.0125) << 0.0;
        QTest::newRow("+20 dB") << QVector<double>(8, 12.5) << 10.0;
        // Fewer than 8 values divide by 0.
        QTest::newRow("3 ones") << QVector<double>(3, 1.0) << inf;
        QTest::newRow("3 zeros") << QVector<double>(3, 0.0) << -10.0;
        QTest::newRow("empty") << QVector<double>() << -10.0;
    }

    void audioLevelDb()
    {
        QFETCH(QVector<double>, values);
        QFETCH(double, level);
        const double got = ::audioLevelDb(values);
        if (std::isinf(level))
            QVERIFY(std::isinf(got) && got > 0);
        else
            QVERIFY2(std::fabs(got - level) < 1e-12, qPrintable(QString::number(got, 'g', 17)));
        QVERIFY(got >= -10.0);
    }

    void applyAudioGain_data()
    {
        QTest::addColumn<double>("gain");
        QTest::addColumn<QVector<double>>("out");
        QTest::newRow("0 leaves the values") << 0.0 << QVector<double>{1, -2, 0.5};
        QTest::newRow("1 doubles") << 1.0 << QVector<double>{2, -4, 1};
        QTest::newRow("2.5") << 2.5 << QVector<double>{3.5, -7, 1.75};
        QTest::newRow("-1 zeroes") << -1.0 << QVector<double>{0, -0.0, 0};
    }

    void applyAudioGain()
    {
        QFETCH(double, gain);
        const QVector<double> in{1, -2, 0.5};
        QTEST(::applyAudioGain(in, gain), "out");
        QVERIFY(::applyAudioGain(QVector<double>(), gain).isEmpty());
    }
};

QTEST_APPLESS_MAIN(TestAudioAnalysis)
#include "tst_audioanalysis.moc"
