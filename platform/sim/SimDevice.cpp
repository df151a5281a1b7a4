/*
 * Simulates a vendor HID device for the hub's tests. The host calls hostSendFeature,
 * hostGetFeature, hostWrite and hostRead as it would on hidraw. The device checks the reports it
 * is sent or asked for, and when the host breaks a rule it counts the error in SimErrors and adds
 * a line to the error log instead of failing loudly. Replies and unsolicited events wait in one
 * input queue guarded by m_mutex, each with the time from which hostRead may hand it on, and
 * m_inputReady wakes a waiting reader. Fault settings are counters that takeFault consumes, and
 * the unplug callback and the wait for a nap's wake event run only after the lock is released.
 */
#include "SimDevice.h"

#include "SimBytes.h"
#include "SimKeyboardCable.h"
#include "SimKeyboardReceiver.h"
#include "SimMouse.h"
#include "platform/Clock.h"

#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QFile>
#include <QThread>

#include <algorithm>
#include <cstring>
#include <limits>

using namespace SimBytes;

namespace {

// The simulator's own time base, shared by every device so that trace lines order across them.
qint64 simNowUs()
{
    // Started once, on the first call from any device; static initialisation is thread-safe, so
    // devices calling at the same moment still share one start.
    static QElapsedTimer timer;
    static const bool started = (timer.start(), true);
    Q_UNUSED(started);
    // Microseconds since that first call; nowUs() and every record's timeMs derive from it.
    return timer.nsecsElapsed() / 1000;
}

const char *directionText(SimReport::Direction d)
{
    return d == SimReport::ToDevice ? "host>dev" : "dev>host";
}

const char *kindText(SimReport::Kind k)
{
    switch (k) {
    case SimReport::SetFeature: return "set-feature";
    case SimReport::GetFeature: return "get-feature";
    case SimReport::Output: return "output";
    case SimReport::Input: return "input";
    }
    // Reached only for a value outside the enum.
    return "?";
}

// VORTAN_SIM_TRACE names a file to which every report is appended, one a line, so that a run of
// the hub on the simulated devices can be looked at afterwards.
void trace(qint64 ms, quint32 id, const SimReport &r)
{
    // Read once per process, so setting the variable after the first report has no effect.
    static const QString path = qEnvironmentVariable("VORTAN_SIM_TRACE");
    if (path.isEmpty())
        return;
    static QMutex mutex;
    // Opened on the first report and kept open; a failed open is tried again on the next report,
    // and the mutex keeps lines from devices on different threads whole.
    static QFile file(path);
    QMutexLocker lock(&mutex);
    if (!file.isOpen() && !file.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Text))
        return;
    // Each line holds the time in ms, the device id, the direction, the kind and the bytes as
    // space-separated hex pairs.
    const QByteArray line = QByteArray::number(ms) + ' ' + QByteArray::number(id) + ' '
        + directionText(r.direction) + ' ' + kindText(r.kind) + ' ' + r.bytes.toHex(' ') + '\n';
    file.write(line);
    file.flush();
}

} // namespace

std::shared_ptr<SimDevice> SimDevice::create(const SimDeviceSetup &setup, quint32 id, const QString &path)
{
    // Both mouse kinds share one class; a kind outside the enum gives nullptr.
    switch (setup.kind) {
    case SimDeviceSetup::KbdCable:
        return std::shared_ptr<SimDevice>(new SimKeyboardCable(setup, id, path));
    case SimDeviceSetup::KbdReceiver:
        return std::shared_ptr<SimDevice>(new SimKeyboardReceiver(setup, id, path));
    case SimDeviceSetup::MouseCable:
    case SimDeviceSetup::MouseReceiver:
        return std::shared_ptr<SimDevice>(new SimMouse(setup, id, path));
    }
    return nullptr;
}

SimDevice::~SimDevice() = default;

qint64 SimDevice::nowUs()
{
    return simNowUs();
}

SimDevice::SimDevice(const SimDeviceSetup &setup, quint32 id, const QString &path)
    : m_setup(setup), m_id(id), m_path(path)
{
    // Only a receiver can start with its device away; a cable device is always online at creation.
    m_online = isReceiver() ? setup.online : true;
    // Cut or padded to 6 bytes, so a short setup code comes out zero-filled.
    m_modelCode = sized(setup.modelCode, 6);

    // Defaults when the setup gives no image: a plausible configuration block (1000 Hz, Top Speed
    // off, never sleep), an extra tail and colour maps with recognisable patterns, so that a test
    // can tell the device's bytes from zeros and see that the host keeps them.
    if (setup.config.isEmpty()) {
        // Index i of this array is image byte i + 8, as the comments below number them.
        m_config = QByteArray(128, '\0');
        m_config[1] = char(3);    // image byte 9: report rate
        m_config[3] = char(2);    // image byte 11: Top Speed off
        m_config[24] = char(255); // image byte 32: sleep never
    } else {
        m_config = sized(setup.config, 128);
    }
    if (setup.configExtra.isEmpty()) {
        m_configExtra = QByteArray(14, '\0');
        // Bytes 0xE0 to 0xED, all non-zero and each different from its neighbours.
        for (int i = 0; i < 14; ++i)
            m_configExtra[i] = char(0xE0 + i);
    } else {
        m_configExtra = sized(setup.configExtra, 14);
    }
    if (setup.diy.isEmpty()) {
        m_diy = QByteArray(384, '\0');
        // (i * 37 + 11) mod 256 gives 11, 48, 85 for i = 0, 1, 2.
        for (int i = 0; i < 384; ++i)
            m_diy[i] = char((i * 37 + 11) & 0xFF);
    } else {
        m_diy = sized(setup.diy, 384);
    }
    if (setup.base.isEmpty()) {
        m_base = QByteArray(512, '\0');
        // Only bytes 0 to 503 get the pattern (5, 18, 31, ...). Bytes 504, 505 and 508 to 511 stay
        // zero, and bytes 506 and 507 hold 0x5A and 0xA5.
        for (int i = 0; i < 504; ++i)
            m_base[i] = char((i * 13 + 5) & 0xFF);
        m_base[506] = char(0x5A);
        m_base[507] = char(0xA5);
    } else {
        m_base = sized(setup.base, 512);
    }
    // Always 16 layers of 512 bytes; setup layers beyond the 16th are ignored, and layers the
    // setup does not give stay zero.
    m_keyMap = QVector<QByteArray>(16, QByteArray(512, '\0'));
    for (int layer = 0; layer < qMin(setup.keyMaps.size(), m_keyMap.size()); ++layer)
        m_keyMap[layer] = sized(setup.keyMaps.at(layer), 512);
    // One write counter per layer, read through keyMapWrites().
    m_keyMapWrites = QVector<int>(16, 0);
    m_buttonMap = QByteArray(512, '\0');

    if (setup.mouseConfig.isEmpty()) {
        // Laid out like the test description of a mouse: sensor 8, rate 9, lift 10, current
        // level and count at 11 (level 2 of 5), X levels from 12, Y levels from 22, colours from 32.
        m_mouseConfig = QByteArray(520, '\0');
        m_mouseConfig[8] = char(0x01);
        m_mouseConfig[9] = char(0x02);
        m_mouseConfig[10] = char(0x01);
        // 0x25 holds level 2 in the high nibble and count 5 in the low one.
        m_mouseConfig[11] = char(0x25);
        const int raw[5] = { 16, 32, 64, 96, 128 };
        // Levels fill every second byte: X at 12, 14, ..., 20 and Y at 22, ..., 30, so the odd
        // bytes stay zero.
        for (int i = 0; i < 5; ++i) {
            m_mouseConfig[12 + 2 * i] = char(raw[i]);
            m_mouseConfig[22 + 2 * i] = char(raw[i]);
        }
        // Five three-byte colours filling bytes 32 to 46.
        const uchar colours[15] = { 255, 0, 0, 0, 255, 0, 0, 0, 255, 255, 255, 0, 0, 255, 255 };
        for (int i = 0; i < 15; ++i)
            m_mouseConfig[32 + i] = char(colours[i]);
    } else {
        m_mouseConfig = sized(setup.mouseConfig, 520);
    }
}

bool SimDevice::isReceiver() const
{
    return m_setup.kind == SimDeviceSetup::KbdReceiver || m_setup.kind == SimDeviceSetup::MouseReceiver;
}

bool SimDevice::isMouse() const
{
    return m_setup.kind == SimDeviceSetup::MouseCable || m_setup.kind == SimDeviceSetup::MouseReceiver;
}

bool SimDevice::isPlugged() const
{
    QMutexLocker lock(&m_mutex);
    return m_plugged;
}

void SimDevice::setUnplugRequest(std::function<void(quint32)> request)
{
    QMutexLocker lock(&m_mutex);
    // Replaced under the lock; the senders copy it under the same lock before calling it outside.
    m_unplugRequest = std::move(request);
}

void SimDevice::markUnplugged()
{
    QMutexLocker lock(&m_mutex);
    // Wakes any hostRead waiting for input, which then sees m_plugged is false and returns -1.
    // Later host calls also return -1.
    m_plugged = false;
    m_inputReady.wakeAll();
}

// ---- recording and faults ---------------------------------------------------------------------

void SimDevice::record(SimReport::Direction dir, SimReport::Kind kind, const uchar *data, int length)
{
    // The caller holds m_mutex, which guards m_traffic; a negative length is recorded as an empty
    // report.
    SimReport r;
    r.direction = dir;
    r.kind = kind;
    r.bytes = QByteArray(reinterpret_cast<const char *>(data), std::max(0, length));
    r.timeMs = simNowUs() / 1000;
    trace(r.timeMs, m_id, r);
    m_traffic.append(r);
}

void SimDevice::error(int SimErrors::*counter, const QString &what)
{
    // counter names a field of SimErrors, such as &SimErrors::wrongLength, so one method serves
    // every error kind; the log keeps the texts in the order they occurred.
    ++(m_errors.*counter);
    m_errorLog.append(what);
}

bool SimDevice::takeFault(int &counter)
{
    // Fault counters: 0 means no fault, n > 0 fails the next n calls (2 fails two and then none),
    // and a negative value fails every call without counting down.
    if (counter == 0)
        return false;
    if (counter > 0)
        --counter;
    return true;
}

void SimDevice::holdReplyLocked(int pauseMs)
{
    // Marks when the request needing the pause came and keeps the pause both in ms and as it was
    // scaled at that moment; hostGetFeature measures the fetch against both.
    m_requestAtUs = nowUs();
    m_replyPauseMs = pauseMs;
    m_replyPauseUs = Clock::scaledUs(pauseMs);
}

qint64 SimDevice::replyAtUs() const
{
    return nowUs() + Clock::scaledUs(m_replyDelayMs);
}

void SimDevice::enqueueLocked(const QByteArray &report, bool reply, bool answer)
{
    // Unsolicited reports get time 0 and can be read at once; replies wait until replyAtUs().
    const qint64 at = reply ? replyAtUs() : 0;
    // With foreign input set, each queued report is preceded by the next foreign report in
    // rotation, with the same time and never flagged as an answer, so the reader meets one before
    // every report.
    if (!m_setup.foreignInput.isEmpty())
        m_input.enqueue(Pending { m_setup.foreignInput.at(m_foreignNext++ % m_setup.foreignInput.size()), at, false });
    m_input.enqueue(Pending { report, at, answer });
    m_inputReady.wakeAll();
}

bool SimDevice::answerPendingLocked() const
{
    // Scans the whole queue, including reports whose time has not yet come.
    return std::any_of(m_input.cbegin(), m_input.cend(), [](const Pending &p) { return p.answer; });
}

void SimDevice::interleaveLocked(int at)
{
    // One-shot: fires only at the chunk index set by interleaveEvent() and then disarms with -1.
    if (at != m_interleaveAt)
        return;
    // An empty event stands for a battery event carrying the last level; it is timed like a reply.
    enqueueLocked(m_interleaveEvent.isEmpty() ? eventReport(5, m_battery) : m_interleaveEvent, true);
    m_interleaveAt = -1;
}

bool SimDevice::noteHostReportLocked()
{
    // Counts down once per host report. At zero an online device goes offline and queues a
    // link-down event. When napAtReport set the count, m_napWake has endNapLocked bring the device
    // back after this same report. A device already offline queues nothing.
    if (m_sleepAfter > 0 && --m_sleepAfter == 0 && m_online) {
        m_online = false;
        enqueueLocked(eventReport(2, 0), false);
        m_napWake = m_napping;
    }
    // True only on the report that takes the unplug count from 1 to 0; the caller runs the
    // callback after the lock is released.
    return m_unplugAfter > 0 && --m_unplugAfter == 0;
}

QByteArray SimDevice::modelCodeLocked() const
{
    QByteArray code = m_modelCode;
    // Every byte is inverted, so 0x12 becomes 0xED and each byte differs from the setup's code.
    if (m_wrongModelCode) {
        for (char &c : code)
            c = char(~uchar(c));
    }
    return code;
}

QByteArray SimDevice::wirelessPacket(uchar cmd, uchar b2, uchar b3, uchar b4, const QByteArray &data) const
{
    // The packet is 20 bytes: the report id, the command, three argument bytes, up to 14 data
    // bytes at 5..18 (shorter data leaves zeros, longer data is cut), and at 19 the 8-bit sum of
    // bytes 0 to 18.
    QByteArray p(20, '\0');
    p[0] = char(m_setup.reportId);
    p[1] = char(cmd);
    p[2] = char(b2);
    p[3] = char(b3);
    p[4] = char(b4);
    // Replaces exactly as many bytes as it inserts, so the packet stays 20 bytes long.
    p.replace(5, std::min(14, int(data.size())), data.left(14));
    p[19] = char(sum(p, 0, 18));
    return p;
}

QByteArray SimDevice::eventReport(uchar type, uchar value) const
{
    QByteArray p(20, '\0');
    p[0] = char(m_setup.reportId);
    // Events use command 0x0A. The senders below use type 2 for the link (1 up, 0 down), 3 for
    // DPI, 5 for battery and 6 for a code check.
    p[1] = char(0x0A);
    // The mouse puts the type and value in bytes 2 and 3, the keyboard in bytes 5 and 6.
    if (isMouse()) {
        p[2] = char(type);
        p[3] = char(value);
    } else {
        p[5] = char(type);
        p[6] = char(value);
    }
    // The listener checks no sum on events; the receiver puts one in byte 19 as on every packet.
    p[19] = char(sum(p, 0, 18));
    return p;
}

// ---- host I/O ---------------------------------------------------------------------------------

int SimDevice::hostSendFeature(const uchar *data, int length)
{
    // The unplug callback is copied under the lock and run after it, so it can call back into this
    // device without blocking on m_mutex.
    std::function<void(quint32)> pullOut;
    int result = -1;
    bool napped = false;
    {
        QMutexLocker lock(&m_mutex);
        if (!m_plugged || !data)
            return -1;
        // Recorded and counted towards sleep and unplug before any check, so a failing or rejected
        // report still counts.
        record(SimReport::ToDevice, SimReport::SetFeature, data, length);
        if (noteHostReportLocked())
            pullOut = m_unplugRequest;
        // An injected fault returns -1 with no error logged. A rule the host breaks also leaves
        // -1, but it is logged.
        if (takeFault(m_failSet)) {
            result = -1;
        } else if (m_setup.featureLength <= 0) {
            error(&SimErrors::unexpectedReport, QStringLiteral("feature report to an interface without one"));
        } else if (length != m_setup.featureLength) {
            error(&SimErrors::wrongLength, QStringLiteral("feature report of %1 bytes").arg(length));
        } else {
            // A mouse takes features under its single report id; a keyboard has a separate feature
            // id.
            const uchar rid = isMouse() ? m_setup.reportId : m_setup.featureReportId;
            if (data[0] != rid) {
                error(&SimErrors::wrongReportId, QStringLiteral("feature report id %1").arg(data[0], 2, 16, QLatin1Char('0')));
            } else {
                const QByteArray r(reinterpret_cast<const char *>(data), length);
                m_lastSet = r;
                // A new request drops any reply not yet fetched and any pause still due, before
                // featureLocked sets what this report asks for.
                m_pendingFeature.clear();
                m_replyPauseUs = 0;
                featureLocked(r);
                result = length;
            }
        }
        // A nap ends after every report, whether it was accepted or not.
        napped = endNapLocked();
    }
    // Waits outside the lock, because the reader needs the lock to dequeue the wake event.
    if (napped)
        waitForNapHeard();
    if (pullOut)
        pullOut(m_id);
    return result;
}

int SimDevice::hostGetFeature(uchar *data, int length)
{
    QMutexLocker lock(&m_mutex);
    if (!m_plugged || !data || length < 1)
        return -1;
    // Faults and rule errors on a fetch leave no record; only replies that are handed over are
    // recorded.
    if (takeFault(m_failGet))
        return -1;
    if (m_setup.featureLength <= 0) {
        error(&SimErrors::unexpectedReport, QStringLiteral("feature fetch from an interface without one"));
        return -1;
    }
    const uchar rid = isMouse() ? m_setup.reportId : m_setup.featureReportId;
    if (data[0] != rid) {
        error(&SimErrors::wrongReportId, QStringLiteral("feature fetch with report id %1").arg(data[0], 2, 16, QLatin1Char('0')));
        return -1;
    }
    // Nothing in this method clears the pending reply, so fetching again returns it again.
    QByteArray reply = m_pendingFeature;
    // A simple device answers a fetch with no request pending with what it was last sent.
    if (reply.isEmpty() && !m_strictReplies)
        reply = m_lastSet;
    if (reply.isEmpty())
        return -1;
    if (m_replyPauseUs > 0) {
        // The keyboard needs the pause to prepare its reply; measured at the clock's scale of the
        // request or of now, whichever asks less, so a test that changes the scale meanwhile holds.
        const qint64 waited = nowUs() - m_requestAtUs;
        // If scaledUs gave 10000 us at the request and gives 1000 us now, 1000 us is needed.
        const qint64 needed = std::min(m_replyPauseUs, Clock::scaledUs(m_replyPauseMs));
        if (waited < needed)
            error(&SimErrors::tooSoon, QStringLiteral("reply %1 fetched %2 us after its request, %3 us are due")
                                           .arg(uchar(reply.at(1)), 2, 16, QLatin1Char('0'))
                                           .arg(waited)
                                           .arg(needed));
        // Cleared so that only the first fetch after a request is timed.
        m_replyPauseUs = 0;
    }
    int n = std::min(length, int(reply.size()));
    if (m_shortReplyTimes != 0) {
        // While the short-reply counter lasts, each reply is cut to m_shortReplyBytes; a negative
        // counter cuts every reply.
        takeFault(m_shortReplyTimes);
        n = std::min(n, m_shortReplyBytes);
    }
    std::memcpy(data, reply.constData(), size_t(n));
    record(SimReport::ToHost, SimReport::GetFeature, data, n);
    return n;
}

int SimDevice::hostWrite(const uchar *data, int length)
{
    std::function<void(quint32)> pullOut;
    int result = -1;
    bool napped = false;
    {
        QMutexLocker lock(&m_mutex);
        if (!m_plugged || !data)
            return -1;
        record(SimReport::ToDevice, SimReport::Output, data, length);
        if (noteHostReportLocked())
            pullOut = m_unplugRequest;
        // The same checks as a feature send, except that output reports always use the interface's
        // main report id, for mouse and keyboard alike.
        if (takeFault(m_failWrite)) {
            result = -1;
        } else if (m_setup.outputLength <= 0) {
            error(&SimErrors::unexpectedReport, QStringLiteral("output report to an interface without one"));
        } else if (length != m_setup.outputLength) {
            error(&SimErrors::wrongLength, QStringLiteral("output report of %1 bytes").arg(length));
        } else if (data[0] != m_setup.reportId) {
            error(&SimErrors::wrongReportId, QStringLiteral("output report id %1").arg(data[0], 2, 16, QLatin1Char('0')));
        } else {
            // Only a report that passes every check reaches outputLocked.
            outputLocked(QByteArray(reinterpret_cast<const char *>(data), length));
            result = length;
        }
        napped = endNapLocked();
    }
    if (napped)
        waitForNapHeard();
    if (pullOut)
        pullOut(m_id);
    return result;
}

int SimDevice::hostRead(uchar *data, int length, int ms)
{
    QMutexLocker lock(&m_mutex);
    if (!m_plugged || !data)
        return -1;
    if (m_setup.inputLength <= 0) {
        error(&SimErrors::unexpectedReport, QStringLiteral("input read from an interface without input reports"));
        return -1;
    }
    // A negative ms waits without limit. With 0, a ready report is returned, or 0 at once.
    // Otherwise the deadline is on the scaled clock.
    const qint64 deadline = ms < 0 ? std::numeric_limits<qint64>::max() : nowUs() + Clock::scaledUs(ms);
    for (;;) {
        // Checked again after each wake, so an unplug during the wait ends it with -1.
        if (!m_plugged)
            return -1;
        const qint64 now = nowUs();
        // Only the head is looked at, so a report queued later never overtakes one whose time has
        // not come.
        if (!m_input.isEmpty() && m_input.head().availableUs <= now) {
            const QByteArray report = m_input.dequeue().bytes;
            const int n = std::min(length, int(report.size()));
            // hidraw cuts a report to the reader's buffer: what is left could pass for another one.
            if (n < report.size())
                error(&SimErrors::cutInput, QStringLiteral("input report of %1 bytes read into %2").arg(report.size()).arg(length));
            std::memcpy(data, report.constData(), size_t(n));
            record(SimReport::ToHost, SimReport::Input, data, n);
            return n;
        }
        if (now >= deadline)
            return 0;
        qint64 wakeAt = deadline;
        if (!m_input.isEmpty())
            wakeAt = std::min(wakeAt, m_input.head().availableUs);
        // Sleeps until the deadline or until the head becomes available, for at most one hour and
        // at least 1 us; enqueueLocked and markUnplugged wake it sooner.
        const qint64 waitUs = std::min<qint64>(wakeAt - now, 3600LL * 1000 * 1000);
        QDeadlineTimer timer(Qt::PreciseTimer);
        // Microseconds times 1000 give the nanoseconds the timer takes.
        timer.setPreciseRemainingTime(0, std::max<qint64>(waitUs, 1) * 1000, Qt::PreciseTimer);
        m_inputReady.wait(&m_mutex, timer);
    }
}

void SimDevice::outputLocked(const QByteArray &r)
{
    // This version takes no output reports: any report that passes hostWrite's checks is logged as
    // unexpected, though hostWrite still returns its length.
    Q_UNUSED(r)
    error(&SimErrors::unexpectedReport, QStringLiteral("output report to a device that takes none"));
}

// ---- what the kinds share -----------------------------------------------------------------------

// Macro streams in 520-byte feature reports (keyboard and mouse alike): one report when the
// stream fits (count 1, index 0, its own length), else chunks of 512 payload bytes with the chunk
// count and index in bytes 4 and 5. At most 9 chunks (8 full ones and a partial one) ever arrive.
void SimDevice::featureMacroLocked(const QByteArray &r, int countByte, int indexByte)
{
    // The caller names the count and index bytes; the length field is always bytes 6 and 7, and
    // the payload starts at byte 8.
    const int count = uchar(r.at(countByte));
    const int index = uchar(r.at(indexByte));
    const int len = u16(r, 6);
    if (count == 1 && index == 0) {
        // A single report drops any transfer in progress.
        m_featureMacro = FeatureMacro();
        if (len > 512) {
            error(&SimErrors::wrongLengthField, QStringLiteral("single macro report with length %1").arg(len));
            return;
        }
        const QByteArray payload = r.mid(8, len);
        // A length that disagrees with the table is logged, but the payload, cut to the length
        // field, is stored anyway.
        if (macroPayloadLength(payload) != len)
            error(&SimErrors::wrongLengthField, QStringLiteral("macro stream length %1, its table gives %2").arg(len).arg(macroPayloadLength(payload)));
        storeMacroLocked(payload, 1, false, 0);
        return;
    }
    // A chunk length other than 512 is only logged; the chunk is still taken.
    if (len != 512)
        error(&SimErrors::wrongLengthField, QStringLiteral("macro chunk with length %1").arg(len));
    // Outside 2 to 9 chunks the transfer is refused and any partial transfer is dropped.
    if (count < 2 || count > 9) {
        error(&SimErrors::wrongLengthField, QStringLiteral("macro transfer of %1 chunks").arg(count));
        m_featureMacro = FeatureMacro();
        return;
    }
    if (index >= count) {
        error(&SimErrors::chunkGap, QStringLiteral("macro chunk %1 of %2").arg(index).arg(count));
        return;
    }
    // Chunk 0 always starts a new transfer, even in the middle of one. A chunk whose count differs
    // from the transfer in hand also starts one, and is logged as a gap when it is not chunk 0.
    if (index == 0 || m_featureMacro.count != count) {
        if (index != 0)
            error(&SimErrors::chunkGap, QStringLiteral("macro chunk %1 without chunk 0").arg(index));
        m_featureMacro = FeatureMacro();
        m_featureMacro.count = count;
        m_featureMacro.chunks = QVector<QByteArray>(count);
        m_featureMacro.have = QVector<bool>(count, false);
    }
    // The chunk due next equals the number already held: after chunks 0 and 1 it is 2. A chunk out
    // of order or repeated is logged but still stored, and a repeated one overwrites the earlier
    // copy.
    const int expected = int(std::count(m_featureMacro.have.begin(), m_featureMacro.have.end(), true));
    if (index != expected)
        error(&SimErrors::chunkGap, QStringLiteral("macro chunk %1 where %2 was due").arg(index).arg(expected));
    m_featureMacro.chunks[index] = r.mid(8, 512);
    m_featureMacro.have[index] = true;
    if (!m_featureMacro.have.contains(false)) {
        QByteArray payload;
        for (const QByteArray &chunk : qAsConst(m_featureMacro.chunks))
            payload += chunk;
        const int total = macroPayloadLength(payload);
        // The table must end inside the last chunk: for 3 chunks, or 1536 bytes, the total must
        // lie in 1025..1536. When it does, the padding after it is cut; otherwise the whole
        // payload is stored as it is.
        if (total < 0 || total > payload.size() || total <= 512 * (count - 1))
            error(&SimErrors::wrongLengthField, QStringLiteral("macro stream of %1 chunks whose table gives %2 bytes").arg(count).arg(total));
        else
            payload.truncate(total);
        storeMacroLocked(payload, count, false, 0);
        m_featureMacro = FeatureMacro();
    }
}

bool SimDevice::storeMacroLocked(const QByteArray &payload, int chunks, bool fromReceiver, int expressible)
{
    // A refused stream leaves the stored macro, its chunk count and the write counter unchanged. A
    // table total above expressible is logged as chunk wrap; any other mismatch is logged as a
    // wrong length.
    if (fromReceiver) {
        // Behind the receiver the stream's own table is all the keyboard has to check it by: a
        // stream that does not match it is refused.
        const int total = macroPayloadLength(payload);
        if (total != payload.size()) {
            if (total > expressible)
                error(&SimErrors::chunkWrap, QStringLiteral("macro stream of %1 bytes needs more than 255 chunks").arg(total));
            else
                error(&SimErrors::wrongLengthField, QStringLiteral("macro stream of %1 bytes, its table gives %2").arg(payload.size()).arg(total));
            return false;
        }
    }
    m_macroPayload = payload;
    m_macroChunkCount = chunks;
    // Counts accepted writes, read through macroWrites().
    ++m_macroWrites;
    return true;
}

// ---- recordings and state ---------------------------------------------------------------------

QVector<SimReport> SimDevice::traffic() const
{
    QMutexLocker lock(&m_mutex);
    return m_traffic;
}

QVector<SimReport> SimDevice::received() const
{
    QMutexLocker lock(&m_mutex);
    QVector<SimReport> out;
    // Only the host's reports, in the order they arrived.
    for (const SimReport &r : m_traffic) {
        if (r.direction == SimReport::ToDevice)
            out.append(r);
    }
    return out;
}

void SimDevice::clearRecords()
{
    QMutexLocker lock(&m_mutex);
    m_traffic.clear();
}

SimErrors SimDevice::errors() const
{
    QMutexLocker lock(&m_mutex);
    return m_errors;
}

QStringList SimDevice::errorLog() const
{
    QMutexLocker lock(&m_mutex);
    return m_errorLog;
}

void SimDevice::clearErrors()
{
    QMutexLocker lock(&m_mutex);
    m_errors = SimErrors();
    m_errorLog.clear();
    // Also zeroes the two write counters kept beside the errors; clearRecords leaves them alone.
    m_configTailWrites = m_shortChecksumWrites = 0;
}

// Each getter takes the lock and returns by value, so a test can read while the host thread runs.
#define SIM_GETTER(type, name, member) \
    type SimDevice::name() const       \
    {                                  \
        QMutexLocker lock(&m_mutex);   \
        return member;                 \
    }

// pendingInput counts every queued report, including replies whose time has not yet come.
SIM_GETTER(int, configTailWrites, m_configTailWrites)
SIM_GETTER(int, shortChecksumWrites, m_shortChecksumWrites)
SIM_GETTER(QByteArray, config, m_config)
SIM_GETTER(QByteArray, configExtra, m_configExtra)
SIM_GETTER(QByteArray, diy, m_diy)
SIM_GETTER(QByteArray, base, m_base)
SIM_GETTER(QByteArray, macroPayload, m_macroPayload)
SIM_GETTER(int, macroChunkCount, m_macroChunkCount)
SIM_GETTER(int, macroWrites, m_macroWrites)
SIM_GETTER(QByteArray, lastMusicFrame, m_musicFrame)
SIM_GETTER(int, musicFrameCount, m_musicFrames)
SIM_GETTER(QByteArray, modelCode, m_modelCode)
SIM_GETTER(QByteArray, mouseConfig, m_mouseConfig)
SIM_GETTER(QByteArray, buttonMap, m_buttonMap)
SIM_GETTER(int, buttonMapWrites, m_buttonMapWrites)
SIM_GETTER(bool, isOnline, m_online)
SIM_GETTER(uchar, battery, m_battery)
SIM_GETTER(int, pendingInput, int(m_input.size()))
SIM_GETTER(bool, failOpen, m_failOpen)

#undef SIM_GETTER

QByteArray SimDevice::keyMap(int layer) const
{
    QMutexLocker lock(&m_mutex);
    // A layer outside 0 to 15 gives an empty array.
    return layer >= 0 && layer < m_keyMap.size() ? m_keyMap.at(layer) : QByteArray();
}

int SimDevice::keyMapWrites(int layer) const
{
    QMutexLocker lock(&m_mutex);
    return layer >= 0 && layer < m_keyMapWrites.size() ? m_keyMapWrites.at(layer) : 0;
}

// Each setter assigns under the lock. sleepAfterReports and napAtReport share one countdown and
// differ only in whether the device comes back after the report that put it to sleep.
#define SIM_SETTER(name, type, statement) \
    void SimDevice::name(type value)      \
    {                                     \
        QMutexLocker lock(&m_mutex);      \
        statement;                        \
    }

// Image setters cut or pad to the same sizes as the constructor.
SIM_SETTER(setConfig, const QByteArray &, m_config = sized(value, 128))
SIM_SETTER(setConfigExtra, const QByteArray &, m_configExtra = sized(value, 14))
SIM_SETTER(setDiy, const QByteArray &, m_diy = sized(value, 384))
SIM_SETTER(setBase, const QByteArray &, m_base = sized(value, 512))
SIM_SETTER(setModelCode, const QByteArray &, m_modelCode = sized(value, 6))
SIM_SETTER(setMouseConfig, const QByteArray &, m_mouseConfig = sized(value, 520))
SIM_SETTER(setQueryByte, uchar, m_queryByte = value)
SIM_SETTER(setFailOpen, bool, m_failOpen = value)
SIM_SETTER(failSetFeature, int, m_failSet = value)
SIM_SETTER(failGetFeature, int, m_failGet = value)
SIM_SETTER(failWrite, int, m_failWrite = value)
SIM_SETTER(setWrongModelCode, bool, m_wrongModelCode = value)
SIM_SETTER(setStrictReplies, bool, m_strictReplies = value)
SIM_SETTER(setExtraChunk, int, m_extraChunk = value)
SIM_SETTER(setNoEcho, int, m_noEcho = value)
SIM_SETTER(setEchoMismatch, int, m_echoMismatch = value)
SIM_SETTER(setReplyDelayMs, int, m_replyDelayMs = value)
SIM_SETTER(setZeroCodeReplies, int, m_zeroCodeReplies = value)
SIM_SETTER(setBadConfigChecksum, bool, m_badConfigChecksum = value)
SIM_SETTER(unplugAfterReports, int, m_unplugAfter = value)
SIM_SETTER(sleepAfterReports, int, m_sleepAfter = value; m_napping = false)
SIM_SETTER(napAtReport, int, m_sleepAfter = value; m_napping = true)

bool SimDevice::endNapLocked()
{
    // Only noteHostReportLocked sets m_napWake, on the report that began the nap. The device comes
    // back online and the link-up event is queued after that report has been handled.
    if (!m_napWake)
        return false;
    m_napWake = false;
    m_online = true;
    enqueueLocked(eventReport(2, 1), false);
    return true;
}

void SimDevice::waitForNapHeard()
{
    // The sender returns once the host's reader has taken both link events (or after a second):
    // the nap is over before the sender's thread can hear of it.
    const QByteArray wake = eventReport(2, 1);
    // Polls every 200 us for at most a second. It ends once no queued report equals the link-up
    // event, so any such event still queued keeps it waiting, not only this nap's.
    QDeadlineTimer deadline(1000);
    for (;;) {
        {
            QMutexLocker lock(&m_mutex);
            // An unplug ends the wait at once.
            if (!m_plugged || std::none_of(m_input.cbegin(), m_input.cend(),
                                           [&wake](const Pending &p) { return p.bytes == wake; }))
                return;
        }
        if (deadline.hasExpired())
            return;
        QThread::usleep(200);
    }
}

#undef SIM_SETTER

void SimDevice::setShortReply(int bytes, int times)
{
    QMutexLocker lock(&m_mutex);
    // times follows takeFault's counter rule, as hostGetFeature uses it.
    m_shortReplyBytes = bytes;
    m_shortReplyTimes = times;
}

void SimDevice::dropChunk(int index, int times)
{
    QMutexLocker lock(&m_mutex);
    // Index and count are set together under the lock, so the host thread never sees a new index
    // with an old count.
    m_dropIndex = index;
    m_dropTimes = times;
}

void SimDevice::corruptChunk(int index, int times)
{
    QMutexLocker lock(&m_mutex);
    m_corruptIndex = index;
    m_corruptTimes = times;
}

void SimDevice::setChunkLenOverflow(int index, int times)
{
    QMutexLocker lock(&m_mutex);
    m_overflowIndex = index;
    m_overflowTimes = times;
}

void SimDevice::interleaveEvent(int atChunk, const QByteArray &event)
{
    QMutexLocker lock(&m_mutex);
    // atChunk is compared with the chunk index in interleaveLocked; an empty event means a battery
    // event with the level at that time.
    m_interleaveAt = atChunk;
    m_interleaveEvent = event;
}

// ---- unsolicited input ------------------------------------------------------------------------

void SimDevice::setOnline(bool online, bool sendEvent)
{
    QMutexLocker lock(&m_mutex);
    m_online = online;
    // With sendEvent false, only the state changes and nothing is queued.
    if (sendEvent)
        enqueueLocked(eventReport(2, online ? 1 : 0), false);
}

void SimDevice::sendBattery(uchar level)
{
    QMutexLocker lock(&m_mutex);
    // The level is kept, so later default interleaved events carry it too.
    m_battery = level;
    enqueueLocked(eventReport(5, level), false);
}

void SimDevice::sendDpi(uchar level)
{
    QMutexLocker lock(&m_mutex);
    // The DPI level is not stored; only the event is queued.
    enqueueLocked(eventReport(3, level), false);
}

void SimDevice::sendCodeCheck(uchar value)
{
    QMutexLocker lock(&m_mutex);
    enqueueLocked(eventReport(6, value), false);
}

void SimDevice::sendUnsolicitedCode()
{
    QMutexLocker lock(&m_mutex);
    // Seven data bytes: the six of the model code, inverted when setWrongModelCode is on, and
    // setup.codeExtra. The packet is readable at once rather than timed as a reply.
    enqueueLocked(wirelessPacket(0x05, 0x01, 0x00, 0x07, modelCodeLocked() + char(m_setup.codeExtra)), false);
}

void SimDevice::injectInput(const QByteArray &report)
{
    QMutexLocker lock(&m_mutex);
    // Readable at once; when foreign input is set, a foreign report still goes before it.
    enqueueLocked(report, false);
}
