// Keys as the component rules are written: a virtual key code and a shift
// state reach the key-down logic first; then, always, the key-press logic
// gets the character byte the key types, whether or not key-down handled the
// key. A component that
// must not send a character twice suppresses it in its key-press logic.
#pragma once

#include <QKeyEvent>
#include <functional>

namespace platform {

using TShiftState = unsigned;
constexpr TShiftState ssShift = 1;
constexpr TShiftState ssAlt = 2;
constexpr TShiftState ssCtrl = 4;

// The virtual key codes the rules name: one number per key of a PC
// keyboard, whatever the layout. Letters and digits are their upper-case
// ASCII codes ('A' = 0x41, '0' = 0x30).
namespace vk {
constexpr int Back = 0x08, Tab = 0x09, Return = 0x0D, Shift = 0x10, Control = 0x11, Menu = 0x12,
              Pause = 0x13, Capital = 0x14, Escape = 0x1B, Space = 0x20, Prior = 0x21, Next = 0x22,
              End = 0x23, Home = 0x24, Left = 0x25, Up = 0x26, Right = 0x27, Down = 0x28,
              Snapshot = 0x2C, Insert = 0x2D, Delete = 0x2E, LWin = 0x5B, Apps = 0x5D,
              Numpad0 = 0x60, Multiply = 0x6A, Add = 0x6B, Subtract = 0x6D, Decimal = 0x6E,
              Divide = 0x6F, F1 = 0x70, F3 = 0x72, F12 = 0x7B, NumLock = 0x90, Scroll = 0x91,
              OemSemicolon = 0xBA, OemPlus = 0xBB, OemComma = 0xBC, OemMinus = 0xBD,
              OemPeriod = 0xBE, OemSlash = 0xBF, OemTilde = 0xC0, OemOpenBracket = 0xDB,
              OemBackslash = 0xDC, OemCloseBracket = 0xDD, OemQuote = 0xDE;
constexpr int Fn(int n) { return F1 + n - 1; }
}  // namespace vk

TShiftState ShiftStateOf(Qt::KeyboardModifiers modifiers);

// The virtual key code of a Qt key (US layout: a shifted symbol gives the
// code of its key, '^' gives '6'); 0 when the key has none.
int VirtualKeyOf(const QKeyEvent& event);

// The character byte the key types, or -1 when it types none: Ctrl with a
// letter gives 1..26, Ctrl with [ \ ] ^ _ gives 0x1B..0x1F, Return 0x0D,
// Backspace 0x08 (Ctrl+Backspace 0x7F), Tab 0x09, Escape 0x1B; Alt without
// Ctrl types nothing; other keys give their text when it is one Latin-1
// character.
int CharacterOf(const QKeyEvent& event);

// Key-down logic: the key code may be set to 0 to say "handled".
using KeyDownLogic = std::function<void(int& key, TShiftState shift)>;
// Key-press logic: the byte may be set to 0 to say "handled".
using KeyPressLogic = std::function<void(char& ch)>;

// Runs key-down and then key-press for one Qt key press. Returns true when
// either logic handled the key (the caller accepts the event).
bool DeliverKey(const QKeyEvent& event, const KeyDownLogic& keyDown, const KeyPressLogic& keyPress);

}  // namespace platform
