// The messages pane's side of compiling: the script host's compile errors,
// warnings and totals become lines of the pane and marks in the editor, each
// loaded file is shown in the editor, and a double click on an error or
// warning line shows that line.
#include "app/TForm1.h"

#include "app/TdlgCustomMsg.h"
#include "app/WatchController.h"
#include "bus/MessageCatalogue.h"
#include "bus/MessageCells.h"
#include "CFView/TTabbedCMDFileView.h"
#include "DebugMessages/TDebugMessages.h"
#include "hosts/ScriptKind.h"
#include "hosts/qorscriptzel.h"
#include "StatusCoolBar/TStatusCoolBar.h"

#include <cstdio>

void TForm1::BindCompileResults() {
    DebugMessages->OnMessageDblClkd = [this](TDebugMessages*, int32_t file, int32_t line) {
        DebugMessagesMessageDblClkd(file, line);
    };
}

// MAIN 201: a0 file index, a1 line, a2 text.
void TForm1::ShowCompilerWarning(ZELmessage& message) {
    const int32_t file = msg::GetInt(message, 0);
    const int32_t line = msg::GetInt(message, 1);
    DebugMessages->ShowWarning(Editor()->GetFileNameFromIndex(file), file, line, msg::GetText(message, 2));
    Editor()->SetCompilerWarning(file, line);
}

// MAIN 200: a0 file index, a1 line, a2 text; the script thread waits. The
// Kavane interpreter reports its run-time errors here too: the operator then
// decides whether the script goes on.
void TForm1::ShowCompilerError(ZELmessage& message) {
    const int32_t file = msg::GetInt(message, 0);
    const int32_t line = msg::GetInt(message, 1);
    const std::string text = msg::GetText(message, 2);
    DebugMessages->ShowError(Editor()->GetFileNameFromIndex(file), file, line, text);
    // In the Auto mode a file that may be either kind, refused by the Zel
    // compiler, may still load under the Kavane engine, so its lines are not
    // marked as wrong.
    const std::string fileName = Editor()->GetFileNameFromIndex(file);
    if (scriptingMode != 0 || ScriptKindOf(fileName) != ScriptKind::Either)
        Editor()->SetCompilerError(file, line);
    else
        Editor()->ClearErrors(file, line);
    qorscriptzel* host = ScriptHost();
    if (KavaneEngineRuns()) {
        host->Pause();
        const bool goOn = AppMessageBox("A critical runtime error has occurred:\n" + text + "\nContinue script execution?",
                                        "Fatal Error", msgbox::kYesNo) == msgbox::kResultYes;
        if (goOn)
            host->Resume();
        else
            host->Break();
    }
    ReleaseScriptThread();
}

// MAIN 202: a0 file index, a1 file name, a2 errors, a3 warnings.
void TForm1::ShowCompileSummary(ZELmessage& message) {
    const int32_t file = msg::GetInt(message, 0);
    const int32_t errors = msg::GetInt(message, 2);
    const int32_t warnings = msg::GetInt(message, 3);
    char status[400];
    std::snprintf(status, sizeof status, "File %s has %d Errors, %d Warnings", Editor()->GetFileNameFromIndex(file).c_str(),
                  int(errors), int(warnings));
    StatusBar->SetScriptStatus(status);
    DebugMessages->ShowTotals(msg::GetText(message, 1), errors, warnings);
    Editor()->SetEnableUpdates(true);
}

// MAIN 217: a0 file index, a1 name, a2 the script's first file; the thread
// waits. The file is shown in the editor so that its lines can be marked.
void TForm1::ScriptFileLoaded(ZELmessage& message) {
    const int32_t file = msg::GetInt(message, 0);
    const bool first = msg::GetByte(message, 2) != 0;
    if (EditorShowsScript()) {
        Editor()->LoadFile(file, msg::GetText(message, 1), false);
        Editor()->SetCurrentRow(file, first ? 1 : 0, false);
    }
    // The watch lists the script's variables once, at its first file; the
    // Kavane interpreter makes its variables as it runs.
    if (first) {
        run_.FirstFileLoaded(file);
        if (KavaneEngineRuns()) {
            RefreshWatches();
        } else {
            watches_->Fill(msg::GetText(message, 1));
            watches_->Redraw();
        }
    }
    ReleaseScriptThread();
}

// Only error and warning lines carry a file and a line.
void TForm1::DebugMessagesMessageDblClkd(int32_t file, int32_t line) {
    if (file != 0 && line != 0) Editor()->SetCurrentRow(file, line, false);
}
