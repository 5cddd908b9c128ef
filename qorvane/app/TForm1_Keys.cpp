// The window previews every key before the focused control: it keeps the
// last special key for KEYPRESS, runs the twenty function keys of the
// "Function Keys" page on Ctrl (and Ctrl+Shift), lets Alt+Home jump to the
// terminal, and passes control characters typed in the command history on
// to the terminal, so that they reach the network element.
#include "app/TForm1.h"

#include "bus/MessageCatalogue.h"
#include "bus/MessageCells.h"
#include "bus/MessageController.h"
#include "CFView/TTabbedCMDFileView.h"
#include "CommandHistory/CommandHistory.h"
#include "FunctionKeys/TFunctionKeys.h"
#include "KeyAdapter.h"
#include "Terminal/TKelm.h"
#include "TVelmundIniFile.h"
#include "VariableWatch/TVariableWatch.h"

#include <QApplication>
#include <QKeyEvent>
#include <QTabWidget>

#include <array>
#include <cctype>

namespace {

// KEYPRESS codes: 128 and the key's PC scan code, by virtual-key code; -1
// for every other key.
constexpr std::array<int16_t, 136> KeyCodes() {
    std::array<int16_t, 136> codes{};
    for (int16_t& code : codes) code = -1;
    const std::pair<int, int16_t> keys[] = {{33, 201}, {34, 209}, {35, 207}, {36, 199}, {37, 203}, {38, 200},
                                            {39, 205}, {40, 208}, {45, 210}, {46, 211}};
    for (const auto& [key, code] : keys) codes[size_t(key)] = code;
    for (int f = 0; f < 10; ++f) codes[size_t(112 + f)] = int16_t(187 + f);
    return codes;
}
constexpr std::array<int16_t, 136> kKeyCodes = KeyCodes();

// What a function key's action type (or its one-letter synonym) does.
enum class KeyAction { None, HostCommand, Send, Run, Keystrokes };

KeyAction ActionOf(std::string type) {
    for (char& c : type) c = char(std::toupper(static_cast<unsigned char>(c)));
    const std::pair<const char*, KeyAction> names[] = {
        {"HOSTCMD", KeyAction::HostCommand}, {"A", KeyAction::HostCommand}, {"SEND", KeyAction::Send},
        {"S", KeyAction::Send},              {"RUN", KeyAction::Run},       {"T", KeyAction::Run},
        {"KEYSTROKES", KeyAction::Keystrokes}, {"L", KeyAction::Keystrokes}};
    for (const auto& [name, action] : names)
        if (type == name) return action;
    return KeyAction::None;
}

// F1 to F20 give 1 to 20, Shift moves 1 to 10 up to 11 to 20; 0 for
// any other key.
int FunctionKeyNumber(int virtualKey, bool shift) {
    if (virtualKey < platform::vk::F1 || virtualKey > platform::vk::F1 + 19) return 0;
    const int number = virtualKey - platform::vk::F1 + 1;
    return shift && number <= 10 ? number + 10 : number;
}

}  // namespace

int32_t TForm1::KeyCode(int virtualKey) {
    return virtualKey >= 0 && virtualKey < int(kKeyCodes.size()) ? kKeyCodes[size_t(virtualKey)] : -1;
}

// The page goes before the watch; its keys come from the session's settings.
void TForm1::BuildFunctionKeysPane() {
    FunctionKeys1 = new TFunctionKeys(TabPane);
    TabPane->insertTab(TabPane->indexOf(VariableWatch1), FunctionKeys1, "Function Keys");
    FunctionKeys1->Loaded();
}

// True when the key was used up here.
bool TForm1::FormKeyDown(QKeyEvent& event) {
    const int virtualKey = platform::VirtualKeyOf(event);
    const platform::TShiftState shift = platform::ShiftStateOf(event.modifiers());
    const bool ctrl = event.modifiers() & Qt::ControlModifier;
    const bool withShift = event.modifiers() & Qt::ShiftModifier;
    lastKey = KeyCode(virtualKey);

    if (virtualKey == platform::vk::Home && (event.modifiers() & Qt::AltModifier)) Kelm->setFocus();

    const int functionKey = FunctionKeyNumber(virtualKey, withShift);
    if (functionKey != 0 && ctrl) {
        std::string type, action;
        if (!FunctionKeys1->GetKey(functionKey, type, action)) return false;
        RunFunctionKey(type, action);
        return true;
    }

    // Control characters typed in the command history go to the terminal,
    // all but the flow-control keys S and Q.
    if (Kelm->hasFocus()) return false;
    if (ctrl && virtualKey == 'H' && Editor()->Focused()) return false;
    const bool controlLetter = ctrl && ((virtualKey >= 0x41 && virtualKey <= 0x5D) ||
                                        (withShift && (virtualKey == 0x36 || virtualKey == 0x2D)));
    if (!controlLetter) return false;
    QWidget* focus = QApplication::focusWidget();
    const bool inHistory = (focus != nullptr && (focus == CommandHistory1 || CommandHistory1->isAncestorOf(focus))) ||
                           (TabPane->hasFocus() && TabPane->currentWidget() == CommandHistory1);
    if (!inHistory || virtualKey == 'S' || virtualKey == 'Q') return false;
    int key = virtualKey;
    Kelm->KeyDown(key, shift);
    return false;
}

void TForm1::RunFunctionKey(const std::string& type, const std::string& action) {
    ZELmessage* message = nullptr;
    int32_t queue = msg::CommQueue;
    switch (ActionOf(type)) {
    case KeyAction::HostCommand:
        message = bus_->GetMessage(msg::Comm::HostCommand);
        msg::SetText(*message, 0, action);
        msg::SetInt(*message, 1, 0);
        break;
    case KeyAction::Send:
        message = bus_->GetMessage(msg::Comm::Send);
        msg::SetText(*message, 0, action);
        break;
    case KeyAction::Keystrokes:
        message = bus_->GetMessage(msg::Comm::SendBytes);
        msg::SetText(*message, 0, action);
        break;
    case KeyAction::Run:
        showActionScript = sessionSettings_.showAltGEtcScriptFiles;
        actionScriptStarted = true;
        run_.NoteRunStarted();
        message = bus_->GetMessage(msg::User::RunCommandLine);
        msg::SetText(*message, 0, action);
        queue = msg::UserQueue;
        break;
    case KeyAction::None: return;
    }
    if (!bus_->Post(queue, message, true)) bus_->ReleaseMessage(message);
}

// MAIN 260, FUNKEY: a0 key number, a1 type, a2 action text, a3 description;
// false for a key outside 1 to 20, an empty type clears the key.
void TForm1::SetFunctionKey(ZELmessage& message) {
    AnswerScript(FunctionKeys1->SetKey(msg::GetInt(message, 0), msg::GetText(message, 1), msg::GetText(message, 2),
                                       msg::GetText(message, 3)));
}
