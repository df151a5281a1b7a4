#pragma once

#include <QString>

// The key tables of the macro steps: Windows virtual-key code to USB HID keyboard usage (usage
// page 7), its inverse, and the short names the key steps show.
//
// They follow the standard mapping but for what the keyboard expects: Enter (13) is stored as the
// keypad's Enter (0x58); both Print (42) and Print Screen (44, what the keyboard hook reports) are
// stored as Print Screen (0x46), which loads back as Print (42); the side-less Shift, Ctrl and Alt
// (16 to 18), the separator, F13 to F24 and the remaining OEM keys have no usage.

// The usage of a virtual key; 0 for a key outside the table.
uchar vkToHidUsage(int vk);
// The virtual key of a usage; 0 for a usage outside the table (0x28, the main Enter, among them).
uchar hidUsageToVk(int usage);
// The short name of a virtual key; empty for a key outside the table.
QString vkDisplayName(int vk);
