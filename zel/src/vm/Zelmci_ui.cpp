// Script user-interface keywords: function keys, menus, entry forms and
// dialogs, and the time and text events that start scripts later. Each is a
// request to the host (ZEL::HostRequest, group 8): the arguments go into the
// registers from register 0 up, the application shows the menu or form, and
// its answer comes back in the registers. Integers travel in a register as
// their four bytes, least significant first.
#include "Zelmci.h"
#include "Zelcomon_truth.h"

#include "PointerCell.h"
#include "Zelmagic_opcodes.h"
#include "Zelenginehost.h"
#include "zel_codes.h"

#include <algorithm>
#include <cinttypes>
#include <climits>
#include <vector>

namespace {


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
// What TEXTEVSET and TIMEEVSET answer when their label cannot start an event.
constexpr int32_t EventBadLabel = 2;

// One field of a FORM or DIALOG as its arguments were popped.
struct FormField {
    int32_t column, row, width, type, variable;
    ZELstring caption;
    int32_t obfuscate, required;
};


// A refused request raises the error flag; the code is what the application
// left in ZEL::LastError.
bool UiRequest(ZELmci& vm, const char* keyword, int32_t count) {
    const bool answered = vm.Host().HostRequest(ZELgroup::Terminal, ZELstring(keyword), count);
    if (!answered) vm.SetError(ZELerror::General);
    return answered;
}

// ---------------------------------------------------------------- function keys

// FUNKEY (key [, action, action text [, description]]): register 0 the key,
// registers 1 to 3 what was given, emptied otherwise.
void mci_FUNKEY(ZELmci& vm) {
    const int32_t count = vm.Pop();
    std::vector<ZELstring>& registers = vm.Host().Registers;
    registers[0].SetIntegerBytes(vm.Pop());
    for (int32_t i = 1; i <= 3; ++i) registers[size_t(i)].Clear();
    for (int32_t i = 1; i < count; ++i) registers[size_t(i)] = vm.PopString();
    UiRequest(vm, ZELrequest::FunKey, 4);
}

// ---------------------------------------------------------------- menus

// The items already stand in the registers from FirstMenuItem on. Every
// outcome stores a choice: a refused, cancelled or timed-out menu gives 0.
void MenuRequest(ZELmci& vm, const char* keyword, int32_t choiceVariable, int32_t timeout,
                           const ZELstring& title, int32_t items, int32_t count) {
    std::vector<ZELstring>& registers = vm.Host().Registers;
    registers[0].SetIntegerBytes(timeout);
    registers[1] = title;
    registers[2].SetIntegerBytes(items);
    const int32_t choice = UiRequest(vm, keyword, count) ? registers[0].IntegerBytes() : 0;
    if (choice < 1) vm.SetError(ZELerror::MenuCancelled);
    vm.WriteInteger(choiceVariable, choice);
}

// MENU (choice variable, timeout, title, item ...). A menu holds as many
// items as there are registers after the first three; the rest are dropped.
void mci_MENU(ZELmci& vm) {
    const int32_t count = vm.Pop();
    const int32_t choiceVariable = vm.Pop();
    const int32_t timeout = vm.Pop();
    const ZELstring title = vm.PopString();
    const int32_t room = vm.Host().RegisterCount - FirstMenuItem;
    const int32_t given = count - FirstMenuItem;
    for (int32_t i = 0; i < given; ++i) {
        ZELstring item = vm.PopString();
        if (i < room) vm.Host().Registers[size_t(FirstMenuItem + i)] = item;
    }
    const int32_t items = std::min(given, room);
    MenuRequest(vm, ZELrequest::Menu, choiceVariable, timeout, title, items, items + FirstMenuItem);
}

// MENUARRAY (choice variable, timeout, title, k, string array): the items are
// the elements 1 .. k. A missing element raises 512; the menu then offers the
// elements before it, and the registers of the missing items are emptied so
// that no text of an earlier request shows in their place.
void mci_MENUARRAY(ZELmci& vm) {
    const int32_t choiceVariable = vm.Pop();
    const int32_t timeout = vm.Pop();
    const ZELstring title = vm.PopString();
    const int32_t wanted = std::clamp(vm.Pop(), 0, vm.Host().RegisterCount - FirstMenuItem);
    const int32_t head = vm.Pop();
    const ZELarray array = vm.ArrayAt(head);
    if (!array.IsStringArray()) {
        if (!vm.StopRequested()) vm.Fault(ZELerror::FatalInternal, "ZELrteng - MENUARRAY on no string array at data offset %" PRId32, head);
        return;
    }
    int32_t copied = 0;
    bool missing = false;
    for (int32_t index = 1; index <= wanted; ++index) {
        ZELstring& item = vm.Host().Registers[size_t(FirstMenuItem + index - 1)];
        item.Clear();
        if (missing) continue;
        const char* element = array.ElementAt(std::span<const int32_t>(&index, 1));
        if (element == nullptr) {
            vm.SetError(ZELerror::TooManyMenuItems);
            missing = true;
            continue;
        }
        if (!vm.ReadString(vm.DataOffsetOf(element), item))
            return;
        ++copied;
    }
    MenuRequest(vm, ZELrequest::MenuArray, choiceVariable, timeout, title, copied, wanted + FirstMenuItem);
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
void FormRequest(ZELmci& vm, const char* keyword, int32_t cellsPerField) {
    const int32_t instruction = vm.InstructionStart();
    const int32_t count = vm.Pop();
    if (count % cellsPerField != 0) {
        vm.Fault(ZELerror::FatalInternal, "ZELrteng - %s with %" PRId32 " argument words, not whole fields", keyword, count);
        return;
    }
    std::vector<FormField> fields(static_cast<size_t>(count / cellsPerField));
    for (FormField& field : fields) {
        field.column = vm.Pop();
        field.row = vm.Pop();
        field.width = vm.Pop();
        field.type = vm.Pop();
        field.variable = vm.Pop();
        field.caption = vm.PopString();
        field.obfuscate = cellsPerField == DialogCells ? vm.Pop() : False;
        field.required = cellsPerField == DialogCells ? vm.Pop() : False;
    }

    std::vector<ZELstring> table(static_cast<size_t>(count));
    for (size_t i = 0; i < fields.size(); ++i) {
        const FormField& field = fields[i];
        ZELstring* cells = &table[i * size_t(cellsPerField)];
        cells[CellColumn].SetIntegerBytes(field.column);
        cells[CellRow].SetIntegerBytes(field.row);
        cells[CellWidth].SetIntegerBytes(field.width);
        cells[CellType].SetIntegerBytes(field.type);
        if (field.type == ZELmci::TypeString) {
            if (!vm.ReadString(field.variable, cells[CellValue])) return;
        } else {
            int32_t value;
            if (!vm.ReadInteger(field.variable, value)) return;
            cells[CellValue].SetIntegerBytes(value);
        }
        cells[CellCaption] = field.caption;
        if (cellsPerField == DialogCells) {
            cells[CellObfuscate].SetIntegerBytes(field.obfuscate);
            cells[CellRequired].SetIntegerBytes(field.required);
        }
    }

    std::vector<ZELstring>& registers = vm.Host().Registers;
    registers[0].SetIntegerBytes(vm.UpperCaseInput() ? True : False);
    registers[1].SetIntegerBytes(int32_t(fields.size()));
    unsigned char address[platform::kPointerCellSize];
    platform::WritePointerCell(address, table.data());
    registers[2].SetBytes(address, int32_t(sizeof address));
    if (!UiRequest(vm, keyword, 3)) return;

    if (registers[0].IntegerBytes() == FormCancelled) {
        for (auto field = fields.rbegin(); field != fields.rend(); ++field) {
            if (cellsPerField == DialogCells) {
                vm.Push(field->required);
                vm.Push(field->obfuscate);
            }
            vm.PushString(field->caption);
            vm.Push(field->variable);
            vm.Push(field->type);
            vm.Push(field->width);
            vm.Push(field->row);
            vm.Push(field->column);
        }
        vm.Push(count);
        vm.PauseOn(instruction);
        return;
    }

    for (size_t i = 1; i <= fields.size() && i < size_t(vm.Host().RegisterCount); ++i) {
        const FormField& field = fields[i - 1];
        if (field.width <= 0) continue;
        if (field.type == ZELmci::TypeString)
            vm.StoreString(field.variable, registers[i]);
        else
            vm.WriteInteger(field.variable, registers[i].IntegerBytes());
    }
}

void mci_FORM(ZELmci& vm) { FormRequest(vm, ZELrequest::Form, FormCells); }
void mci_DIALOG(ZELmci& vm) { FormRequest(vm, ZELrequest::Dialog, DialogCells); }

// ---------------------------------------------------------------- events

// GETSCHED: the running script's schedule as the application describes it,
// "0" when it has none or refuses.
void mci_GETSCHED(ZELmci& vm) {
    ZELstring& answer = vm.Host().Registers[0];
    answer = vm.ScriptPath();
    const bool answered = UiRequest(vm, ZELrequest::GetSched, 1);
    vm.PushString(answered && !answer.IsEmpty() ? answer : ZELstring("0"));
}

// EVDELETE, EVSETPRI and EVLOADED ([label]): register 0 the script's path,
// register 1 the label's name, empty without a usable label; the request is
// made either way.
bool EventRequest(ZELmci& vm, const char* keyword) {
    const int32_t count = vm.Pop();
    ZELstring label;
    if (count == 1) vm.TopLevelLabel(vm.Pop(), label);
    vm.Host().Registers[0] = vm.ScriptPath();
    vm.Host().Registers[1] = label;
    return UiRequest(vm, keyword, 2);
}

void mci_EVDELETE(ZELmci& vm) { EventRequest(vm, ZELrequest::EvDelete); }
void mci_EVSETPRI(ZELmci& vm) { EventRequest(vm, ZELrequest::EvSetPri); }

void mci_EVLOADED(ZELmci& vm) {
    const bool answered = EventRequest(vm, ZELrequest::EvLoaded);
    vm.Push(answered && vm.Host().Registers[0].IntegerBytes() != 0 ? True : False);
}

// TEXTEVSET (label, pattern [, log file]) and TIMEEVSET (label, date and
// time [, rescheduling option [, interval]]): register 1 is "NY" and the
// label's name; register 3 the further texts joined, or `omitted` when none
// was given. A label that cannot start an event sends nothing and answers
// 2; a refused request answers the application's code from register 0.
void EventSet(ZELmci& vm, const char* keyword, const char* omitted) {
    const int32_t count = vm.Pop();
    const int32_t labelOffset = vm.Pop();
    std::vector<ZELstring> texts;
    for (int32_t i = 1; i < count; ++i) texts.push_back(vm.PopString());
    ZELstring label;
    if (!vm.TopLevelLabel(labelOffset, label)) {
        vm.Push(EventBadLabel);
        return;
    }
    std::vector<ZELstring>& registers = vm.Host().Registers;
    registers[0] = vm.ScriptPath();
    registers[1] = ZELstring("NY") + label;
    registers[2] = texts[0];
    registers[3] = texts.size() > 1 ? texts[1] : ZELstring(omitted);
    for (size_t i = 2; i < texts.size(); ++i) registers[3].Append(texts[i]);
    vm.Push(UiRequest(vm, keyword, 4) ? 0 : registers[0].IntegerBytes());
}

void mci_TEXTEVSET(ZELmci& vm) { EventSet(vm, ZELrequest::TextEvSet, ""); }
// A time event without a rescheduling option is not rescheduled by itself: "M".
void mci_TIMEEVSET(ZELmci& vm) { EventSet(vm, ZELrequest::TimeEvSet, "M"); }

}  // namespace

std::span<const ZELmcirow> zelmci::UiKeywords() {
    static const ZELmcirow rows[] = {
        {OP_MENUARRAY, mci_MENUARRAY},
        {OP_FUNKEY, mci_FUNKEY},
        {OP_MENU, mci_MENU},
        {OP_FORM, mci_FORM},
        {OP_GETSCHED, mci_GETSCHED},
        {OP_EVDELETE, mci_EVDELETE},
        {OP_EVSETPRI, mci_EVSETPRI},
        {OP_EVLOADED, mci_EVLOADED},
        {OP_TEXTEVSET, mci_TEXTEVSET},
        {OP_TIMEEVSET, mci_TIMEEVSET},
        {OP_DIALOG, mci_DIALOG},
    };
    return rows;
}
