// Script user-interface keywords: function keys, menus, entry forms and
// dialogs, and the time and text events that start scripts later. Each is a
// request to the host (ZEL::HostRequest, group 8): the arguments go into the
// registers from register 0 up, the application shows the menu or form, and
// its answer comes back in the registers. Integers travel in a register as
// their four bytes, least significant first.
#include "Zelrteng.h"
#include "Zelcomon_truth.h"

#include "PointerCell.h"
#include "Zelcomon_imagefile.h"
#include "Zelmagic_opcodes.h"
#include "Zelenginehost.h"
#include "zel_codes.h"

#include <algorithm>
#include <cinttypes>
#include <climits>
#include <vector>

namespace {

const ZELrteng::HandlerRow kUiHandlers[] = {
    {OP_MENUARRAY, &ZELrteng::mci_MENUARRAY},
    {OP_FUNKEY, &ZELrteng::mci_FUNKEY},
    {OP_MENU, &ZELrteng::mci_MENU},
    {OP_FORM, &ZELrteng::mci_FORM},
    {OP_GETSCHED, &ZELrteng::mci_GETSCHED},
    {OP_EVDELETE, &ZELrteng::mci_EVDELETE},
    {OP_EVSETPRI, &ZELrteng::mci_EVSETPRI},
    {OP_EVLOADED, &ZELrteng::mci_EVLOADED},
    {OP_TEXTEVSET, &ZELrteng::mci_TEXTEVSET},
    {OP_TIMEEVSET, &ZELrteng::mci_TIMEEVSET},
    {OP_DIALOG, &ZELrteng::mci_DIALOG},
};

using zeltruth::True;
using zeltruth::False;

// Menus: registers 0 to 2 carry timeout, title and item count, the items
// follow from register 3.
constexpr int32_t FirstMenuItem = 3;

// The cells of one field in a form's or dialog's field table.
enum FieldCell { CellColumn, CellRow, CellWidth, CellType, CellValue, CellCaption, CellObfuscate, CellRequired };
constexpr int32_t FormCells = 6;
constexpr int32_t DialogCells = 8;
// The answer in register 0 that says the operator cancelled.
constexpr int32_t FormCancelled = 1;

// Only labels of the program's top level can start an event.
constexpr int32_t TopLevelScope = 1;
// What TEXTEVSET and TIMEEVSET answer when their label cannot start an event.
constexpr int32_t EventBadLabel = 2;

// One field of a FORM or DIALOG as its arguments were popped.
struct FormField {
    int32_t column, row, width, type, variable;
    ZELstring caption;
    int32_t obfuscate, required;
};

}  // namespace

std::span<const ZELrteng::HandlerRow> ZELrteng::UiHandlers() { return kUiHandlers; }

// A refused request raises the error flag; the code is what the application
// left in ZEL::LastError.
bool ZELrteng::UiRequest(const char* keyword, int32_t count) {
    const bool answered = host->HostRequest(ZELgroup::Terminal, ZELstring(keyword), count);
    if (!answered) SetError(ZELerror::General);
    return answered;
}

// ---------------------------------------------------------------- function keys

// FUNKEY (key [, action, action text [, description]]): register 0 the key,
// registers 1 to 3 what was given, emptied otherwise.
void ZELrteng::mci_FUNKEY() {
    const int32_t count = Pop();
    std::vector<ZELstring>& registers = host->Registers;
    registers[0].SetIntegerBytes(Pop());
    for (int32_t i = 1; i <= 3; ++i) registers[size_t(i)].Clear();
    for (int32_t i = 1; i < count; ++i) registers[size_t(i)] = PopString();
    UiRequest(ZELrequest::FunKey, 4);
}

// ---------------------------------------------------------------- menus

// The items already stand in the registers from FirstMenuItem on. Every
// outcome stores a choice: a refused, cancelled or timed-out menu gives 0.
void ZELrteng::MenuRequest(const char* keyword, int32_t choiceVariable, int32_t timeout,
                           const ZELstring& title, int32_t items, int32_t count) {
    std::vector<ZELstring>& registers = host->Registers;
    registers[0].SetIntegerBytes(timeout);
    registers[1] = title;
    registers[2].SetIntegerBytes(items);
    const int32_t choice = UiRequest(keyword, count) ? registers[0].IntegerBytes() : 0;
    if (choice < 1) SetError(ZELerror::MenuCancelled);
    WriteInteger(choiceVariable, choice);
}

// MENU (choice variable, timeout, title, item ...). A menu holds as many
// items as there are registers after the first three; the rest are dropped.
void ZELrteng::mci_MENU() {
    const int32_t count = Pop();
    const int32_t choiceVariable = Pop();
    const int32_t timeout = Pop();
    const ZELstring title = PopString();
    const int32_t room = host->RegisterCount - FirstMenuItem;
    const int32_t given = count - FirstMenuItem;
    for (int32_t i = 0; i < given; ++i) {
        ZELstring item = PopString();
        if (i < room) host->Registers[size_t(FirstMenuItem + i)] = item;
    }
    const int32_t items = std::min(given, room);
    MenuRequest(ZELrequest::Menu, choiceVariable, timeout, title, items, items + FirstMenuItem);
}

// MENUARRAY (choice variable, timeout, title, k, string array): the items are
// the elements 1 .. k. A missing element raises 512; the menu then offers the
// elements before it, and the registers of the missing items are emptied so
// that no text of an earlier request shows in their place.
void ZELrteng::mci_MENUARRAY() {
    const int32_t choiceVariable = Pop();
    const int32_t timeout = Pop();
    const ZELstring title = PopString();
    const int32_t wanted = std::clamp(Pop(), 0, host->RegisterCount - FirstMenuItem);
    const int32_t head = Pop();
    const ZELarray array = ArrayAt(head);
    if (!array.IsStringArray()) {
        if (!stopRequested) Fault(ZELerror::FatalInternal, "ZELrteng - MENUARRAY on no string array at data offset %" PRId32, head);
        return;
    }
    int32_t copied = 0;
    bool missing = false;
    for (int32_t index = 1; index <= wanted; ++index) {
        ZELstring& item = host->Registers[size_t(FirstMenuItem + index - 1)];
        item.Clear();
        if (missing) continue;
        const char* element = array.ElementAt(std::span<const int32_t>(&index, 1));
        if (element == nullptr) {
            SetError(ZELerror::TooManyMenuItems);
            missing = true;
            continue;
        }
        if (!ReadString(int32_t(reinterpret_cast<const unsigned char*>(element) - state.dataBase), item))
            return;
        ++copied;
    }
    MenuRequest(ZELrequest::MenuArray, choiceVariable, timeout, title, copied, wanted + FirstMenuItem);
}

// ---------------------------------------------------------------- forms and dialogs

// FORM and DIALOG (count; per field column, row, width, variable with its
// type tag, caption, and for DIALOG obfuscate and required). The fields go
// to the application as a table of cells whose address travels in register
// 2; the application answers field i in register i.
//
// Cancelled (register 0 holds 1), the keyword puts its arguments back as they
// were and leaves the engine paused on its own instruction, so that resuming
// asks again. The application is meant to have rewound the engine already;
// doing it here as well, onto this very instruction, keeps the value stack
// balanced whether it did or not.
//
// A field the operator cannot change (width 0: the form hides it) keeps its
// variable's value, as does a field beyond the registers: the application
// leaves such a register as it was, holding whatever the last request put
// there.
void ZELrteng::FormRequest(const char* keyword, int32_t cellsPerField) {
    const int32_t instruction = state.programCounter - 4;
    const int32_t count = Pop();
    if (count % cellsPerField != 0) {
        Fault(ZELerror::FatalInternal, "ZELrteng - %s with %" PRId32 " argument words, not whole fields", keyword, count);
        return;
    }
    std::vector<FormField> fields(static_cast<size_t>(count / cellsPerField));
    for (FormField& field : fields) {
        field.column = Pop();
        field.row = Pop();
        field.width = Pop();
        field.type = Pop();
        field.variable = Pop();
        field.caption = PopString();
        field.obfuscate = cellsPerField == DialogCells ? Pop() : False;
        field.required = cellsPerField == DialogCells ? Pop() : False;
    }

    std::vector<ZELstring> table(static_cast<size_t>(count));
    for (size_t i = 0; i < fields.size(); ++i) {
        const FormField& field = fields[i];
        ZELstring* cells = &table[i * size_t(cellsPerField)];
        cells[CellColumn].SetIntegerBytes(field.column);
        cells[CellRow].SetIntegerBytes(field.row);
        cells[CellWidth].SetIntegerBytes(field.width);
        cells[CellType].SetIntegerBytes(field.type);
        if (field.type == TypeString) {
            if (!ReadString(field.variable, cells[CellValue])) return;
        } else {
            int32_t value;
            if (!ReadInteger(field.variable, value)) return;
            cells[CellValue].SetIntegerBytes(value);
        }
        cells[CellCaption] = field.caption;
        if (cellsPerField == DialogCells) {
            cells[CellObfuscate].SetIntegerBytes(field.obfuscate);
            cells[CellRequired].SetIntegerBytes(field.required);
        }
    }

    std::vector<ZELstring>& registers = host->Registers;
    registers[0].SetIntegerBytes(upperCaseInput ? True : False);
    registers[1].SetIntegerBytes(int32_t(fields.size()));
    unsigned char address[platform::kPointerCellSize];
    platform::WritePointerCell(address, table.data());
    registers[2].SetBytes(address, int32_t(sizeof address));
    if (!UiRequest(keyword, 3)) return;

    if (registers[0].IntegerBytes() == FormCancelled) {
        for (auto field = fields.rbegin(); field != fields.rend(); ++field) {
            if (cellsPerField == DialogCells) {
                Push(field->required);
                Push(field->obfuscate);
            }
            PushString(field->caption);
            Push(field->variable);
            Push(field->type);
            Push(field->width);
            Push(field->row);
            Push(field->column);
        }
        Push(count);
        state.programCounter = instruction;
        pauseRequested = true;
        running = false;
        return;
    }

    for (size_t i = 1; i <= fields.size() && i < size_t(host->RegisterCount); ++i) {
        const FormField& field = fields[i - 1];
        if (field.width <= 0) continue;
        if (field.type == TypeString)
            StoreString(field.variable, registers[i]);
        else
            WriteInteger(field.variable, registers[i].IntegerBytes());
    }
}

void ZELrteng::mci_FORM() { FormRequest(ZELrequest::Form, FormCells); }
void ZELrteng::mci_DIALOG() { FormRequest(ZELrequest::Dialog, DialogCells); }

// ---------------------------------------------------------------- events

// GETSCHED: the running script's schedule as the application describes it,
// "0" when it has none or refuses.
void ZELrteng::mci_GETSCHED() {
    ZELstring& answer = host->Registers[0];
    answer = state.path;
    const bool answered = UiRequest(ZELrequest::GetSched, 1);
    PushString(answered && !answer.IsEmpty() ? answer : ZELstring("0"));
}

// The name of the label at a code offset, when it is a label of the
// program's top level; otherwise 513 (no label there) or 501 (a label inside
// a routine) and an empty name.
bool ZELrteng::TopLevelLabel(int32_t codeOffset, ZELstring& name) {
    name.Clear();
    const auto record = ZELimage::FindLabelName(state.labels, codeOffset);
    if (!record) {
        SetError(ZELerror::NotALabel);
        return false;
    }
    if (record->scopeOrLine != TopLevelScope) {
        SetError(ZELerror::BadLabel);
        return false;
    }
    name = record->Name();
    return true;
}

// EVDELETE, EVSETPRI and EVLOADED ([label]): register 0 the script's path,
// register 1 the label's name, empty without a usable label; the request is
// made either way.
bool ZELrteng::EventRequest(const char* keyword) {
    const int32_t count = Pop();
    ZELstring label;
    if (count == 1) TopLevelLabel(Pop(), label);
    host->Registers[0] = state.path;
    host->Registers[1] = label;
    return UiRequest(keyword, 2);
}

void ZELrteng::mci_EVDELETE() { EventRequest(ZELrequest::EvDelete); }
void ZELrteng::mci_EVSETPRI() { EventRequest(ZELrequest::EvSetPri); }

void ZELrteng::mci_EVLOADED() {
    const bool answered = EventRequest(ZELrequest::EvLoaded);
    Push(answered && host->Registers[0].IntegerBytes() != 0 ? True : False);
}

// TEXTEVSET (label, pattern [, log file]) and TIMEEVSET (label, date and
// time [, rescheduling option [, interval]]): register 1 is "NY" and the
// label's name; register 3 the further texts joined, or `omitted` when none
// was given. A label that cannot start an event sends nothing and answers
// 2; a refused request answers the application's code from register 0.
void ZELrteng::EventSet(const char* keyword, const char* omitted) {
    const int32_t count = Pop();
    const int32_t labelOffset = Pop();
    std::vector<ZELstring> texts;
    for (int32_t i = 1; i < count; ++i) texts.push_back(PopString());
    ZELstring label;
    if (!TopLevelLabel(labelOffset, label)) {
        Push(EventBadLabel);
        return;
    }
    std::vector<ZELstring>& registers = host->Registers;
    registers[0] = state.path;
    registers[1] = ZELstring("NY") + label;
    registers[2] = texts[0];
    registers[3] = texts.size() > 1 ? texts[1] : ZELstring(omitted);
    for (size_t i = 2; i < texts.size(); ++i) registers[3].Append(texts[i]);
    Push(UiRequest(keyword, 4) ? 0 : registers[0].IntegerBytes());
}

void ZELrteng::mci_TEXTEVSET() { EventSet(ZELrequest::TextEvSet, ""); }
// A time event without a rescheduling option is not rescheduled by itself: "M".
void ZELrteng::mci_TIMEEVSET() { EventSet(ZELrequest::TimeEvSet, "M"); }
