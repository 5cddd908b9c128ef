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
#include "Zelrteng.h"
#include "Zelcomon_truth.h"

#include "LittleEndian.h"
#include "Zelmagic_opcodes.h"
#include "zel.h"
#include "zel_codes.h"

namespace {


using zeltruth::True;
using zeltruth::False;

// Output targets of ZEL::Output.
constexpr int32_t CurrentWindow = 0;
constexpr int32_t TerminalOnly = 1;

const ZELrteng::HandlerRow kConsoleHandlers[] = {
    {OP_EDITFILE, &ZELrteng::Instruction<&ZELrteng::mci_EDITFILE>},
    {OP_VIEWFILE, &ZELrteng::Instruction<&ZELrteng::mci_VIEWFILE>},
    {OP_LOG, &ZELrteng::Instruction<&ZELrteng::mci_LOG>},
    {OP_CLOSE, &ZELrteng::Instruction<&ZELrteng::mci_CLOSE>},
    {OP_GETLOG, &ZELrteng::Instruction<&ZELrteng::mci_GETLOG>},
    {OP_GETEVENTLOG, &ZELrteng::Instruction<&ZELrteng::mci_GETEVENTLOG>},
    {OP_CMDHIST, &ZELrteng::Instruction<&ZELrteng::mci_CMDHIST>},
    {OP_SELFILE, &ZELrteng::Instruction<&ZELrteng::mci_SELFILE>},
    {OP_KEYPRESS, &ZELrteng::Instruction<&ZELrteng::mci_KEYPRESS>},
    {OP_TITLE, &ZELrteng::Instruction<&ZELrteng::mci_TITLE>},
    {OP_WINDOW, &ZELrteng::Instruction<&ZELrteng::mci_WINDOW>},
    {OP_WINDEND, &ZELrteng::Instruction<&ZELrteng::mci_WINDEND>},
    {OP_PRINTER, &ZELrteng::Instruction<&ZELrteng::mci_PRINTER>},
    {OP_ESCKEY, &ZELrteng::Instruction<&ZELrteng::mci_ESCKEY>},
    {OP_HIDE, &ZELrteng::Instruction<&ZELrteng::mci_HIDE>},
    {OP_UNHIDE, &ZELrteng::Instruction<&ZELrteng::mci_UNHIDE>},
    {OP_HIDETERM, &ZELrteng::Instruction<&ZELrteng::mci_HIDETERM>},
    {OP_UNHIDETERM, &ZELrteng::Instruction<&ZELrteng::mci_UNHIDETERM>},
    {OP_HIDECMDHIST, &ZELrteng::Instruction<&ZELrteng::mci_HIDECMDHIST>},
    {OP_UNHIDECMDHIST, &ZELrteng::Instruction<&ZELrteng::mci_UNHIDECMDHIST>},
    {OP_SETDEST, &ZELrteng::Instruction<&ZELrteng::mci_SETDEST>},
    {OP_GETDEST, &ZELrteng::Instruction<&ZELrteng::mci_GETDEST>},
    {OP_GETHEADER, &ZELrteng::Instruction<&ZELrteng::mci_GETHEADER>},
    {OP_SELPRINT, &ZELrteng::Instruction<&ZELrteng::mci_SELPRINT>},
    {OP_GETPRINT, &ZELrteng::Instruction<&ZELrteng::mci_GETPRINT>},
    {OP_DTRBREAK, &ZELrteng::Instruction<&ZELrteng::mci_DTRBREAK>},
    {OP_KEYTIMEOUT, &ZELrteng::Instruction<&ZELrteng::mci_KEYTIMEOUT>},
    {OP_BELL, &ZELrteng::Instruction<&ZELrteng::mci_BELL>},
    {OP_BAUD, &ZELrteng::Instruction<&ZELrteng::mci_BAUD>},
    {OP_INKEY, &ZELrteng::Instruction<&ZELrteng::mci_INKEY>},
    {OP_INPUT, &ZELrteng::Instruction<&ZELrteng::mci_INPUT>},
    {OP_PROMPT, &ZELrteng::Instruction<&ZELrteng::mci_PROMPT>},
    {OP_CLRSCR, &ZELrteng::Instruction<&ZELrteng::mci_CLRSCR>},
    {OP_DRAWBOX, &ZELrteng::Instruction<&ZELrteng::mci_DRAWBOX>},
    {OP_DRAWCUP, &ZELrteng::Instruction<&ZELrteng::mci_DRAWCUP>},
    {OP_DRAWATTR, &ZELrteng::Instruction<&ZELrteng::mci_DRAWATTR>},
    {OP_DRAWTEXT, &ZELrteng::Instruction<&ZELrteng::mci_DRAWTEXT>},
    {OP_COMMENT, &ZELrteng::Instruction<&ZELrteng::mci_COMMENT>},
    {OP_COMMENTTML, &ZELrteng::Instruction<&ZELrteng::mci_COMMENTTML>},
    {OP_DISPLAY, &ZELrteng::Instruction<&ZELrteng::mci_DISPLAY>},
    {OP_DEBUG, &ZELrteng::Instruction<&ZELrteng::mci_DEBUG>},
    {OP_UPPERCASEINPUT, &ZELrteng::Instruction<&ZELrteng::mci_UPPERCASEINPUT>},
    {OP_SNMPSENDTRAP, &ZELrteng::Instruction<&ZELrteng::mci_SNMPSENDTRAP>},
    {OP_SNMPRECVTRAP, &ZELrteng::Instruction<&ZELrteng::mci_SNMPRECVTRAP>},
    {OP_STREAMLASTMSGSRC, &ZELrteng::Instruction<&ZELrteng::mci_STREAMLASTMSGSRC>},
};

}  // namespace

std::span<const ZELrteng::HandlerRow> ZELrteng::ConsoleHandlers() { return kConsoleHandlers; }

// ---------------------------------------------------------------- windows

void ZELrteng::mci_TITLE() { TextRequest(ZELgroup::Terminal, ZELrequest::Title); }

void ZELrteng::mci_LOG() { TextRequest(ZELgroup::Terminal, ZELrequest::Log); }

void ZELrteng::mci_SETDEST() { TextRequest(ZELgroup::Terminal, ZELrequest::SetDest); }

void ZELrteng::mci_CLOSE() { OptionalTextRequest(ZELgroup::Terminal, ZELrequest::Close); }

void ZELrteng::mci_WINDEND() { PlainRequest(ZELgroup::Terminal, ZELrequest::WindEnd); }

void ZELrteng::mci_HIDE() { PlainRequest(ZELgroup::Terminal, ZELrequest::Hide); }

void ZELrteng::mci_UNHIDE() { PlainRequest(ZELgroup::Terminal, ZELrequest::Unhide); }

void ZELrteng::mci_HIDETERM() { PlainRequest(ZELgroup::Terminal, ZELrequest::HideTerm); }

void ZELrteng::mci_UNHIDETERM() { PlainRequest(ZELgroup::Terminal, ZELrequest::UnhideTerm); }

void ZELrteng::mci_HIDECMDHIST() { PlainRequest(ZELgroup::Terminal, ZELrequest::HideCmdHist); }

void ZELrteng::mci_UNHIDECMDHIST() { PlainRequest(ZELgroup::Terminal, ZELrequest::UnhideCmdHist); }

void ZELrteng::mci_DTRBREAK() { PlainRequest(ZELgroup::Terminal, ZELrequest::DtrBreak); }

void ZELrteng::mci_PRINTER() { SwitchRequest(ZELgroup::Terminal, ZELrequest::Printer); }

void ZELrteng::mci_ESCKEY() { SwitchRequest(ZELgroup::Terminal, ZELrequest::EscKey); }

void ZELrteng::mci_SELPRINT() { IntegerRequest(ZELgroup::Terminal, ZELrequest::SelPrint); }

void ZELrteng::mci_KEYTIMEOUT() { IntegerRequest(ZELgroup::Terminal, ZELrequest::KeyTimeout); }

void ZELrteng::mci_GETDEST() { TextAnswer(ZELgroup::Terminal, ZELrequest::GetDest, 0); }

void ZELrteng::mci_GETHEADER() { TextAnswer(ZELgroup::Terminal, ZELrequest::GetHeader, 0); }

void ZELrteng::mci_GETPRINT() { IntegerAnswer(ZELgroup::Terminal, ZELrequest::GetPrint, 0); }

// A file for the user's editor or viewer, at a line (1 when omitted).
void ZELrteng::FileRequest(const char* keyword) {
    const int32_t count = Pop();
    Register(0) = PopString();
    Register(1).SetIntegerBytes(count >= 2 ? Pop() : 1);
    if (count > 2) valueStack->discard(count - 2);
    AskHost(ZELgroup::Terminal, keyword, 2);
}

void ZELrteng::mci_EDITFILE() { FileRequest(ZELrequest::EditFile); }

void ZELrteng::mci_VIEWFILE() { FileRequest(ZELrequest::ViewFile); }

// The log's text in register 0; the optional boolean variable tells whether
// register 1 holds a non-zero integer. A refusal leaves the variable alone.
void ZELrteng::LogAnswer(const char* keyword) {
    const int32_t count = Pop();
    const int32_t variable = count >= 1 ? Pop() : -1;
    if (count > 1) valueStack->discard(count - 1);
    if (!AskHost(ZELgroup::Terminal, keyword, 0)) {
        PushString(ZELstring());
        return;
    }
    if (variable >= 0) WriteInteger(variable, Register(1).IntegerBytes() != 0 ? True : False);
    PushString(Register(0));
}

void ZELrteng::mci_GETLOG() { LogAnswer(ZELrequest::GetLog); }

void ZELrteng::mci_GETEVENTLOG() { LogAnswer(ZELrequest::GetEventLog); }

void ZELrteng::mci_CMDHIST() {
    const int32_t count = Pop();
    Register(0) = PopString();
    Register(1) = count >= 2 ? PopString() : ZELstring("R");
    if (count > 2) valueStack->discard(count - 2);
    AskHost(ZELgroup::Terminal, ZELrequest::CmdHist, 2);
}

// The variable's value is offered to the user and the variable emptied, so a
// refusal leaves it empty.
void ZELrteng::mci_SELFILE() {
    const int32_t count = Pop();
    const int32_t variable = Pop();
    ZELstring prompt;
    prompt.Clear();
    if (count >= 2) prompt = PopString();
    if (count > 2) valueStack->discard(count - 2);
    if (!ReadString(variable, Register(0))) return;
    Register(1) = prompt;
    if (!StoreString(variable, ZELstring())) return;
    if (AskHost(ZELgroup::Terminal, ZELrequest::SelFile, 2)) StoreString(variable, Register(0));
}

// A key code of 0 or more means a key was pressed.
void ZELrteng::mci_KEYPRESS() {
    const int32_t count = Pop();
    const int32_t variable = count >= 1 ? Pop() : -1;
    if (count > 1) valueStack->discard(count - 1);
    if (!AskHost(ZELgroup::Terminal, ZELrequest::KeyPress, 0)) {
        Push(False);
        return;
    }
    const int32_t key = Register(0).IntegerBytes();
    if (variable >= 0) WriteInteger(variable, key >= 0 ? key : 0);
    Push(key >= 0 ? True : False);
}

// WINDOW alone sends -1, WINDOW(ON) 1 and WINDOW(OFF) 0.
void ZELrteng::mci_WINDOW() {
    const int32_t count = Pop();
    const int32_t mode = count >= 1 ? (Pop() != 0 ? 1 : 0) : -1;
    if (count > 1) valueStack->discard(count - 1);
    Register(0).SetIntegerBytes(mode);
    AskHost(ZELgroup::Terminal, ZELrequest::Window, 1);
}

void ZELrteng::mci_BELL() {
    const int32_t count = Pop();
    const int32_t tone = count >= 1 ? Pop() : 0;
    if (count > 1) valueStack->discard(count - 1);
    Register(0).Clear();
    Register(0).SetIntegerBytes(tone);
    AskHost(ZELgroup::Terminal, ZELrequest::Bell, 1);
}

// The one request of this group with a code of its own on a refusal.
void ZELrteng::mci_BAUD() {
    const int32_t count = Pop();
    constexpr int32_t Fields = 5;
    for (int32_t i = 0; i < Fields; ++i) Register(i).Clear();
    Register(0).SetIntegerBytes(Pop());
    Register(1).SetIntegerBytes(count >= 2 ? Pop() : -1);
    Register(2).SetIntegerBytes(count >= 3 ? Pop() : -1);
    if (count > 3) valueStack->discard(count - 3);
    if (!host->HostRequest(ZELgroup::Console, ZELstring(ZELrequest::Baud), 3)) SetError(ZELerror::BaudFailed);
}

// ---------------------------------------------------------------- console

void ZELrteng::mci_CLRSCR() {
    const int32_t count = Pop();
    const bool force = count >= 1 && Pop() != 0;
    if (count > 1) valueStack->discard(count - 1);
    Register(0).SetIntegerBytes(force ? True : False);
    AskHost(ZELgroup::Console, ZELrequest::ClrScr, 1);
}

// Integers in argument order after the mode word: BOX left, top, right,
// bottom; CUP column, row.
void ZELrteng::DrawRequest(const char* mode, int32_t integers) {
    Register(0) = mode;
    for (int32_t i = 1; i <= integers; ++i) Register(i).SetIntegerBytes(Pop());
    AskHost(ZELgroup::Console, ZELrequest::Draw, integers + 1);
}

void ZELrteng::mci_DRAWBOX() { DrawRequest(ZELrequest::DrawBox, 4); }

void ZELrteng::mci_DRAWCUP() { DrawRequest(ZELrequest::DrawCursor, 2); }

void ZELrteng::mci_DRAWATTR() { TextRequest(ZELgroup::Console, ZELrequest::Draw); }

void ZELrteng::mci_DRAWTEXT() {
    ZELstring text;
    PopAsText(text);
    host->Output(text, false, CurrentWindow);
}

void ZELrteng::mci_UPPERCASEINPUT() { upperCaseInput = Pop() != 0; }

// "N" pauses the script; so does a refusal, with the error flag raised.
void ZELrteng::mci_PROMPT() {
    Register(0) = "Continue execution [Y/N] ?";
    if (!AskHost(ZELgroup::Console, ZELrequest::Prompt, 1)) {
        Halt(true);
        return;
    }
    Register(0).ToUpper();
    if (Register(0).Equals("N")) Halt(true);
}

// ---------------------------------------------------------------- input

// An integer entry holds its value in the first four bytes of the entry, as an
// integer variable lies in the data section.
void ZELrteng::FinishInput(int32_t instruction, int32_t entries) {
    if (!Rewound(instruction)) valueStack->discard(entries);
}

// INKEY [variable [, prompt]]: a key in register 0 goes into the variable
// (upper-cased when upper-case input is on). The arguments are read in place
// and stay on the value stack only for the retry after a cancel.
void ZELrteng::mci_INKEY() {
    const int32_t instruction = state.programCounter - 4;
    const int32_t count = PeekInteger(0);
    const int32_t variable = count >= 1 ? PeekInteger(1) : -1;
    Register(0).Clear();
    if (count >= 2) Register(0) = StackString(2);
    const bool answered = AskHost(ZELgroup::Console, ZELrequest::InKey, 1);
    if (answered && !Rewound(instruction) && !Register(0).IsEmpty() && variable >= 0) {
        if (upperCaseInput) Register(0).ToUpper();
        StoreString(variable, Register(0));
    }
    FinishInput(instruction, count + 1);
}

// INPUT variable [, prompt [, obfuscate]]: the application shows the
// variable's value as the default and answers register 1 = 1 with the line in
// register 0 when the user confirmed it.
void ZELrteng::mci_INPUT() {
    const int32_t instruction = state.programCounter - 4;
    const int32_t count = PeekInteger(0);
    const int32_t variable = PeekInteger(1);
    Register(0).Clear();
    if (count >= 2) Register(0) = StackString(2);
    Register(1).SetIntegerBytes(count >= 3 && PeekInteger(3) != 0 ? True : False);
    if (!ReadString(variable, Register(2))) return;
    Register(3).SetIntegerBytes(upperCaseInput ? True : False);
    if (AskHost(ZELgroup::Console, ZELrequest::Input, 4)) {
        if (!Rewound(instruction) && Register(1).IntegerBytes() == 1) StoreString(variable, Register(0));
        Register(1).Clear();
    }
    FinishInput(instruction, count + 1);
}

// ---------------------------------------------------------------- output

void ZELrteng::WriteOutput(const ZELstring& text, bool lineEnd, int32_t target) {
    host->Output(text, lineEnd, target);
}

void ZELrteng::WriteDebug(const ZELstring& text, bool lineEnd, int32_t level) {
    host->Debug(level, text, lineEnd);
}

void ZELrteng::JoinValues(int32_t values, bool lineEnd,
                          void (ZELrteng::*write)(const ZELstring&, bool, int32_t), int32_t target) {
    ZELstring line, piece;
    for (int32_t i = 0; i < values; ++i) {
        PopAsText(piece);
        if (line.Length() + piece.Length() > ZELstring::MaxLength) {
            (this->*write)(line, false, target);
            line.Clear();
        }
        line.Append(piece);
    }
    (this->*write)(line, lineEnd, target);
}

void ZELrteng::OutputValues(bool lineEnd, int32_t target) {
    const int32_t count = Pop();
    JoinValues(count / 2, lineEnd, &ZELrteng::WriteOutput, target);
    valueStack->discard(count % 2);
}

void ZELrteng::mci_COMMENT() { OutputValues(true, CurrentWindow); }

void ZELrteng::mci_COMMENTTML() { OutputValues(true, TerminalOnly); }

void ZELrteng::mci_DISPLAY() { OutputValues(false, CurrentWindow); }

// DEBUG level, values: nothing at all above the host's verbosity.
void ZELrteng::mci_DEBUG() {
    const int32_t count = Pop();
    const int32_t level = Pop();
    if (level > host->Verbosity) {
        valueStack->discard(count - 1);
        return;
    }
    JoinValues((count - 1) / 2, true, &ZELrteng::WriteDebug, level);
    valueStack->discard((count - 1) % 2);
}

// ---------------------------------------------------------------- streams

// The name of the stream behind a handle, the source its messages report; a
// stream in error still answers its name.
void ZELrteng::mci_STREAMLASTMSGSRC() {
    const int32_t handle = Pop();
    lbstream* stream = nullptr;
    ZELstring source;
    source.Clear();
    if (!streams->Find(handle, stream)) {
        SetError(ZELerror::BadStreamHandle);
        PushString(source);
        return;
    }
    if (const char* name = stream->name()) source = name;
    if (stream->getstatus() < 0) SetError(ZELerror::StreamError);
    PushString(source);
}

// ---------------------------------------------------------------- SNMP

// This program sends and receives no traps: the send answers 1 (sent), the
// receive -1 (nothing received) and writes no variable.
void ZELrteng::mci_SNMPSENDTRAP() {
    const int32_t count = Pop();
    valueStack->discard(count);
    Push(1);
}

void ZELrteng::mci_SNMPRECVTRAP() {
    constexpr int32_t Arguments = 5;
    valueStack->discard(Arguments);
    Push(-1);
}
