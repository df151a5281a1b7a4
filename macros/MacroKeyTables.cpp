/*
 * Converts between virtual-key codes, HID usages and key names. Contiguous ranges (letters,
 * digits, keypad digits, F1 to F12) are computed by offset, and every other key is found in kKeys
 * by a linear scan. One table serves all three functions, so editing a row changes encoding,
 * decoding and display together.
 */
#include "MacroKeyTables.h"

namespace {

struct KeyEntry
{
    uchar vk;
    uchar usage;      // 0: no usage
    const char *name; // nullptr: no name
    // When false, hidUsageToVk skips the row, so another row sharing the usage decodes it instead.
    bool loadsBack;   // the usage decodes to this key
};

// Letters, digits, the keypad's digits and F1 to F12 follow their ranges and are computed below.
constexpr KeyEntry kKeys[] = {
    { 8, 0x2A, "Back", true },
    { 9, 0x2B, "Tab", true },
    { 13, 0x58, "Rnter", true },
    { 19, 0x48, "Pause", true },
    { 20, 0x39, "Caps", true },
    { 27, 0x29, "Esc", true },
    { 32, 0x2C, "Space", true },
    { 33, 0x4B, "Pgup", true },
    { 34, 0x4E, "Pgdn", true },
    { 35, 0x4D, "End", true },
    { 36, 0x4A, "Home", true },
    { 37, 0x50, "Left", true },
    { 38, 0x52, "Up", true },
    { 39, 0x4F, "Right", true },
    { 40, 0x51, "Down", true },
    { 42, 0x46, "Print", true },
    // Print Screen is recorded as the hook reports it and kept as the Print Screen usage, so the
    // key reaches the keyboard; it loads back as Print.
    { 44, 0x46, nullptr, false },
    { 45, 0x49, "Ins", true },
    { 46, 0x4C, "Del", true },
    { 91, 0xE3, "Lwin", true },
    { 92, 0xE7, "Rwin", true },
    { 93, 0x65, "App", true },
    { 106, 0x55, "Num *", true },
    { 107, 0x57, "Num +", true },
    { 109, 0x56, "Num -", true },
    { 110, 0x63, "Num .", true },
    { 111, 0x54, "Num /", true },
    { 144, 0x53, "NumLock", true },
    { 145, 0x47, "Scrolk", true },
    { 160, 0xE1, "LShift", true },
    { 161, 0xE5, "RShift", true },
    { 162, 0xE0, "LCtrl", true },
    { 163, 0xE4, "RCtrl", true },
    { 164, 0xE2, "LAlt", true },
    { 165, 0xE6, "RAlt", true },
    { 186, 0x33, ";:", true },
    { 187, 0x2E, "+", true },
    { 188, 0x36, ",", true },
    { 189, 0x2D, "-", true },
    { 190, 0x37, ".", true },
    { 191, 0x38, "/?", true },
    { 192, 0x35, "~", true },
    { 219, 0x2F, "[{", true },
    { 220, 0x31, "|", true },
    { 221, 0x30, "]}", true },
    { 222, 0x34, "' ''", true },
    { 223, 0, "OEM_8", false },
};

// First row with this vk, or nullptr; no vk appears twice in the table.
const KeyEntry *entryOfVk(int vk)
{
    for (const KeyEntry &entry : kKeys) {
        if (entry.vk == vk)
            return &entry;
    }
    return nullptr;
}

} // namespace

uchar vkToHidUsage(int vk)
{
    // Offsets from each range's first usage: 'C' (67) gives 0x04 + 2 = 0x06. '0' is handled on its
    // own because its usage 0x27 follows that of '9' instead of preceding that of '1'.
    if (vk >= 'A' && vk <= 'Z')
        return uchar(0x04 + vk - 'A');
    if (vk >= '1' && vk <= '9')
        return uchar(0x1E + vk - '1');
    if (vk == '0')
        return 0x27;
    if (vk >= 97 && vk <= 105) // keypad 1 to 9
        return uchar(0x59 + vk - 97);
    if (vk == 96)
        return 0x62;
    if (vk >= 112 && vk <= 123) // F1 to F12
        return uchar(0x3A + vk - 112);
    const KeyEntry *entry = entryOfVk(vk);
    return entry ? entry->usage : 0;
}

uchar hidUsageToVk(int usage)
{
    if (usage >= 0x04 && usage <= 0x1D)
        return uchar('A' + usage - 0x04);
    if (usage >= 0x1E && usage <= 0x26)
        return uchar('1' + usage - 0x1E);
    if (usage == 0x27)
        return '0';
    if (usage >= 0x59 && usage <= 0x61)
        return uchar(97 + usage - 0x59);
    if (usage == 0x62)
        return 96;
    if (usage >= 0x3A && usage <= 0x45)
        return uchar(112 + usage - 0x3A);
    // Keeps usage 0 and negatives from matching the row whose usage is 0; they give 0.
    if (usage <= 0)
        return 0;
    // Only loadsBack rows count, so 0x46 gives 42 and never 44.
    for (const KeyEntry &entry : kKeys) {
        if (entry.loadsBack && entry.usage == usage)
            return entry.vk;
    }
    return 0;
}

QString vkDisplayName(int vk)
{
    if ((vk >= 'A' && vk <= 'Z') || (vk >= '0' && vk <= '9'))
        return QString(QChar(vk));
    // Keypad codes 96 to 105 are named "Num 0" to "Num 9"; 112 gives "F1" by subtracting 111.
    if (vk >= 96 && vk <= 105)
        return QStringLiteral("Num %1").arg(vk - 96);
    if (vk >= 112 && vk <= 123)
        return QStringLiteral("F%1").arg(vk - 111);
    const KeyEntry *entry = entryOfVk(vk);
    // A row with a null name, such as 44, gives an empty string, as an unknown key does.
    return entry && entry->name ? QString::fromLatin1(entry->name) : QString();
}
