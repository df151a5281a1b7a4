/*
 * Packs macro steps into four-byte records: a tag in the top nibble of byte 0, a 20-bit delay in
 * the rest of bytes 0 to 2, and a key usage or button bit in byte 3. decodeMacroStep reverses this
 * for key and button steps, and kButtons links each button's widget index, stored bit and Windows
 * message for both directions. A whole macro is stored as a length-prefixed UTF-8 name followed by
 * the records.
 */
#include "MacroStepRecord.h"

#include "MacroKeyTables.h"
#include "MouseMessages.h"

namespace {

// A mouse step's button in the three forms it takes: the index the step widgets use, the bit it
// is stored as, and the message and side-button word it is loaded as (press; release is + 1).
struct ButtonForms
{
    int index;
    uchar code;
    unsigned pressMessage;
    unsigned sideChain;
};

// Bits and indexes are each distinct, so a lookup in either direction finds at most one row; the
// two side buttons share one message and differ only in sideChain.
constexpr ButtonForms kButtons[] = {
    { 0, 0x01, WM_LBUTTONDOWN, 0 },
    { 2, 0x02, WM_RBUTTONDOWN, 0 },
    { 1, 0x04, WM_MBUTTONDOWN, 0 },
    { 4, 0x08, WM_XBUTTONDOWN, XBUTTON1_MOUSEDATA },
    { 3, 0x10, WM_XBUTTONDOWN, XBUTTON2_MOUSEDATA },
};

bool isModifier(int virtualKey)
{
    // The Windows keys and the sided Shift, Ctrl and Alt codes; these take tags 1 and 9 instead of
    // 0 and 8.
    return virtualKey == 91 || virtualKey == 92 || (virtualKey >= 160 && virtualKey <= 165);
}

QVector<uchar> record(int delay, const QString &tag, uchar code)
{
    QVector<uchar> out = encodeStepHeader(delay, tag);
    // A rejected tag gives an empty record, never a lone code byte.
    if (!out.isEmpty())
        out.append(code);
    return out;
}

} // namespace

QVector<uchar> encodeStepHeader(int delay, const QString &tag)
{
    bool ok = false;
    // The tag must be a single hex digit, so "a" becomes 10 while "12" or "" is rejected.
    const int nibble = tag.size() == 1 ? tag.toInt(&ok, 16) : -1;
    if (!ok || nibble < 0)
        return {};
    const int clamped = qBound(0, delay, int(MacroStepRecord::MaxDelay));
    // Tag "2" with delay 1000 (0x3E8) gives 0x20, 0x03, 0xE8.
    return { uchar((nibble << 4) | (clamped >> 16)), uchar(clamped >> 8), uchar(clamped) };
}

QVector<uchar> encodeKeyStep(bool press, int virtualKey, int delay)
{
    const QString tag = isModifier(virtualKey) ? (press ? QStringLiteral("1") : QStringLiteral("9"))
                                               : (press ? QStringLiteral("0") : QStringLiteral("8"));
    return record(delay, tag, vkToHidUsage(virtualKey));
}

QVector<uchar> encodeMouseStep(bool press, int buttonIndex, int delay)
{
    const int code = mouseButtonCode(buttonIndex);
    if (!code)
        return {};
    return record(delay, press ? QStringLiteral("2") : QStringLiteral("a"), uchar(code));
}

QVector<uchar> encodeWheelStep(bool up, int delay)
{
    return record(delay, QStringLiteral("5"), up ? 0x0A : 0xFF);
}

MacroStepRecord decodeMacroStep(const QVector<uchar> &bytes)
{
    MacroStepRecord step;
    if (bytes.size() < MacroStepRecord::Size)
        return step;
    const int tag = bytes.at(0) >> 4;
    // Inverse of the header encoding: 0x20, 0x03, 0xE8 gives tag 2 and delay 1000.
    const unsigned delay = (unsigned(bytes.at(0) & 0x0F) << 16) | (unsigned(bytes.at(1)) << 8) | bytes.at(2);
    const uchar code = bytes.at(3);
    switch (tag) {
    case MacroStepRecord::KeyPressTag:
    case MacroStepRecord::ModifierPressTag:
    case MacroStepRecord::KeyReleaseTag:
    case MacroStepRecord::ModifierReleaseTag:
        step.kind = MacroStepRecord::KeyStep;
        step.press = tag == MacroStepRecord::KeyPressTag || tag == MacroStepRecord::ModifierPressTag;
        step.keyCode = hidUsageToVk(code);
        step.delay = delay;
        break;
    case MacroStepRecord::ButtonPressTag:
    case MacroStepRecord::ButtonReleaseTag:
        for (const ButtonForms &button : kButtons) {
            // The code must equal one row's bit exactly, so a byte with several bits set matches
            // nothing and the step stays default.
            if (button.code != code)
                continue;
            step.kind = MacroStepRecord::MouseStep;
            step.press = tag == MacroStepRecord::ButtonPressTag;
            // The release message is the press message plus one, as with the Windows button-up
            // messages.
            step.message = step.press ? button.pressMessage : button.pressMessage + 1;
            step.sideChain = button.sideChain;
            step.delay = delay;
        }
        break;
    default:
        // Wheel notches are never shown as steps; the other tags are not made.
        break;
    }
    return step;
}

int mouseButtonCode(int buttonIndex)
{
    for (const ButtonForms &button : kButtons) {
        if (button.index == buttonIndex)
            return button.code;
    }
    return 0;
}

int mouseButtonIndex(unsigned message, unsigned sideChain, bool *press)
{
    for (const ButtonForms &button : kButtons) {
        if (message != button.pressMessage && message != button.pressMessage + 1)
            continue;
        // Rows whose sideChain is 0 accept any value; the side-button rows need theirs to match.
        if (button.sideChain != 0 && button.sideChain != sideChain)
            continue;
        if (press)
            *press = message == button.pressMessage;
        return button.index;
    }
    return -1;
}

QVector<uchar> utf8Bytes(const QString &text)
{
    const QByteArray utf8 = text.toUtf8();
    return QVector<uchar>(utf8.cbegin(), utf8.cend());
}

MacroBuffer makeMacroBuffer(const QString &name, const QVector<uchar> &records)
{
    const QVector<uchar> nameBytes = utf8Bytes(name);
    // The length has to fit in the single prefix byte.
    if (nameBytes.size() > 255)
        return {};
    MacroBuffer buffer;
    buffer.reserve(1 + nameBytes.size() + records.size());
    buffer.append(uchar(nameBytes.size()));
    buffer.append(nameBytes);
    buffer.append(records);
    return buffer;
}

bool splitMacroBuffer(const MacroBuffer &buffer, QString *name, QVector<uchar> *records)
{
    // Fails on an empty buffer or one shorter than its declared name field.
    if (buffer.isEmpty() || buffer.size() < 1 + int(buffer.at(0)))
        return false;
    const int length = buffer.at(0);
    int end = 1;
    // The name ends at the first zero byte inside the field, while the records always start after
    // the whole field: 3, 'a', 'b', 0 gives the name "ab" and records from index 4.
    while (end < 1 + length && buffer.at(end) != 0)
        ++end;
    if (name)
        *name = QString::fromUtf8(reinterpret_cast<const char *>(buffer.constData() + 1), end - 1);
    if (records)
        *records = buffer.mid(1 + length);
    return true;
}
