// Screen, dialog and event keywords: drawing in the drawing window, forms
// and menus, the operator's input, the main window's panes, function keys,
// the command history and the events of the communications program. All but
// UPPERCASEINPUT and INHISTORY are requests to the host, made as the comms
// keywords make theirs (Kairteng_hostkw.cpp).
#include "Kairteng.h"

#include "PointerCell.h"
#include "Zeltoks_datetime.h"
#include "Zelenginehost.h"
#include "zel_codes.h"

#include <cinttypes>

namespace {

// Group numbers under short names. Each host request in the code below goes out with one of these
// three, next to the request's own name.
constexpr int32_t ClassConsole = ZELgroup::Console;
constexpr int32_t ClassTerminal = ZELgroup::Terminal;
constexpr int32_t ClassReplies = ZELgroup::Replies;
constexpr int32_t SeverityOfFaults = KAIseverity::Keyword;

constexpr char PromptText[] = "Continue execution [Y/N] ?";
// The cells of one field of a FORM's table, and the kind of a text field.
enum FormCell { CellColumn, CellRow, CellWidth, CellKind, CellValue, CellLabel, FormCells };
constexpr int32_t TextField = 2;

// Makes the text form that goes back to the script, so 12 becomes "12". Registers get their
// integers through SetIntegerBytes instead and are read back with IntegerBytes, and the two forms
// must not be mixed.
ZELstring Decimal(int32_t value) {
    ZELstring text;
    text.SetInteger(value);
    return text;
}

int32_t Flag(bool on) { return on ? 1 : 0; }

// The date-time written at the start of a text: its leading digits in one
// of the forms ZELdatetime reads (a weekday name may follow them).
bool ReadDateTime(const ZELstring& text, ZELdatetime& value) {
    // Collecting the digits first lets Parse see the date alone. A text such as "
    // 20240131120000WED" hands it "20240131120000", and a text without a leading digit hands it an
    // empty string.
    ZELstring digits;
    // Neither loop tests the length, so both rely on CharAt giving something other than a blank,
    // tab or digit past the end of the text.
    int32_t i = 0;
    while (text.CharAt(i) == ' ' || text.CharAt(i) == '\t') ++i;
    for (; text.CharAt(i) >= '0' && text.CharAt(i) <= '9'; ++i) digits.AppendChar(text.CharAt(i));
    return value.Parse(digits.c_str());
}

// The written form to the second: YYYYMMDDhhmmss.
ZELstring ToTheSecond(const ZELdatetime& value) { return value.Format().SubString(0, 14); }

}  // namespace

// ---------------------------------------------------------------- sound and screen

bool KAIrteng::mci_BELL(ZELstring* line, int32_t& position, bool) {
    const KAIfaulttexts texts{"Error processing parameter/s for @BELL", 0, "Unable to evaluate parameter 1 of @BELL"};
    std::vector<ZELstring> raw;
    if (!TakeRawList(line, position, 0, 1, false, texts, raw) || !EvaluateRawList(raw, 0, texts)) return false;
    // A call without a parameter sends 0. The value is sent as integer bytes, whatever form the
    // parameter was written in.
    Register(0).SetIntegerBytes(raw.empty() ? 0 : raw[0].ToInteger());
    AskHost(ClassTerminal, ZELrequest::Bell, 1);
    return false;
}

// CLRSCR [(word)]: the word is taken as written, never evaluated.
bool KAIrteng::mci_CLRSCR(ZELstring* line, int32_t& position, bool) {
    std::vector<ZELstring> raw;
    if (!TakeRawList(line, position, 0, 1, false, {"%s - @CLRSCR", ZELerror::KavaneParameterSyntax}, raw))
        return false;
    // Stays 0 when no word is given, so a bare CLRSCR asks for the same as CLRSCR (FALSE).
    int32_t terminal = 0;
    if (!raw.empty()) {
        // Upper-casing makes the match blind to case. TRUE, ON and OK give 1, while FALSE, FAIL
        // and OFF leave the 0; any other word is reported and no request is made.
        const ZELstring word = raw[0].Upper();
        if (word.Equals("TRUE") || word.Equals("ON") || word.Equals("OK")) {
            terminal = 1;
        } else if (!word.Equals("FALSE") && !word.Equals("FAIL") && !word.Equals("OFF")) {
            ReportError("@CLRSCR only accepts TRUE or FALSE as a parameter", ZELerror::KavaneParse, SeverityOfFaults);
            return false;
        }
    }
    Register(0).SetIntegerBytes(terminal);
    AskHost(ClassConsole, ZELrequest::ClrScr, 1);
    return false;
}

// DRAW (element {, element}): boxes, cursor moves and colours are requests,
// texts are output; the default colours are set again at the end whatever
// happened. A refused request ends the walk.
bool KAIrteng::mci_DRAW(ZELstring*, int32_t&, bool) {
    // The values were evaluated before this call and are taken off the stack, so the line and
    // position parameters stay unused. Keywords that call TakeRawList read their parameters from
    // the line themselves.
    const std::vector<ZELstring> elements = PopValues(PopCount());
    const size_t count = elements.size();
    for (size_t i = 0; i < count; ++i) {
        const ZELstring& element = elements[i];
        bool answered = true;
        // A box needs four elements after it. With five elements and i at 0, the test 0 + 4 < 5
        // holds; with four it fails, and the box word and its numbers fall through to the last
        // branch and are put out as text.
        if (element.Equals(ZELrequest::DrawBox) && i + 4 < count) {
            Register(0) = element;
            for (int32_t k = 1; k <= 4; ++k) Register(k).SetIntegerBytes(elements[i + size_t(k)].ToInteger());
            answered = AskHost(ClassConsole, ZELrequest::Draw, 5);
            // Steps over the four numbers just used, and the loop's own ++i then moves to the next
            // element. A box at index 0 therefore leads on to index 5.
            i += 4;
        } else if (element.Equals(ZELrequest::DrawCursor) && i + 2 < count) {
            // Works as the box does, with two numbers instead of four: the cursor word goes in
            // register 0 and its numbers in registers 1 and 2.
            Register(0) = element;
            for (int32_t k = 1; k <= 2; ++k) Register(k).SetIntegerBytes(elements[i + size_t(k)].ToInteger());
            answered = AskHost(ClassConsole, ZELrequest::Draw, 3);
            i += 2;
        } else if (element.Equals(ZELrequest::DrawHigh) || element.Equals(ZELrequest::DrawInverse) ||
                   element.Equals(ZELrequest::DrawLow)) {
            // The colour word is itself the whole request, so no further element is consumed. A
            // text that equals one of these three words is taken as a colour and cannot be drawn.
            Register(0) = element;
            answered = AskHost(ClassConsole, ZELrequest::Draw, 1);
        } else {
            // Text goes straight to the host's output and leaves answered true, so only a refused
            // request can end the walk early.
            host->Output(element, false, 0);
        }
        if (!answered) break;
    }
    // Reached after a break as well as after a full walk, so a colour set by an earlier element
    // does not carry over into later output. The host is called directly here, and a refusal is
    // reported below at Minor severity with its own message.
    Register(0) = ZELrequest::DrawLow;
    if (!host->HostRequest(ClassConsole, ZELstring(ZELrequest::Draw), 1)) {
        ReportFormatted(ZELerror::KavaneInternal, KAIseverity::Minor,
                        "%s - unable to process reset to default attibutes of @DRAW script command",
                        MessageText(ZELerror::KavaneInternal).c_str());
        SetError(ZELerror::General);
    }
    return false;
}

bool KAIrteng::mci_WINDOW(ZELstring* line, int32_t& position, bool) {
    const KAIfaulttexts texts{"Error processing parameter/s for @WINDOW", 0, "Unable to evaluate parameter %d of @WINDOW",
                              "Parameter 1 of @WINDOW '%s' is invalid, if provided it must be either ON or OFF"};
    std::vector<ZELstring> raw;
    if (!TakeRawList(line, position, 0, 1, false, texts, raw)) return false;
    // Three states are sent: -1 when no parameter was given, 1 for ON and 0 for OFF.
    int32_t show = -1;
    if (!raw.empty()) {
        const int32_t word = BareWord(raw[0], {"ON", "OFF"}, texts);
        if (word < 0) return false;
        // BareWord gives the word's place in the list, so ON is 0 and OFF is 1. The value is
        // turned round here to make ON the 1 that is sent.
        show = word == 0 ? 1 : 0;
    }
    Register(0).SetIntegerBytes(show);
    AskHost(ClassTerminal, ZELrequest::Window, 1);
    return false;
}

bool KAIrteng::mci_WINDEND(ZELstring* line, int32_t& position, bool) {
    // No parameter list is read, so the position has to be moved past the keyword here.
    position = PastName(line, position);
    AskHost(ClassTerminal, ZELrequest::WindEnd, 0);
    return false;
}

// ---------------------------------------------------------------- forms and menus

// FORM (column, row, width, variable {, ...}): the main window reads the
// field table in place while this thread waits; the table lives until the
// answer. Cancelled, the line runs again when the script goes on.
bool KAIrteng::mci_FORM(ZELstring*, int32_t&, bool) {
    const std::vector<ZELstring> parameters = PopValues(PopCount());
    // Whole groups of four count and a remainder is dropped: nine parameters make two fields and
    // the ninth is ignored.
    const int32_t fields = int32_t(parameters.size()) / 4;
    std::vector<ZEL_svariable*> variables(size_t(fields), nullptr);
    // One flat array, FormCells cells to a field. The second field (i = 1) starts at cell 6, which
    // holds its column, and ends at cell 11, its label. The array must not be resized once its
    // address has been handed over, since that could move the cells.
    std::vector<ZELstring> table(size_t(fields) * FormCells);
    for (int32_t i = 0; i < fields; ++i) {
        const ZELstring* group = &parameters[size_t(i) * 4];
        ZELstring* cells = &table[size_t(i) * FormCells];
        // The fourth parameter refers to the variable rather than giving its value. A reference
        // that finds none leaves a null here; that field is still shown, with an empty value, and
        // its answer is dropped.
        variables[size_t(i)] = ReferencedVariable(group[3]);
        cells[CellColumn].SetIntegerBytes(group[0].ToInteger());
        cells[CellRow].SetIntegerBytes(group[1].ToInteger());
        cells[CellWidth].SetIntegerBytes(group[2].ToInteger());
        cells[CellKind].SetIntegerBytes(TextField);
        // The variable's present value is copied into the table, so the form opens with it and the
        // variable itself stays unchanged until the answer is in.
        if (variables[size_t(i)] != nullptr) cells[CellValue] = variables[size_t(i)]->Value();
        cells[CellLabel].Clear();
    }
    Register(0).SetIntegerBytes(Flag(upperCaseInput));
    Register(1).SetIntegerBytes(fields);
    unsigned char address[platform::kPointerCellSize];
    // The table's address travels as the bytes of a pointer cell, because a register holds a
    // string and not a pointer.
    platform::WritePointerCell(address, table.data());
    Register(2).SetBytes(address, int32_t(sizeof address));
    if (!AskHost(ClassTerminal, ZELrequest::Form, 3)) return false;
    // Register 0 answers whether the form was cancelled, and anything but 0 means it was. No
    // variable has been written by then, so the rerun starts from the same values.
    if (Register(0).IntegerBytes() != 0) {
        RewindLine();
        return false;
    }
    // Register 0 holds the outcome, so the answer for field i - 1 is in register i: the first
    // field's text is in register 1. The number of registers also limits how many answers can be
    // taken back.
    for (int32_t i = 1; i <= fields && i < host->RegisterCount; ++i)
        if (variables[size_t(i - 1)] != nullptr) variables[size_t(i - 1)]->Value() = Register(i);
    return false;
}

// MENU (variable, left count, right count, hotkey {, hotkey}): the chosen
// item's number, 0 with error 511 when none was chosen.
bool KAIrteng::mci_MENU(ZELstring* line, int32_t& position, bool) {
    const KAIfaulttexts texts{"Error processing parameter/s for @MENU", 0, "Unable to evaluate parameter %d of @MENU"};
    std::vector<ZELstring> raw;
    if (!TakeRawList(line, position, 3, INT32_MAX, false, texts, raw)) return false;
    // The first parameter is looked up as a name before anything is evaluated. The evaluation
    // below starts at index 1 so that the name is not replaced by the variable's value.
    ZEL_svariable* variable = VariableNamed(raw[0]);
    if (variable == nullptr) {
        ReportFormatted(ZELerror::KavaneParse, SeverityOfFaults, "%s 1 of @MENU", MessageText(53).c_str());
        return false;
    }
    if (!EvaluateRawList(raw, 1, texts)) return false;
    ZELstring hotkeys;
    // Hotkeys start at index 3, after the variable and the two counts. They are packed into one
    // string, one character for each, so the loop also stops when that string is full.
    for (size_t i = 3; i < raw.size() && hotkeys.Length() < ZELstring::MaxLength; ++i) {
        if (raw[i].Length() > 1)
            Warn("Parameter %d of @MENU should be hotkey, it has more than one character", int(i));
        if (!raw[i].IsEmpty()) hotkeys.AppendChar(raw[i].CharAt(0));
    }
    Register(0) = raw[1];
    Register(1) = raw[2];
    Register(2) = hotkeys;
    Register(3).SetIntegerBytes(Flag(upperCaseInput));
    // A refused request counts as choice 0, the same as a menu left without choosing. The variable
    // is written in either case, so the script can test it for 0.
    const int32_t choice = AskHost(ClassTerminal, ZELrequest::KavaneMenu, 3) ? Register(0).IntegerBytes() : 0;
    if (choice < 1) SetError(ZELerror::MenuCancelled);
    variable->Value() = Decimal(choice);
    return false;
}

// ---------------------------------------------------------------- the operator's input

bool KAIrteng::mci_INPUT(ZELstring* line, int32_t& position, bool) {
    const KAIfaulttexts texts{"Error processing parameter/s for @INPUT", 0, "Unable to evaluate parameter 2 of @INPUT"};
    std::vector<ZELstring> raw;
    if (!TakeRawList(line, position, 1, 2, false, texts, raw)) return false;
    // This must be a variable's name, so it is looked up unevaluated. Only the optional second
    // parameter is evaluated.
    ZEL_svariable* variable = VariableNamed(raw[0]);
    if (variable == nullptr) {
        ReportError("Unable to obtain valid variable name from parameter 1 of @INPUT", ZELerror::KavaneParse,
                    SeverityOfFaults);
        return false;
    }
    if (!EvaluateRawList(raw, 1, texts)) return false;
    if (raw.size() > 1)
        Register(0) = raw[1];
    else
        Register(0).Clear();
    // The outcome comes back in this register. Setting it to 0 first keeps a 1 left by an earlier
    // request from passing for an answer.
    Register(1).SetIntegerBytes(0);
    // Sends the variable's present value along. The variable changes only when the outcome is 1,
    // so otherwise it keeps this value.
    Register(2) = variable->Value();
    Register(3).SetIntegerBytes(Flag(upperCaseInput));
    // Cancelled, the main window itself rewinds the script onto this line.
    if (AskHost(ClassConsole, ZELrequest::Input, 4) && Register(1).IntegerBytes() == 1)
        variable->Value() = Register(0);
    return false;
}

bool KAIrteng::mci_INKEY(ZELstring* line, int32_t& position, bool) {
    const KAIfaulttexts texts{"Error processing parameter/s for @INKEY", 0, "Unable to evaluate parameter 2 of @INKEY"};
    std::vector<ZELstring> raw;
    if (!TakeRawList(line, position, 0, 2, false, texts, raw)) return false;
    // The variable is optional. Without one the key is still waited for, then dropped. A null
    // after a parameter was given is a different case, and the test below reports it as a fault.
    ZEL_svariable* variable = nullptr;
    if (!raw.empty() && (variable = VariableNamed(raw[0])) == nullptr) {
        ReportError("Unable to obtain valid variable name from parameter 1 of @INKEY", ZELerror::KavaneParse,
                    SeverityOfFaults);
        return false;
    }
    if (!EvaluateRawList(raw, 1, texts)) return false;
    if (raw.size() > 1)
        Register(0) = raw[1];
    else
        Register(0).Clear();
    if (!AskHost(ClassConsole, ZELrequest::InKey, 1) || variable == nullptr) return false;
    ZELstring key = Register(0);
    // The upper-case setting is applied here after the key arrives, whereas INPUT, FORM and MENU
    // send it to the host as a flag.
    if (upperCaseInput) key.ToUpper();
    variable->Value() = key;
    return false;
}

// KEYPRESS [(variable)]: "1" and the key's code when a key was pressed.
bool KAIrteng::mci_KEYPRESS(ZELstring* line, int32_t& position, bool) {
    std::vector<ZELstring> raw;
    if (!TakeRawList(line, position, 0, 1, true, {"Error processing parameter for KEYPRESS"}, raw)) return false;
    ZEL_svariable* variable = nullptr;
    if (!raw.empty() && (variable = VariableNamed(raw[0])) == nullptr) {
        ReportError("Unable to obtain valid variable name from parameter 1 of KEYPRESS", ZELerror::KavaneParse,
                    SeverityOfFaults);
        return false;
    }
    // This keyword gives a value, so a refused request still pushes "0" and leaves the variable as
    // it was.
    if (!AskHost(ClassTerminal, ZELrequest::KeyPress, 0)) return PushText(ZELstring("0"));
    const int32_t key = Register(0).IntegerBytes();
    // A negative code means no key was pressed, and the variable is then emptied. Code 0 counts as
    // a key: the variable gets "0" and the result is "1".
    if (variable != nullptr) variable->Value() = key >= 0 ? Decimal(key) : ZELstring();
    return PushText(Decimal(Flag(key >= 0)));
}

// PROMPT: answered N, the script halts after this line.
bool KAIrteng::mci_PROMPT(ZELstring* line, int32_t& position, bool) {
    position = PastName(line, position);
    Register(0) = PromptText;
    if (!AskHost(ClassConsole, ZELrequest::Prompt, 1)) return false;
    // Only N, in either case, halts. Any other answer, an empty one included, lets the script run
    // on.
    const bool halt = Register(0).Upper().Equals("N");
    // The two flags are set as opposites so that they agree. A refused request returns before this
    // and leaves both as they were.
    pauseRequested = halt;
    running = !halt;
    return false;
}

bool KAIrteng::mci_UPPERCASEINPUT(ZELstring*, int32_t&, bool) {
    // Only the exact word ON in capitals switches the setting on; any other value switches it off.
    // INPUT, INKEY, FORM and MENU read the setting each time they run.
    upperCaseInput = PopValues(1)[0].Equals("ON");
    return false;
}

// ---------------------------------------------------------------- panes

namespace {
// Shared body of the six pane keywords, which differ only in the request's name. None takes a
// parameter, so no register is set and the position is moved past the keyword. It returns false so
// that a caller can pass the result straight on.
bool PaneRequest(KAIrteng& engine, ZELstring* line, int32_t& position, const char* name) {
    position = engine.PastName(line, position);
    engine.AskHost(ClassTerminal, name, 0);
    return false;
}
}  // namespace

bool KAIrteng::mci_HIDE(ZELstring* line, int32_t& position, bool) {
    return PaneRequest(*this, line, position, ZELrequest::Hide);
}
bool KAIrteng::mci_UNHIDE(ZELstring* line, int32_t& position, bool) {
    return PaneRequest(*this, line, position, ZELrequest::Unhide);
}
bool KAIrteng::mci_HIDETERM(ZELstring* line, int32_t& position, bool) {
    return PaneRequest(*this, line, position, ZELrequest::HideTerm);
}
bool KAIrteng::mci_UNHIDETERM(ZELstring* line, int32_t& position, bool) {
    return PaneRequest(*this, line, position, ZELrequest::UnhideTerm);
}
bool KAIrteng::mci_HIDECMDHIST(ZELstring* line, int32_t& position, bool) {
    return PaneRequest(*this, line, position, ZELrequest::HideCmdHist);
}
bool KAIrteng::mci_UNHIDECMDHIST(ZELstring* line, int32_t& position, bool) {
    return PaneRequest(*this, line, position, ZELrequest::UnhideCmdHist);
}

// ---------------------------------------------------------------- command history and function keys

bool KAIrteng::mci_CMDHIST(ZELstring* line, int32_t& position, bool) {
    const KAIfaulttexts texts{"%s - @CMDHIST", ZELerror::KavaneParameterSyntax,
                              "Unable to evaluate parameter %d of @CMDHIST"};
    std::vector<ZELstring> raw;
    if (!TakeRawList(line, position, 1, 2, false, texts, raw) || !EvaluateRawList(raw, 0, texts)) return false;
    Register(0) = raw[0];
    // "R" is sent when the second parameter is left out, so the host gets both registers filled
    // either way.
    Register(1) = raw.size() > 1 ? raw[1] : ZELstring("R");
    AskHost(ClassTerminal, ZELrequest::CmdHist, 2);
    return false;
}

// FUNKEY (key [, type, action text [, description]]).
bool KAIrteng::mci_FUNKEY(ZELstring* line, int32_t& position, bool) {
    std::vector<ZELstring> values;
    if (!TakeOwnList(line, position, 1, 4, {"Error processing @FUNKEY parameter/s"}, values)) return false;
    // A type without an action text is refused. One value, three or four are accepted: the key
    // alone, or the key with its type and action text, with or without a description.
    if (values.size() == 2) {
        CountFault({"Error processing @FUNKEY parameter/s"});
        return false;
    }
    Register(0).SetIntegerBytes(values[0].ToInteger());
    // Registers 1 to 3 are filled or cleared in each call, so a key given alone sends three empty
    // texts and not what an earlier request left there.
    for (int32_t i = 1; i <= 3; ++i) {
        if (size_t(i) < values.size())
            Register(i) = values[size_t(i)];
        else
            Register(i).Clear();
    }
    AskHost(ClassTerminal, ZELrequest::FunKey, 4);
    return false;
}

bool KAIrteng::mci_FUNBUSY(ZELstring* line, int32_t& position, bool) {
    std::vector<ZELstring> values;
    if (!TakeOwnList(line, position, 1, 1, {"Error processing @FUNBUSY parameter/s"}, values)) return false;
    Register(0).SetIntegerBytes(values[0].ToInteger());
    // This is the one request here that goes to the Replies group.
    AskHost(ClassReplies, ZELrequest::FunBusy, 1);
    return false;
}

// ---------------------------------------------------------------- events

namespace {
// Builds the name under which an event is set: upper case with NY in front, so "tick" becomes
// "NYTICK". TEXTEVSET and TIMEEVSET both use it.
ZELstring EventName(const ZELstring& name) {
    ZELstring text("NY");
    text.Append(name.Upper());
    return text;
}
}  // namespace

// TEXTEVSET (name, text): "0", or the application's code when refused.
bool KAIrteng::mci_TEXTEVSET(ZELstring*, int32_t&, bool) {
    const std::vector<ZELstring> values = PopValues(2);
    Register(0) = state.currentFileName;
    Register(1) = EventName(values[0]);
    Register(2) = values[1];
    // TIMEEVSET sends a third value in this register. A text event has none, so it is cleared to
    // keep an older value from going along.
    Register(3).Clear();
    const bool answered = AskHost(ClassTerminal, ZELrequest::TextEvSet, 4);
    // Register 0 carried the file name out and holds the code after a refusal, so it must be read
    // before another request reuses it.
    return PushText(Decimal(answered ? 0 : Register(0).IntegerBytes()));
}

// TIMEEVSET (name, date-time [, third]): the date-time goes in its long
// written form. One that cannot be read schedules nothing: error 519.
bool KAIrteng::mci_TIMEEVSET(ZELstring*, int32_t&, bool) {
    const std::vector<ZELstring> values = PopValues(PopCount());
    ZELdatetime when(false);
    // The date is read before any register is set, so a bad one makes no request. The script sees
    // the error number twice, as the current error and as the keyword's result.
    if (!ReadDateTime(values[1], when)) {
        SetError(ZELerror::BadDateTime);
        return PushText(Decimal(ZELerror::BadDateTime));
    }
    Register(0) = state.currentFileName;
    Register(1) = EventName(values[0]);
    Register(2) = when.Format();
    // The third value is optional, and "M" goes in its place when it is missing.
    Register(3) = values.size() > 2 ? values[2] : ZELstring("M");
    const bool answered = AskHost(ClassTerminal, ZELrequest::TimeEvSet, 4);
    return PushText(Decimal(answered ? 0 : Register(0).IntegerBytes()));
}

// EVDELETE, EVSETPRI and EVLOADED ([name]): the file and the event's name.
namespace {
// A null name means that none was given and is sent as an empty register. A given name is sent in
// upper case with its outer blanks trimmed, and without the prefix that EventName adds.
void SetEventRegisters(KAIrteng& engine, const ZELstring* name) {
    engine.Register(0) = engine.state.currentFileName;
    if (name == nullptr) {
        engine.Register(1).Clear();
        return;
    }
    ZELstring upper = name->Upper();
    upper.Trim();
    engine.Register(1) = upper;
}

// Shared body of EVDELETE and EVSETPRI. A fault in the parameter list ends it before any register
// is touched, and both callers return false whatever happens here.
void EventRequest(KAIrteng& engine, ZELstring* line, int32_t& position, const char* name,
                  const KAIrteng::KAIfaulttexts& texts) {
    std::vector<ZELstring> raw;
    if (!engine.TakeRawList(line, position, 0, 1, false, texts, raw) || !engine.EvaluateRawList(raw, 0, texts))
        return;
    SetEventRegisters(engine, raw.empty() ? nullptr : &raw[0]);
    engine.AskHost(ClassTerminal, name, 2);
}
}  // namespace

bool KAIrteng::mci_EVDELETE(ZELstring* line, int32_t& position, bool) {
    EventRequest(*this, line, position, ZELrequest::EvDelete,
                 {"Error processing parameter of @EVDELETE", 0, "Unable to evaluate parameter %d of @EVDELETE"});
    return false;
}

bool KAIrteng::mci_EVSETPRI(ZELstring* line, int32_t& position, bool) {
    EventRequest(*this, line, position, ZELrequest::EvSetPri,
                 {"Error processing parameter of @EVSETPRI", 0, "Unable to evaluate parameter %d of @EVSETPRI"});
    return false;
}

bool KAIrteng::mci_EVLOADED(ZELstring*, int32_t&, bool) {
    const std::vector<ZELstring> values = PopValues(PopCount());
    SetEventRegisters(*this, values.empty() ? nullptr : &values[0]);
    // A refused request counts as not loaded, so the script gets "0" both for that and for a plain
    // no.
    const bool loaded = AskHost(ClassTerminal, ZELrequest::EvLoaded, 2) && Register(0).IntegerBytes() != 0;
    return PushText(Decimal(Flag(loaded)));
}

// GETSCHED (): when the running file's event is scheduled next, YYMMDDhhmm;
// "0" when it is not.
bool KAIrteng::mci_GETSCHED(ZELstring* line, int32_t& position, bool) {
    std::vector<ZELstring> raw;
    if (!TakeRawList(line, position, 0, 0, true, {"%s - GETSCHED", ZELerror::KavaneEmptyParameters}, raw))
        return false;
    Register(0) = state.currentFileName;
    ZELdatetime when(false);
    // Register 0 takes the file name out and brings the date-time back. A refusal, an empty answer
    // and one that cannot be read all give "0", and the order of the tests keeps a refused
    // request's register from being read as a date.
    if (!AskHost(ClassTerminal, ZELrequest::GetSched, 1) || Register(0).IsEmpty() || !ReadDateTime(Register(0), when))
        return PushText(ZELstring("0"));
    // Ten characters keep YYMMDDhhmm and cut off what follows the minutes.
    return PushText(when.FormatShort().SubString(0, 10));
}

// INHISTORY (date-time): "1" when it lies before the present local time.
bool KAIrteng::mci_INHISTORY(ZELstring* line, int32_t& position, bool) {
    std::vector<ZELstring> values;
    if (!TakeOwnList(line, position, 1, 1, {"Error processing INHISTORY parameter/s"}, values)) return false;
    ZELdatetime when(false);
    // An unreadable date-time gives "0" like a future one, so a script can tell them apart only by
    // the error set here.
    if (!ReadDateTime(values[0], when)) {
        SetError(ZELerror::BadDateTime);
        return PushText(ZELstring("0"));
    }
    const ZELdatetime now(false);
    // Both texts have the same width with the largest unit first, so comparing them as text orders
    // them in time: "20240131235959" is less than "20240201000000". Fractions are cut off on both
    // sides, so a time within the present second is not yet history and gives "0".
    return PushText(Decimal(Flag(ToTheSecond(when) < ToTheSecond(now))));
}
