#pragma once

// Mouse events as the hooks report them and the step records name them: the Windows mouse message
// numbers, and the word that tells the two side buttons apart.
constexpr unsigned WM_LBUTTONDOWN = 0x201;
constexpr unsigned WM_LBUTTONUP = 0x202;
constexpr unsigned WM_LBUTTONDBLCLK = 0x203;
constexpr unsigned WM_RBUTTONDOWN = 0x204;
constexpr unsigned WM_RBUTTONUP = 0x205;
constexpr unsigned WM_RBUTTONDBLCLK = 0x206;
constexpr unsigned WM_MBUTTONDOWN = 0x207;
constexpr unsigned WM_MBUTTONUP = 0x208;
constexpr unsigned WM_MBUTTONDBLCLK = 0x209;
constexpr unsigned WM_MOUSEWHEEL = 0x20A;
constexpr unsigned WM_XBUTTONDOWN = 0x20B;
constexpr unsigned WM_XBUTTONUP = 0x20C;

// `SideChain` of the side-button messages: the button's number in the high word.
constexpr unsigned XBUTTON1_MOUSEDATA = 0x10000;
constexpr unsigned XBUTTON2_MOUSEDATA = 0x20000;
