#pragma once

#include <QString>
#include <QVector>

// A macro travels as one byte string, the MacroBuffer: the length of the name's UTF-8 form (one
// byte), the name without terminator, then one four-byte MacroStepRecord per step:
//   byte 0: tag (high nibble), delay bits 19-16 (low nibble); bytes 1-2: delay bits 15-0;
//   byte 3: the code (HID keyboard usage, mouse button bit, or wheel notch).
// The delay is in milliseconds.
using MacroBuffer = QVector<uchar>;

// What one record holds, decoded.
struct MacroStepRecord
{
    static constexpr int Size = 4;
    static constexpr int MaxDelay = 0xFFFFF; // the delay field has 20 bits

    enum Tag {
        KeyPressTag = 0x0,
        ModifierPressTag = 0x1,
        ButtonPressTag = 0x2,
        WheelTag = 0x5,
        KeyReleaseTag = 0x8,
        ModifierReleaseTag = 0x9,
        ButtonReleaseTag = 0xA,
    };
    enum Kind { Skipped, KeyStep, MouseStep };

    Kind kind = Skipped;
    bool press = false;
    unsigned keyCode = 0;   // key step: the Windows virtual key (0 for a usage outside the table)
    unsigned message = 0;   // mouse step: the mouse message (WM_LBUTTONDOWN ...)
    unsigned sideChain = 0; // mouse step: XBUTTON1_MOUSEDATA / XBUTTON2_MOUSEDATA, else 0
    unsigned delay = 0;
};

// How the keyboard repeats a macro; stored beside the buffer and sent with the key map.
enum MacroRunWay {
    RunWayCount = 1,          // `RunOne` times (1 to 99)
    RunWayUntilOtherKey = 2,  // until any other key is pressed
    RunWayWhileHeld = 4,      // while the key is held, stopping on release
};

// The first three bytes of a record: `tag` is one hexadecimal digit ("0" to "f"); the delay is
// clamped to 0..MaxDelay, since a longer pause would not fit the field. Empty for another tag.
QVector<uchar> encodeStepHeader(int delay, const QString &tag);

// Whole records of the three kinds of event steps. A key step takes the modifier tags for the
// eight modifier keys (91, 92, 160 to 165) and its usage from vkToHidUsage (0 outside the table).
// A mouse step of a button index outside 0 to 4 gives no record at all (empty).
QVector<uchar> encodeKeyStep(bool press, int virtualKey, int delay);
QVector<uchar> encodeMouseStep(bool press, int buttonIndex, int delay);
QVector<uchar> encodeWheelStep(bool up, int delay);

// Decodes one record (its first four bytes). Wheel notches, unused tags, mouse records of an
// unknown button and records shorter than four bytes decode to Skipped.
MacroStepRecord decodeMacroStep(const QVector<uchar> &record);

// A mouse step's button index (0 left, 1 middle, 2 right, 3 XBUTTON2, 4 XBUTTON1) and the button
// bit it is stored as; 0 for another index.
int mouseButtonCode(int buttonIndex);
// The button index of a mouse message with its side-button word, and whether it is a press;
// -1 when the message is no button press or release of a known button.
int mouseButtonIndex(unsigned message, unsigned sideChain, bool *press = nullptr);

// The UTF-8 bytes of a text, without terminator.
QVector<uchar> utf8Bytes(const QString &text);

// A whole buffer from a name and the records; empty when the name's UTF-8 form is longer than
// 255 bytes (it would not fit the length byte).
MacroBuffer makeMacroBuffer(const QString &name, const QVector<uchar> &records);
// Splits a buffer into its name (ending at the first zero byte within the name's length) and its
// records. False for a buffer shorter than its length byte says (a damaged file).
bool splitMacroBuffer(const MacroBuffer &buffer, QString *name, QVector<uchar> *records);
