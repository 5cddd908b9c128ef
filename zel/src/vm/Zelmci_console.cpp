// Window, console and output keywords: panes and windows of the application,
// files opened for the user, the terminal log, keys and lines of input,
// drawing on the console, and the comment, display and debug output.
//
// Window and console keywords are host requests in the register convention of
// the host service keywords (see Zelmci_host.cpp); the output keywords write
// through the host's Output and Debug operations directly.
//
// INKEY and INPUT wait for the user. When the user cancels, the application
// rewinds the engine onto the instruction and pauses it before it answers; the
// keyword then leaves its arguments on the value stack, so that resuming runs
// it again with the same arguments. In every other outcome it removes them.
#include "Zelmci.h"
#include "Zelcomon_truth.h"

#include "LittleEndian.h"
#include "Zelmagic_opcodes.h"
#include "Zelenginehost.h"
#include "zel_codes.h"
#include "Zelstrms.h"

namespace {


using zeltruth::True;
using zeltruth::False;

// Output targets of ZEL::Output.
constexpr int32_t CurrentWindow = 0;
constexpr int32_t TerminalOnly = 1;



// ---------------------------------------------------------------- windows

void mci_TITLE(ZELmci& vm) { vm.TextRequest(ZELgroup::Terminal, ZELrequest::Title); }

void mci_LOG(ZELmci& vm) { vm.TextRequest(ZELgroup::Terminal, ZELrequest::Log); }

void mci_SETDEST(ZELmci& vm) { vm.TextRequest(ZELgroup::Terminal, ZELrequest::SetDest); }

void mci_CLOSE(ZELmci& vm) { vm.OptionalTextRequest(ZELgroup::Terminal, ZELrequest::Close); }

void mci_WINDEND(ZELmci& vm) { vm.PlainRequest(ZELgroup::Terminal, ZELrequest::WindEnd); }

void mci_HIDE(ZELmci& vm) { vm.PlainRequest(ZELgroup::Terminal, ZELrequest::Hide); }

void mci_UNHIDE(ZELmci& vm) { vm.PlainRequest(ZELgroup::Terminal, ZELrequest::Unhide); }

void mci_HIDETERM(ZELmci& vm) { vm.PlainRequest(ZELgroup::Terminal, ZELrequest::HideTerm); }

void mci_UNHIDETERM(ZELmci& vm) { vm.PlainRequest(ZELgroup::Terminal, ZELrequest::UnhideTerm); }

void mci_HIDECMDHIST(ZELmci& vm) { vm.PlainRequest(ZELgroup::Terminal, ZELrequest::HideCmdHist); }

void mci_UNHIDECMDHIST(ZELmci& vm) { vm.PlainRequest(ZELgroup::Terminal, ZELrequest::UnhideCmdHist); }

void mci_DTRBREAK(ZELmci& vm) { vm.PlainRequest(ZELgroup::Terminal, ZELrequest::DtrBreak); }

void mci_PRINTER(ZELmci& vm) { vm.SwitchRequest(ZELgroup::Terminal, ZELrequest::Printer); }

void mci_ESCKEY(ZELmci& vm) { vm.SwitchRequest(ZELgroup::Terminal, ZELrequest::EscKey); }

void mci_SELPRINT(ZELmci& vm) { vm.IntegerRequest(ZELgroup::Terminal, ZELrequest::SelPrint); }

void mci_KEYTIMEOUT(ZELmci& vm) { vm.IntegerRequest(ZELgroup::Terminal, ZELrequest::KeyTimeout); }

void mci_GETDEST(ZELmci& vm) { vm.TextAnswer(ZELgroup::Terminal, ZELrequest::GetDest, 0); }

void mci_GETHEADER(ZELmci& vm) { vm.TextAnswer(ZELgroup::Terminal, ZELrequest::GetHeader, 0); }

void mci_GETPRINT(ZELmci& vm) { vm.IntegerAnswer(ZELgroup::Terminal, ZELrequest::GetPrint, 0); }

// A file for the user's editor or viewer, at a line (1 when omitted).
void FileRequest(ZELmci& vm, const char* keyword) {
    const int32_t count = vm.Pop();
    vm.Register(0) = vm.PopString();
    vm.Register(1).SetIntegerBytes(count >= 2 ? vm.Pop() : 1);
    if (count > 2) vm.Stack().discard(count - 2);
    vm.AskHost(ZELgroup::Terminal, keyword, 2);
}

void mci_EDITFILE(ZELmci& vm) { FileRequest(vm, ZELrequest::EditFile); }

void mci_VIEWFILE(ZELmci& vm) { FileRequest(vm, ZELrequest::ViewFile); }

// The log's text in register 0; the optional boolean variable tells whether
// register 1 holds a non-zero integer. A refusal leaves the variable alone.
void LogAnswer(ZELmci& vm, const char* keyword) {
    const int32_t count = vm.Pop();
    const int32_t variable = count >= 1 ? vm.Pop() : -1;
    if (count > 1) vm.Stack().discard(count - 1);
    if (!vm.AskHost(ZELgroup::Terminal, keyword, 0)) {
        vm.PushString(ZELstring());
        return;
    }
    if (variable >= 0) vm.WriteInteger(variable, vm.Register(1).IntegerBytes() != 0 ? True : False);
    vm.PushString(vm.Register(0));
}

void mci_GETLOG(ZELmci& vm) { LogAnswer(vm, ZELrequest::GetLog); }

void mci_GETEVENTLOG(ZELmci& vm) { LogAnswer(vm, ZELrequest::GetEventLog); }

void mci_CMDHIST(ZELmci& vm) {
    const int32_t count = vm.Pop();
    vm.Register(0) = vm.PopString();
    vm.Register(1) = count >= 2 ? vm.PopString() : ZELstring("R");
    if (count > 2) vm.Stack().discard(count - 2);
    vm.AskHost(ZELgroup::Terminal, ZELrequest::CmdHist, 2);
}

// The variable's value is offered to the user and the variable emptied, so a
// refusal leaves it empty.
void mci_SELFILE(ZELmci& vm) {
    const int32_t count = vm.Pop();
    const int32_t variable = vm.Pop();
    ZELstring prompt;
    prompt.Clear();
    if (count >= 2) prompt = vm.PopString();
    if (count > 2) vm.Stack().discard(count - 2);
    if (!vm.ReadString(variable, vm.Register(0))) return;
    vm.Register(1) = prompt;
    if (!vm.StoreString(variable, ZELstring())) return;
    if (vm.AskHost(ZELgroup::Terminal, ZELrequest::SelFile, 2)) vm.StoreString(variable, vm.Register(0));
}

// A key code of 0 or more means a key was pressed.
void mci_KEYPRESS(ZELmci& vm) {
    const int32_t count = vm.Pop();
    const int32_t variable = count >= 1 ? vm.Pop() : -1;
    if (count > 1) vm.Stack().discard(count - 1);
    if (!vm.AskHost(ZELgroup::Terminal, ZELrequest::KeyPress, 0)) {
        vm.Push(False);
        return;
    }
    const int32_t key = vm.Register(0).IntegerBytes();
    if (variable >= 0) vm.WriteInteger(variable, key >= 0 ? key : 0);
    vm.Push(key >= 0 ? True : False);
}

// WINDOW alone sends -1, WINDOW(ON) 1 and WINDOW(OFF) 0.
void mci_WINDOW(ZELmci& vm) {
    const int32_t count = vm.Pop();
    const int32_t mode = count >= 1 ? (vm.Pop() != 0 ? 1 : 0) : -1;
    if (count > 1) vm.Stack().discard(count - 1);
    vm.Register(0).SetIntegerBytes(mode);
    vm.AskHost(ZELgroup::Terminal, ZELrequest::Window, 1);
}

void mci_BELL(ZELmci& vm) {
    const int32_t count = vm.Pop();
    const int32_t tone = count >= 1 ? vm.Pop() : 0;
    if (count > 1) vm.Stack().discard(count - 1);
    vm.Register(0).Clear();
    vm.Register(0).SetIntegerBytes(tone);
    vm.AskHost(ZELgroup::Terminal, ZELrequest::Bell, 1);
}

// The one request of this group with a code of its own on a refusal.
void mci_BAUD(ZELmci& vm) {
    const int32_t count = vm.Pop();
    constexpr int32_t Fields = 5;
    for (int32_t i = 0; i < Fields; ++i) vm.Register(i).Clear();
    vm.Register(0).SetIntegerBytes(vm.Pop());
    vm.Register(1).SetIntegerBytes(count >= 2 ? vm.Pop() : -1);
    vm.Register(2).SetIntegerBytes(count >= 3 ? vm.Pop() : -1);
    if (count > 3) vm.Stack().discard(count - 3);
    if (!vm.Host().HostRequest(ZELgroup::Console, ZELstring(ZELrequest::Baud), 3)) vm.SetError(ZELerror::BaudFailed);
}

// ---------------------------------------------------------------- console

void mci_CLRSCR(ZELmci& vm) {
    const int32_t count = vm.Pop();
    const bool force = count >= 1 && vm.Pop() != 0;
    if (count > 1) vm.Stack().discard(count - 1);
    vm.Register(0).SetIntegerBytes(force ? True : False);
    vm.AskHost(ZELgroup::Console, ZELrequest::ClrScr, 1);
}

// Integers in argument order after the mode word: BOX left, top, right,
// bottom; CUP column, row.
void DrawRequest(ZELmci& vm, const char* mode, int32_t integers) {
    vm.Register(0) = mode;
    for (int32_t i = 1; i <= integers; ++i) vm.Register(i).SetIntegerBytes(vm.Pop());
    vm.AskHost(ZELgroup::Console, ZELrequest::Draw, integers + 1);
}

void mci_DRAWBOX(ZELmci& vm) { DrawRequest(vm, ZELrequest::DrawBox, 4); }

void mci_DRAWCUP(ZELmci& vm) { DrawRequest(vm, ZELrequest::DrawCursor, 2); }

void mci_DRAWATTR(ZELmci& vm) { vm.TextRequest(ZELgroup::Console, ZELrequest::Draw); }

void mci_DRAWTEXT(ZELmci& vm) {
    ZELstring text;
    vm.PopAsText(text);
    vm.Host().Output(text, false, CurrentWindow);
}

void mci_UPPERCASEINPUT(ZELmci& vm) { vm.SetUpperCaseInput(vm.Pop() != 0); }

// "N" pauses the script; so does a refusal, with the error flag raised.
void mci_PROMPT(ZELmci& vm) {
    vm.Register(0) = "Continue execution [Y/N] ?";
    if (!vm.AskHost(ZELgroup::Console, ZELrequest::Prompt, 1)) {
        vm.Halt(true);
        return;
    }
    vm.Register(0).ToUpper();
    if (vm.Register(0).Equals("N")) vm.Halt(true);
}

// ---------------------------------------------------------------- input

// INKEY and INPUT: `entries` value-stack entries (count word included) hold
// the arguments; they go unless the engine was rewound.
void FinishInput(ZELmci& vm, int32_t instruction, int32_t entries) {
    if (!vm.Rewound(instruction)) vm.Stack().discard(entries);
}

// INKEY [variable [, prompt]]: a key in register 0 goes into the variable
// (upper-cased when upper-case input is on). The arguments are read in place
// and stay on the value stack only for the retry after a cancel.
void mci_INKEY(ZELmci& vm) {
    const int32_t instruction = vm.InstructionStart();
    const int32_t count = vm.PeekInteger(0);
    const int32_t variable = count >= 1 ? vm.PeekInteger(1) : -1;
    vm.Register(0).Clear();
    if (count >= 2) vm.Register(0) = vm.StackString(2);
    const bool answered = vm.AskHost(ZELgroup::Console, ZELrequest::InKey, 1);
    if (answered && !vm.Rewound(instruction) && !vm.Register(0).IsEmpty() && variable >= 0) {
        if (vm.UpperCaseInput()) vm.Register(0).ToUpper();
        vm.StoreString(variable, vm.Register(0));
    }
    FinishInput(vm, instruction, count + 1);
}

// INPUT variable [, prompt [, obfuscate]]: the application shows the
// variable's value as the default and answers register 1 = 1 with the line in
// register 0 when the user confirmed it.
void mci_INPUT(ZELmci& vm) {
    const int32_t instruction = vm.InstructionStart();
    const int32_t count = vm.PeekInteger(0);
    const int32_t variable = vm.PeekInteger(1);
    vm.Register(0).Clear();
    if (count >= 2) vm.Register(0) = vm.StackString(2);
    vm.Register(1).SetIntegerBytes(count >= 3 && vm.PeekInteger(3) != 0 ? True : False);
    if (!vm.ReadString(variable, vm.Register(2))) return;
    vm.Register(3).SetIntegerBytes(vm.UpperCaseInput() ? True : False);
    if (vm.AskHost(ZELgroup::Console, ZELrequest::Input, 4)) {
        if (!vm.Rewound(instruction) && vm.Register(1).IntegerBytes() == 1) vm.StoreString(variable, vm.Register(0));
        vm.Register(1).Clear();
    }
    FinishInput(vm, instruction, count + 1);
}

// ---------------------------------------------------------------- output

void WriteOutput(ZELmci& vm, const ZELstring& text, bool lineEnd, int32_t target) {
    vm.Host().Output(text, lineEnd, target);
}

void WriteDebug(ZELmci& vm, const ZELstring& text, bool lineEnd, int32_t level) {
    vm.Host().Debug(level, text, lineEnd);
}

// The output keywords: typed values joined into lines of at most 255
// characters, each full line handed to `write` without a line end and the
// rest with one when lineEnd is set.
void JoinValues(ZELmci& vm, int32_t values, bool lineEnd,
                void (*write)(ZELmci& vm, const ZELstring& text, bool lineEnd, int32_t target), int32_t target) {
    ZELstring line, piece;
    for (int32_t i = 0; i < values; ++i) {
        vm.PopAsText(piece);
        if (line.Length() + piece.Length() > ZELstring::MaxLength) {
            write(vm, line, false, target);
            line.Clear();
        }
        line.Append(piece);
    }
    write(vm, line, lineEnd, target);
}

void OutputValues(ZELmci& vm, bool lineEnd, int32_t target) {
    const int32_t count = vm.Pop();
    JoinValues(vm, count / 2, lineEnd, WriteOutput, target);
    vm.Stack().discard(count % 2);
}

void mci_COMMENT(ZELmci& vm) { OutputValues(vm, true, CurrentWindow); }

void mci_COMMENTTML(ZELmci& vm) { OutputValues(vm, true, TerminalOnly); }

void mci_DISPLAY(ZELmci& vm) { OutputValues(vm, false, CurrentWindow); }

// DEBUG level, values: nothing at all above the host's verbosity.
void mci_DEBUG(ZELmci& vm) {
    const int32_t count = vm.Pop();
    const int32_t level = vm.Pop();
    if (level > vm.Host().Verbosity) {
        vm.Stack().discard(count - 1);
        return;
    }
    JoinValues(vm, (count - 1) / 2, true, WriteDebug, level);
    vm.Stack().discard((count - 1) % 2);
}

// ---------------------------------------------------------------- streams

// The name of the stream behind a handle, the source its messages report; a
// stream in error still answers its name.
void mci_STREAMLASTMSGSRC(ZELmci& vm) {
    const int32_t handle = vm.Pop();
    lbstream* stream = nullptr;
    ZELstring source;
    source.Clear();
    if (!vm.Streams().Find(handle, stream)) {
        vm.SetError(ZELerror::BadStreamHandle);
        vm.PushString(source);
        return;
    }
    if (const char* name = stream->name()) source = name;
    if (stream->getstatus() < 0) vm.SetError(ZELerror::StreamError);
    vm.PushString(source);
}

// ---------------------------------------------------------------- SNMP

// This program sends and receives no traps: the send answers 1 (sent), the
// receive -1 (nothing received) and writes no variable.
void mci_SNMPSENDTRAP(ZELmci& vm) {
    const int32_t count = vm.Pop();
    vm.Stack().discard(count);
    vm.Push(1);
}

void mci_SNMPRECVTRAP(ZELmci& vm) {
    constexpr int32_t Arguments = 5;
    vm.Stack().discard(Arguments);
    vm.Push(-1);
}

}  // namespace

std::span<const ZELmcirow> zelmci::ConsoleKeywords() {
    static const ZELmcirow rows[] = {
        {OP_EDITFILE, mci_EDITFILE},
        {OP_VIEWFILE, mci_VIEWFILE},
        {OP_LOG, mci_LOG},
        {OP_CLOSE, mci_CLOSE},
        {OP_GETLOG, mci_GETLOG},
        {OP_GETEVENTLOG, mci_GETEVENTLOG},
        {OP_CMDHIST, mci_CMDHIST},
        {OP_SELFILE, mci_SELFILE},
        {OP_KEYPRESS, mci_KEYPRESS},
        {OP_TITLE, mci_TITLE},
        {OP_WINDOW, mci_WINDOW},
        {OP_WINDEND, mci_WINDEND},
        {OP_PRINTER, mci_PRINTER},
        {OP_ESCKEY, mci_ESCKEY},
        {OP_HIDE, mci_HIDE},
        {OP_UNHIDE, mci_UNHIDE},
        {OP_HIDETERM, mci_HIDETERM},
        {OP_UNHIDETERM, mci_UNHIDETERM},
        {OP_HIDECMDHIST, mci_HIDECMDHIST},
        {OP_UNHIDECMDHIST, mci_UNHIDECMDHIST},
        {OP_SETDEST, mci_SETDEST},
        {OP_GETDEST, mci_GETDEST},
        {OP_GETHEADER, mci_GETHEADER},
        {OP_SELPRINT, mci_SELPRINT},
        {OP_GETPRINT, mci_GETPRINT},
        {OP_DTRBREAK, mci_DTRBREAK},
        {OP_KEYTIMEOUT, mci_KEYTIMEOUT},
        {OP_BELL, mci_BELL},
        {OP_BAUD, mci_BAUD},
        {OP_INKEY, mci_INKEY},
        {OP_INPUT, mci_INPUT},
        {OP_PROMPT, mci_PROMPT},
        {OP_CLRSCR, mci_CLRSCR},
        {OP_DRAWBOX, mci_DRAWBOX},
        {OP_DRAWCUP, mci_DRAWCUP},
        {OP_DRAWATTR, mci_DRAWATTR},
        {OP_DRAWTEXT, mci_DRAWTEXT},
        {OP_COMMENT, mci_COMMENT},
        {OP_COMMENTTML, mci_COMMENTTML},
        {OP_DISPLAY, mci_DISPLAY},
        {OP_DEBUG, mci_DEBUG},
        {OP_UPPERCASEINPUT, mci_UPPERCASEINPUT},
        {OP_SNMPSENDTRAP, mci_SNMPSENDTRAP},
        {OP_SNMPRECVTRAP, mci_SNMPRECVTRAP},
        {OP_STREAMLASTMSGSRC, mci_STREAMLASTMSGSRC},
    };
    return rows;
}
