// The one table of requests: every request a user script or an automation
// client can make of the main window, with its MAIN number, the keyword a
// script asks it by, how it is handled, the answer registers it fills and
// who may send it. The script host routes keywords by it, the main window
// dispatches, forwards and completes by it; a request it does not hold is
// refused at once.
#pragma once

#include <cstdint>
#include <span>

#include "Zelcomon_string.h"

namespace msg {

enum class Handling : uint8_t {
    Window,                 // the main window does the work and answers
    ForwardWithCompletion,  // retyped to the COMM code; answered when its completion arrives
    ForwardAnswered,        // retyped to the COMM code; answered with success at once
    ArmCompletion,          // nothing is posted; answered when the completion arrives
    ScriptRun,              // run by the script thread (USER 37); completed when the run ends (271)
    ScriptHost,             // the script host answers itself; nothing reaches the window
};

// Who may send a request: a user script's keyword (answered by signalling
// USER) or an automation client's job (completed to the client, AUTO
// signalled).
enum Senders : uint8_t { FromScript = 1, FromAutomation = 2 };

// How the script host makes a keyword's request.
enum class KeywordCall : uint8_t {
    Registers,    // registers 0..4 go as a0..a4
    NoArguments,  // the menus read the script's data themselves
    AfterPause,   // KEYPRESS: a short pause lets a key arrive first
    AnswerTrue,   // TITLE: nothing to do, success
    EditFile,     // EDITFILE and VIEWFILE start the editor
};

// The answer registers of GETALLMODES: register 0 the count, then one per mode.
constexpr int8_t kRegisterPerMode = -1;

struct Request {
    int32_t number = 0;        // MAIN; 0 for a keyword the script host answers itself
    int32_t keywordClass = 0;  // the keyword group a script asks under; 0 for automation
    const char* keyword = nullptr;  // the name a script asks by; null for automation
    Handling handling = Handling::Window;
    int32_t commCode = 0;      // 0 when nothing goes to COMM
    int32_t completion = 0;    // 0 when answered without a completion
    // Answer registers filled from register 0 on: for a completion its a2
    // and a3; for the window's own answer what it writes.
    int8_t registers = 0;
    uint8_t senders = FromScript;
    KeywordCall call = KeywordCall::Registers;
    bool hostCommand = false;  // a1 := int -1, the terminal scrolls to its end, the command kept for help
    bool focusOnCompletion = false;  // the terminal takes the focus when the completion arrives

    bool FromAutomationOnly() const { return senders == FromAutomation; }
};

// Every entry, in MAIN number order (the script host's own keywords last).
std::span<const Request> Requests();

// The entry of a MAIN request number; null for a number that is not a
// request. A number with two keywords (MENU, MENUARRAY) gives the first.
const Request* FindRequest(int32_t number);

// The entry of a script keyword asked under its class; the name compares
// exactly (case and length). Null when the class has no such keyword.
const Request* FindKeywordRequest(int32_t keywordClass, const ZELstring& keyword);

// An entry answered by the completion `number`, or null when the number is
// no completion. Entries that share a completion fill the same registers.
const Request* FindCompletion(int32_t number);
inline bool IsCompletion(int32_t number) { return FindCompletion(number) != nullptr; }

}  // namespace msg
