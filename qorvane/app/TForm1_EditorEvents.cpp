// The script editor's events. The editor knows nothing of scripts being
// run: the window decides whether a breakpoint or the next line may change,
// gives keyword help and lists from the script host's keyword table, keeps
// the insert indicator and the pane markers, and opens and closes tabs as
// the script host compiles and unloads files.
#include "app/TForm1.h"

#include "app/FileMenuController.h"
#include "app/PanesController.h"

#include "bus/MessageCatalogue.h"
#include "bus/MessageCells.h"
#include "CFView/TTabbedCMDFileView.h"
#include "DebugMessages/TDebugMessages.h"
#include "hosts/qorscriptzel.h"
#include "Terminal/TKelm.h"
#include "StatusCoolBar/TStatusCoolBar.h"

#include <algorithm>
#include <memory>

void TForm1::BindEditorEvents() {
    TTabbedCMDFileView* editor = Editor();
    editor->OnAttrChange = [this](TTabbedCMDFileView*, int32_t index, int line, int attr, bool value, bool& confirm) {
        TabbedCMDFileView1AttrChange(index, line, attr, value, confirm);
    };
    editor->OnEnter = [this](QObject*) { TabbedCMDFileView1Enter(); };
    editor->OnOvertypeStatus = [this](bool overtype) { StatusBar->SetInsert(overtype ? 1 : 0); };
    editor->OnTabChange = [this](TTabbedCMDFileView*) { TabbedCMDFileView1TabChange(); };
    editor->OnFileChange = [this](TTabbedCMDFileView*) { TabbedCMDFileView1FileChange(); };
    editor->OnPopUpSave = [this](TTabbedCMDFileView*) { Save1Click(); };
    editor->OnAutoEdit = [this](TTabbedCMDFileView*) { TabbedCMDFileView1AutoEdit(); };
    editor->OnKeywordHint = [this](const std::string& key, int32_t& count, std::vector<std::string>& texts) {
        TabbedCMDFileView1KeywordHint(key, count, texts);
    };
    editor->OnKeywordList = [this](const std::string& key, int32_t& count, std::vector<std::string>& texts) {
        TabbedCMDFileView1KeywordList(key, count, texts);
    };
    editor->OnMessageToUser = [this](const std::string& text) { ShowFileMessage(text); };
    editor->OnNoFiles = [this](TTabbedCMDFileView*) { TabbedCMDFileView1NoFiles(); };
    editor->OnNewFile = [this](TTabbedCMDFileView*) { TabbedCMDFileView1NewFile(); };
}

// Save and Save All follow the editor's unsaved changes, except while a
// script runs or steps, when the file commands stay as the run set them.
void TForm1::TabbedCMDFileView1TabChange() {
    if (!run_.Busy()) EnableSaveFromChanges();
    StatusBar->SetInsert(Editor()->GetOvertype() ? 1 : 0);
}

void TForm1::TabbedCMDFileView1FileChange() {
    if (!run_.Busy()) EnableSaveFromChanges();
}

// A breakpoint or the next line to run, asked for in the editor's gutter;
// refused while the script runs freely.
void TForm1::TabbedCMDFileView1AttrChange(int32_t fileIndex, int line, int attr, bool value, bool& confirm) {
    qorscriptzel* host = ScriptHost();
    if (run_.RunningFreely() || host == nullptr) {
        confirm = false;
        return;
    }
    switch (attr) {
    case TCMDFileView::kAttrBreakpoint: confirm = host->SetBreakpoint(fileIndex, line, value); return;
    case TCMDFileView::kAttrCurrentLine: confirm = host->GotoLabel(ZELstring(), fileIndex, line); return;
    default: confirm = false; return;
    }
}

// The editor has the focus: its marker shows, the terminal's goes, and
// typing no longer reaches the network element.
void TForm1::TabbedCMDFileView1Enter() {
    panes_->MarkActive(Pane::Script);
    TermExit();
    StatusBar->SetInsert(Editor()->GetOvertype() ? 1 : 0);
}

// The help text of a keyword, one text; none ("0") under the Kavane engine,
// whose keywords have no help here.
void TForm1::TabbedCMDFileView1KeywordHint(const std::string& key, int32_t& count, std::vector<std::string>& texts) {
    qorscriptzel* host = ScriptHost();
    const ZELstring help = host != nullptr ? host->KeywordHelp(ZELstring(key.c_str())) : ZELstring();
    if (help.Length() > 0 && !KavaneEngineRuns()) {
        texts.assign(1, help.c_str());
        count = 1;
    } else {
        texts.assign(1, "0");
        count = 0;
    }
}

// The keywords whose names hold the key, at most as many as the list has
// room for (count on entry); count returns how many the host found.
void TForm1::TabbedCMDFileView1KeywordList(const std::string& key, int32_t& count, std::vector<std::string>& texts) {
    qorscriptzel* host = ScriptHost();
    if (count <= 0 || host == nullptr) {
        count = 0;
        texts.assign(1, "0");
        return;
    }
    if (KavaneEngineRuns()) {
        count = 2;
        texts = {"Keyword help not available when operating in:", "KAVANE 6 compatability mode"};
        return;
    }
    const int32_t room = count;
    const auto names = std::make_unique<ZELstring[]>(size_t(room));
    const int32_t found = host->ListKeywords(ZELstring(key.c_str()), room, names.get());
    texts.clear();
    for (int32_t i = 0; i < std::min(found, room); ++i) texts.emplace_back(names[size_t(i)].c_str());
    count = found;
}

// MAIN 265, posted as the compiler starts on a file: the file opens in the
// editor under its index. Nothing waits for it.
void TForm1::LoadScriptView(ZELmessage& message) {
    const std::string name = msg::GetText(message, 1);
    DebugMessages->ShowCompiling(name, KavaneEngineRuns() ? "Kavane" : "Qorvane");
    if (EditorShowsScript()) Editor()->LoadFile(msg::GetInt(message, 0), name, false);
}

// MAIN 270: a0 file index, a1 name, a2 the whole script was unloaded. Its
// tab stays with the operator's text (Reload loads it again; an open file
// holds no event back), so the editor pane never stands empty after a run.
// After a switch of engines the script loads again.
void TForm1::ScriptFileUnloaded(ZELmessage& message) {
    if (msg::GetByte(message, 2) != 0 && EditorShowsScript()) EnableRunCommands(true, false, false, false);
    RemoveFileWatches(msg::GetInt(message, 0));
    run_.ScriptUnloaded();
}

// The last tab has closed: nothing to save or close, and what scripts had
// asked of the panes is forgotten.
void TForm1::TabbedCMDFileView1NoFiles() {
    EnableFileCommands(FileCommands().newFile, FileCommands().open, false, false);
    panes_->ClearOverrides();
    panes_->Arrange(0);
}

// A tab was added. A script started by an action (function key, utility,
// event) brings the script pane forward only when the operator asked for it.
void TForm1::TabbedCMDFileView1NewFile() {
    EnableFileCommands(FileCommands().newFile, FileCommands().open, true, true);
    // Brought forward, the pane shows, the Window menu's item checked with it.
    if ((Editor()->GetFileCount() == 1 && !actionScriptStarted) || showActionScript) {
        panes_->ShowChecked(Pane::Script);
    }
    showActionScript = false;
    actionScriptStarted = false;
}

void TForm1::ShowFileMessage(const std::string& text) { DebugMessages->ShowMessage("FILE : " + text); }
