#include "AudioAnalysis.h"

#include <QMutex>
#include <QMutexLocker>

#include <cmath>
#include <limits>
#include <memory>
#include <vector>

namespace {

const double kDftConstant = 6.2831924;

// The angle of bin k and sample j, written once so that the table and the direct evaluation can
// never differ.
inline double dftAngle(int k, int j, int n)
{
    return double(j) * (double(k) * kDftConstant) / double(n);
}

// cos and sin of the lowest `rows` bins (k) for every sample (j) of one length, each computed from its
// own angle exactly as the direct form does: the transform then costs multiplications and additions
// only, with the same results. Row k holds n pairs (cos, sin). A receiver that reads a few bins
// needs only their rows, small enough to stay in the caches between packets. Beyond this many
// (k, j) the table would outgrow what is worth keeping (16 bytes each), and the transform evaluates
// the functions directly.
const size_t kMaxTableCells = size_t(1024) * 1024;

struct DftTable
{
    int n = 0;
    int rows = 0;
    std::vector<double> cosSin;
};

std::shared_ptr<const DftTable> dftTable(int n, int rows)
{
    // Packets keep their length and their receiver its bins from one to the next, so the last
    // table is the only one kept; one with more rows serves fewer.
    static QMutex lock;
    static std::shared_ptr<const DftTable> last;
    QMutexLocker guard(&lock);
    if (last && last->n == n && last->rows >= rows)
        return last;
    auto table = std::make_shared<DftTable>();
    table->n = n;
    table->rows = rows;
    table->cosSin.resize(size_t(rows) * size_t(n) * 2);
    double *out = table->cosSin.data();
    for (int k = 0; k < rows; ++k) {
        for (int j = 0; j < n; ++j) {
            const double angle = dftAngle(k, j, n);
            *out++ = std::cos(angle);
            *out++ = std::sin(angle);
        }
    }
    last = table;
    return last;
}

void dftDirect(double *re, double *im, const double *x, int n, int bins)
{
    for (int k = 0; k < bins; ++k) {
        for (int j = 0; j < n; ++j) {
            const double angle = dftAngle(k, j, n);
            re[k] += std::cos(angle) * x[j];
            im[k] += std::sin(angle) * x[j];
        }
    }
}

// Four bins at a time, each summed over j in order as the direct form sums it: the four sums are
// independent, which keeps the processor busy without reordering any one of them. Bins [0, bins).
void dftFromTable(double *re, double *im, const double *x, int n, int bins, const DftTable &table)
{
    const double *cs = table.cosSin.data();
    const size_t row = size_t(n) * 2;
    int k = 0;
    for (; k + 4 <= bins; k += 4) {
        const double *t0 = cs + size_t(k) * row;
        const double *t1 = t0 + row;
        const double *t2 = t1 + row;
        const double *t3 = t2 + row;
        double r0 = re[k], r1 = re[k + 1], r2 = re[k + 2], r3 = re[k + 3];
        double i0 = im[k], i1 = im[k + 1], i2 = im[k + 2], i3 = im[k + 3];
        for (int j = 0; j < n; ++j) {
            const double v = x[j];
            const size_t c = size_t(j) * 2;
            // Between two spectra the table leaves the cache; asking for each row's next lines
            // early hides part of the wait for memory.
            if ((j & 3) == 0) {
                __builtin_prefetch(t0 + c + 64);
                __builtin_prefetch(t1 + c + 64);
                __builtin_prefetch(t2 + c + 64);
                __builtin_prefetch(t3 + c + 64);
            }
            r0 += t0[c] * v;
            i0 += t0[c + 1] * v;
            r1 += t1[c] * v;
            i1 += t1[c + 1] * v;
            r2 += t2[c] * v;
            i2 += t2[c + 1] * v;
            r3 += t3[c] * v;
            i3 += t3[c + 1] * v;
        }
        re[k] = r0, re[k + 1] = r1, re[k + 2] = r2, re[k + 3] = r3;
        im[k] = i0, im[k + 1] = i1, im[k + 2] = i2, im[k + 3] = i3;
    }
    for (; k < bins; ++k) {
        const double *t = cs + size_t(k) * row;
        double r = re[k], i = im[k];
        for (int j = 0; j < n; ++j) {
            r += t[size_t(j) * 2] * x[j];
            i += t[size_t(j) * 2 + 1] * x[j];
        }
        re[k] = r;
        im[k] = i;
    }
}

inline short sample16(const uchar *p, bool bigEndian)
{
    const quint16 v = bigEndian ? quint16((p[0] << 8) | p[1]) : quint16(p[0] | (p[1] << 8));
    return short(v);
}

} // namespace

bool splitStereo16(const uchar *data, uint byteCount, QVector<short> &first, QVector<short> &second, uint &count,
                   bool bigEndian)
{
    if (data) {
        const int frames = int(byteCount / 4);
        const int firstBase = first.size();
        const int secondBase = second.size();
        first.resize(firstBase + frames);
        second.resize(secondBase + frames);
        short *a = first.data() + firstBase;
        short *b = second.data() + secondBase;
        for (int f = 0; f < frames; ++f) {
            const uchar *frame = data + size_t(f) * 4;
            a[f] = sample16(frame, bigEndian);
            b[f] = sample16(frame + 2, bigEndian);
        }
    }
    count = uint(first.size());
    return true;
}

bool hasAudioSignal(const QVector<short> &samples)
{
    qint64 sum = 0;
    for (short s : samples)
        sum += s < 0 ? -qint64(s) : qint64(s);
    return sum != 0;
}

double *mixToMono(const QVector<short> &a, const QVector<short> &b, uint &count)
{
    count = uint(a.size());
    double *mono = new double[count]();
    mixToMonoInto(a, b, mono);
    return mono;
}

void mixToMonoInto(const QVector<short> &a, const QVector<short> &b, double *out)
{
    for (int i = 0; i < a.size(); ++i) {
        const int sum = int(a.at(i)) + (i < b.size() ? int(b.at(i)) : 0);
        out[i] = double(sum) * 0.5 * (1.0 / 32768.0);
    }
}

void computeDft(double *re, double *im, const double *x, int n)
{
    computeDftBins(re, im, x, n, n);
}

int computeDftBins(double *re, double *im, const double *x, int n, int bins)
{
    if (n <= 0)
        return 0;
    if (bins <= 0 || bins > n)
        bins = n;
    for (int i = 0; i < bins; ++i) {
        re[i] = 0;
        im[i] = 0;
    }
    if (size_t(bins) * size_t(n) <= kMaxTableCells)
        dftFromTable(re, im, x, n, bins, *dftTable(n, bins));
    else
        dftDirect(re, im, x, n, bins);
    return bins;
}

void spectrumMagnitude(double *magnitude, const double *re, const double *im, int n)
{
    for (int i = 0; i < n; ++i)
        magnitude[i] = std::pow(re[i] * re[i] + im[i] * im[i], 0.5);
}

double audioLevelDb(const QVector<double> &values)
{
    double sum = 0;
    for (double v : values)
        sum += std::fabs(v);
    const int divisor = values.size() / 8;
    double level = 0;
    if (divisor == 0) {
        // A slice of fewer than 8 values: the sum divided by nothing.
        if (sum > 0)
            return std::numeric_limits<double>::infinity();
    } else {
        const double mean = sum / double(divisor);
        if (mean > 0)
            level = 10.0 * std::log10(mean);
    }
    return std::fabs(level) - 10.0;
}

QVector<double> applyAudioGain(const QVector<double> &values, double gain)
{
    QVector<double> out;
    out.reserve(values.size());
    for (double v : values)
        out.append(v * (gain + 1));
    return out;
}
