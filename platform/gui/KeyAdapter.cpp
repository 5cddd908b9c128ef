/*
 * Turns one Qt key press into a virtual key code, a shift state and at most one character byte.
 * DeliverKey takes the code from VirtualKeyOf for the key-down logic, then the byte from
 * CharacterOf for the key-press logic. CharacterOf starts from the same virtual key, so keypad
 * keys and shifted symbols are resolved in one place. Nothing is kept between calls.
 */
#include "KeyAdapter.h"

#include <array>

namespace platform {

namespace {

struct KeyEntry {
    int qtKey;
    int virtualKey;
};

// Keys whose code differs from their Qt value. Shifted symbols of the US
// layout name the key they are typed on.
constexpr KeyEntry kKeyTable[] = {
    {Qt::Key_Backspace, vk::Back},      {Qt::Key_Tab, vk::Tab},
    {Qt::Key_Backtab, vk::Tab},         {Qt::Key_Return, vk::Return},
    {Qt::Key_Enter, vk::Return},        {Qt::Key_Shift, vk::Shift},
    {Qt::Key_Control, vk::Control},     {Qt::Key_Alt, vk::Menu},
    {Qt::Key_AltGr, vk::Menu},          {Qt::Key_Pause, vk::Pause},
    {Qt::Key_CapsLock, vk::Capital},    {Qt::Key_Escape, vk::Escape},
    {Qt::Key_Space, vk::Space},         {Qt::Key_PageUp, vk::Prior},
    {Qt::Key_PageDown, vk::Next},       {Qt::Key_End, vk::End},
    {Qt::Key_Home, vk::Home},           {Qt::Key_Left, vk::Left},
    {Qt::Key_Up, vk::Up},               {Qt::Key_Right, vk::Right},
    {Qt::Key_Down, vk::Down},           {Qt::Key_Print, vk::Snapshot},
    {Qt::Key_Insert, vk::Insert},       {Qt::Key_Delete, vk::Delete},
    {Qt::Key_Meta, vk::LWin},           {Qt::Key_Menu, vk::Apps},
    {Qt::Key_NumLock, vk::NumLock},     {Qt::Key_ScrollLock, vk::Scroll},
    {Qt::Key_Exclam, '1'},              {Qt::Key_At, '2'},
    {Qt::Key_NumberSign, '3'},          {Qt::Key_Dollar, '4'},
    {Qt::Key_Percent, '5'},             {Qt::Key_AsciiCircum, '6'},
    {Qt::Key_Ampersand, '7'},           {Qt::Key_Asterisk, '8'},
    {Qt::Key_ParenLeft, '9'},           {Qt::Key_ParenRight, '0'},
    {Qt::Key_Semicolon, vk::OemSemicolon}, {Qt::Key_Colon, vk::OemSemicolon},
    {Qt::Key_Equal, vk::OemPlus},       {Qt::Key_Plus, vk::OemPlus},
    {Qt::Key_Comma, vk::OemComma},      {Qt::Key_Less, vk::OemComma},
    {Qt::Key_Minus, vk::OemMinus},      {Qt::Key_Underscore, vk::OemMinus},
    {Qt::Key_Period, vk::OemPeriod},    {Qt::Key_Greater, vk::OemPeriod},
    {Qt::Key_Slash, vk::OemSlash},      {Qt::Key_Question, vk::OemSlash},
    {Qt::Key_QuoteLeft, vk::OemTilde},  {Qt::Key_AsciiTilde, vk::OemTilde},
    {Qt::Key_BracketLeft, vk::OemOpenBracket},  {Qt::Key_BraceLeft, vk::OemOpenBracket},
    {Qt::Key_Backslash, vk::OemBackslash},      {Qt::Key_Bar, vk::OemBackslash},
    {Qt::Key_BracketRight, vk::OemCloseBracket}, {Qt::Key_BraceRight, vk::OemCloseBracket},
    {Qt::Key_Apostrophe, vk::OemQuote}, {Qt::Key_QuoteDbl, vk::OemQuote},
};

// Keypad keys while the keypad modifier is set.
constexpr KeyEntry kKeypadTable[] = {
    {Qt::Key_Asterisk, vk::Multiply}, {Qt::Key_Plus, vk::Add},     {Qt::Key_Minus, vk::Subtract},
    {Qt::Key_Period, vk::Decimal},    {Qt::Key_Slash, vk::Divide},
};

// Searches in table order and returns 0 for a key that is not listed, which is why no entry may
// use 0 as its code.
int Lookup(const KeyEntry* begin, const KeyEntry* end, int qtKey) {
    for (const KeyEntry* entry = begin; entry != end; ++entry)
        if (entry->qtKey == qtKey) return entry->virtualKey;
    return 0;
}

// Ctrl with these keys types a control character (the key's ASCII code
// with bits 5 and 6 cleared).
int ControlCharacterOf(int virtualKey) {
    // 'A' is 0x41, so Ctrl+A gives 1 and Ctrl+Z gives 26.
    if (virtualKey >= 'A' && virtualKey <= 'Z') return virtualKey - 0x40;
    switch (virtualKey) {
        case vk::OemOpenBracket: return 0x1B;
        case vk::OemBackslash: return 0x1C;
        case vk::OemCloseBracket: return 0x1D;
        // This and the minus key count on CharacterOf having checked that Shift is held.
        case '6': return 0x1E;
        case vk::OemMinus: return 0x1F;
        case vk::Back: return 0x7F;
        case vk::Return: return 0x0A;
        case vk::Space: return 0x20;
        default: return -1;
    }
}

}  // namespace

TShiftState ShiftStateOf(Qt::KeyboardModifiers modifiers) {
    TShiftState shift = 0;
    if (modifiers & Qt::ShiftModifier) shift |= ssShift;
    if (modifiers & Qt::AltModifier) shift |= ssAlt;
    if (modifiers & Qt::ControlModifier) shift |= ssCtrl;
    return shift;
}

int VirtualKeyOf(const QKeyEvent& event) {
    const int key = event.key();
    // The keypad is tried first, because the general table would turn its '*' into the '8' key.
    // Keypad 7 gives 0x67, the 7 of the main row 0x37. Keypad keys not found here, such as Enter,
    // go on to the lookups below.
    if (event.modifiers() & Qt::KeypadModifier) {
        if (key >= Qt::Key_0 && key <= Qt::Key_9) return vk::Numpad0 + (key - Qt::Key_0);
        if (const int code = Lookup(std::begin(kKeypadTable), std::end(kKeypadTable), key)) return code;
    }
    // Qt numbers these keys by their ASCII codes, so they pass through unchanged.
    if ((key >= Qt::Key_A && key <= Qt::Key_Z) || (key >= Qt::Key_0 && key <= Qt::Key_9)) return key;
    // Function keys run in step in both numberings: F5 gives 0x70 + 4 = 0x74.
    if (key >= Qt::Key_F1 && key <= Qt::Key_F24) return vk::F1 + (key - Qt::Key_F1);
    return Lookup(std::begin(kKeyTable), std::end(kKeyTable), key);
}

int CharacterOf(const QKeyEvent& event) {
    const TShiftState shift = ShiftStateOf(event.modifiers());
    const int virtualKey = VirtualKeyOf(event);
    const bool ctrl = (shift & ssCtrl) != 0;
    const bool alt = (shift & ssAlt) != 0;
    if (alt && !ctrl) return -1;  // Alt chords are menu keys, they type nothing
    if (ctrl && !alt) {
        // Ctrl+6 and Ctrl+- type only with Shift held (Ctrl+^, Ctrl+_).
        if ((virtualKey == '6' || virtualKey == vk::OemMinus) && !(shift & ssShift)) return -1;
        return ControlCharacterOf(virtualKey);
    }
    // These keys have fixed bytes whatever text Qt attaches, so keypad Enter also gives 0x0D and
    // Shift+Tab gives 0x09.
    switch (virtualKey) {
        case vk::Back: return 0x08;
        case vk::Tab: return 0x09;
        case vk::Return: return 0x0D;
        case vk::Escape: return 0x1B;
        default: break;
    }
    // Plain keys and AltGr (Ctrl+Alt) type their text.
    const QString text = event.text();
    // Arrow and modifier keys carry no text and end here.
    if (text.size() != 1) return -1;
    const char16_t c = text.at(0).unicode();
    // Only printable values that fit one byte pass: 'é' (0xE9) is kept, the euro sign (0x20AC)
    // gives -1.
    if (c < 0x20 || c == 0x7F || c > 0xFF) return -1;
    return c;
}

bool DeliverKey(const QKeyEvent& event, const KeyDownLogic& keyDown, const KeyPressLogic& keyPress) {
    bool handled = false;
    int key = VirtualKeyOf(event);
    // A key without a code skips key-down, since its 0 would read as handled. It can still type:
    // 'é' has no code here but reaches the key-press logic.
    if (keyDown && key != 0) {
        keyDown(key, ShiftStateOf(event.modifiers()));
        handled = key == 0;
    }
    // Worked out from the event, not from key, so a key-down logic that sets its code to 0 does
    // not hold back the character.
    const int character = CharacterOf(event);
    if (keyPress && character >= 0) {
        char ch = static_cast<char>(character);
        keyPress(ch);
        // CharacterOf never returns 0, so a 0 here was written by the key-press logic.
        handled = handled || ch == 0;
    }
    return handled;
}

}  // namespace platform
