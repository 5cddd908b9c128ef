// Script menus: a Zel script's menu keywords (MAIN 253) fill the @MENU
// dialog from the script host's registers; a Kavane MENU (MAIN 400) runs
// its menu in the drawing window. Either way the script waits until the
// operator has chosen (register 0 := the item's number from 1) or the menu
// ended without a choice (0).
#include "app/TForm1.h"

#include "app/TdlgMenuFrm.h"
#include "app/UserScriptPort.h"
#include "DrawWindow/TDrawWindow.h"
#include "Latin1.h"
#include "StatusCoolBar/TStatusCoolBar.h"
#include "hosts/qorscriptzel.h"
#include "zel.h"

#include <QScrollArea>
#include <QTabBar>
#include <QTabWidget>

#include <cstdlib>

namespace {

constexpr int32_t kMaxMenuRegisters = 200;
constexpr int32_t kFirstItemRegister = 3;

}  // namespace

void TForm1::BindScriptMenus() {
    dlgMenuFrm = new TdlgMenuFrm(this);
    dlgMenuFrm->OnDone = [this](TdlgMenuFrm::Result, int32_t selection) { AtMenuDone(selection); };
    DrawWindow1->OnMenuResult = [this](TDrawWindow*, long selection) { KavaneMenuResult(int32_t(selection)); };
}

// MAIN 253: register 0 the time limit in seconds, 1 the title, 2 the item
// count (at most 200 are read), the items from register 3 on.
void TForm1::ShowAtMenu() {
    std::vector<std::string> items;
    std::string title;
    int32_t limit = 0;
    if (script_ != nullptr) {
        const std::vector<ZELstring>& registers = script_->Host().Registers;
        const auto text = [&registers](size_t i) {
            return i < registers.size() ? std::string(registers[i].c_str(), size_t(registers[i].Length())) : std::string();
        };
        limit = registers.size() > 0 ? registers[0].IntegerBytes() : 0;
        title = text(1);
        const int32_t count = std::min(registers.size() > 2 ? registers[2].IntegerBytes() : 0, kMaxMenuRegisters);
        for (int32_t i = 0; i < count && size_t(kFirstItemRegister + i) < registers.size(); ++i) {
            items.push_back(text(size_t(kFirstItemRegister + i)));
        }
    }
    dlgMenuFrm->SetTimeLimit(limit);
    dlgMenuFrm->setWindowTitle(platform::FromLatin1(Caption() + " - @MENU (" + title + ")"));
    dlgMenuFrm->SetTitle(title);
    dlgMenuFrm->Clear();
    dlgMenuFrm->Fill(items);  // what does not fit is not offered
    StatusBar->SetScriptStatus("Select @MENU item");
    dlgMenuFrm->Present();
}

void TForm1::AtMenuDone(int32_t selection) {
    StatusBar->SetScriptStatus("Executing");
    SetRegisterInt(0, selection);
    AnswerScript(true);
}

// MAIN 400: register 0 the left column's item count, 1 the right one's
// (decimal texts), 2 the hotkeys, 3 the upper-case input flag. Only the
// Kavane interpreter draws menus in the drawing window.
void TForm1::ShowAtMenuInWindow() {
    if (!KavaneEngineRuns()) {
        AtMenuDone(0);
        return;
    }
    const std::vector<ZELstring>& registers = ScriptHost()->Registers;
    DrawWindow1->UppercaseInput = registers[3].IntegerBytes() != 0;
    const int windowTab = TabPane->indexOf(DrawWindowScrollBox);
    TabPane->tabBar()->setTabTextColor(windowTab, QColor(Qt::red));
    TabPane->setCurrentIndex(windowTab);
    ++DrawWindow1->Active;
    StatusBar->SetScriptStatus("Select @MENU item");
    const long left = std::atol(registers[0].c_str());
    const long right = std::atol(registers[1].c_str());
    if (!DrawWindow1->MenuEnable(left, right, registers[2].c_str())) {
        // No menu could be drawn from those counts: nothing would ever
        // answer, so the script gets no choice at once.
        KavaneMenuResult(0);
    }
}

void TForm1::KavaneMenuResult(int32_t selection) {
    if (DrawWindow1->Active > 0) --DrawWindow1->Active;
    StatusBar->SetScriptStatus("Executing");
    SetRegisterInt(0, selection);
    lastKey = -1;
    AnswerScript(true);
}
