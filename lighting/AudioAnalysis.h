#pragma once

#include <QVector>
#include <QtGlobal>

// Stateless arithmetic of music lighting: the capture loop turns one packet into a magnitude
// spectrum with the first five (the transform cut to the bins its receiver reads), the visualiser
// measures and scales slices of that spectrum with the last two. Any thread may call them.

// Splits interleaved 4-byte frames into their first and second 16-bit value, appended to `first`
// and `second`; `count` becomes the size of `first`. Values are little-endian unless `bigEndian`.
// Only whole frames are read: a trailing partial frame is ignored. Returns true.
bool splitStereo16(const uchar *data, uint byteCount, QVector<short> &first, QVector<short> &second, uint &count,
                   bool bigEndian = false);

// True as soon as one sample is not zero; false for an empty vector.
bool hasAudioSignal(const QVector<short> &samples);

// (a[i] + b[i]) / 2 scaled so that full scale is +-1.0, for every value of `a`; `count` becomes the
// size of `a`. A missing value of a shorter `b` counts as 0. The caller frees the array (delete[]).
double *mixToMono(const QVector<short> &a, const QVector<short> &b, uint &count);
// The same values written to `out` (room for a.size() values), for a caller that keeps its buffer.
void mixToMonoInto(const QVector<short> &a, const QVector<short> &b, double *out);

// Direct discrete transform of n samples, O(n^2): for every bin k, re[k] and im[k] are the sums over
// j of cos and sin of j * (k * 6.2831924) / n times x[j]. The constant is a little above 2 pi and the
// sine sum is added, not subtracted; the music effects' bands rest on exactly these values, so the
// results are bit for bit those of evaluating that formula, sample by sample in order. Nothing
// happens for n <= 0.
void computeDft(double *re, double *im, const double *x, int n);

// The first `bins` bins of computeDft's transform of n samples, each bit for bit the value
// computeDft gives it (a receiver that reads only the lowest bins is spared the rest): re and im
// receive that many values. `bins` 0 or less, or above n, means all n. Returns the bins computed
// (0 for n <= 0).
int computeDftBins(double *re, double *im, const double *x, int n, int bins);

// magnitude[i] = (re[i]^2 + im[i]^2)^0.5 for i < n.
void spectrumMagnitude(double *magnitude, const double *re, const double *im, int n);

// Level of a band vector: |10 log10(sum |v| / (n / 8))| - 10, with 0 dB taken for a zero sum. Never
// below -10; fewer than 8 values with a non-zero sum give +infinity.
double audioLevelDb(const QVector<double> &values);

// Every value times (gain + 1).
QVector<double> applyAudioGain(const QVector<double> &values, double gain);
