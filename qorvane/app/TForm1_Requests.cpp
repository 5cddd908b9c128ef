// Requests of the script that the window answers itself: destination,
// header, capture-log name, last key, process id, bell, command execution,
// serial settings and pane hiding. The dialogs are in TForm1_Dialogs.cpp.
#include "app/TForm1.h"

#include "app/UserScriptPort.h"
#include "bus/MessageCatalogue.h"
#include "bus/MessageCells.h"
#include "bus/MessageController.h"
#include "Process.h"
#include "streams/QORstream_serial.h"
#include "Terminal/TKelm.h"
#include "zel.h"
#include "zel_registers.h"

#include <QApplication>
#include <QScrollArea>
#include <QTabWidget>

#include <unistd.h>

// Answers script requests by message type and tells the caller, through its result, whether the
// type was one of its own. Simple requests are completed on the spot: the window's state is read
// or changed, any result goes into a register, and AnswerScript comes last, so the values are in
// place before the answer. The pane, window and dialog requests are passed to other methods, with
// no answer given in the switch itself. Focus saving and command execution are helpers below.
bool TForm1::HandleWindowRequest(ZELmessage*& message) {
    using namespace msg;
    ZELmessage& m = *message;
    switch (m.Type) {
    case Main::KwSetdest:
        destination = GetText(m, 0);
        via = GetText(m, 2);
        // The names and this flag are set before the caption is rebuilt, because UpdateCaption
        // composes its text from destination and via.
        connected = true;
        UpdateCaption(true);
        AnswerScript(true);
        return true;
    case Main::KwGetdest:
        SetRegisterText(ZELregister::Answer, destination);
        AnswerScript(true);
        return true;
    case Main::KwGetheader:
        SetRegisterText(ZELregister::Answer, headerText);
        AnswerScript(true);
        return true;
    case Main::KwGetlog:
        SetRegisterText(ZELregister::Log::File, captureLogName);
        // Gives -1 only while the terminal logs to the very file named here. The empty test
        // matters: with no log open and no name kept, two empty texts would compare equal and
        // report logging.
        SetRegisterInt(ZELregister::Log::Logging, !Kelm->GetLogFile().empty() && Kelm->GetLogFile() == captureLogName ? -1 : 0);
        AnswerScript(true);
        return true;
    case Main::KwKeypress:
        SetRegisterInt(0, lastKey);
        // A key is reported once; asking again before another key is recorded yields -1.
        lastKey = -1;
        AnswerScript(true);
        return true;
    case Main::KwGetpid:
        SetRegisterInt(0, int32_t(getpid()));
        AnswerScript(true);
        return true;
    case Main::KwBell:
        Bell(GetInt(m, 0));
        AnswerScript(true);
        return true;
    case Main::KwExecute:
        AnswerScript(Execute(GetText(m, 0)));
        return true;
    case Main::KwBaud: {
        bool opened = false;
        const QORstream_serial* stream =
            SerialStreamRequest(nullptr, "", kSerialApplyOpen, GetInt(m, 0), GetInt(m, 1), GetInt(m, 2), &opened);
        AnswerScript(stream != nullptr);
        return true;
    }
    case Main::KwHide: ShowHidePane(false, 1); return true;
    case Main::KwUnhide: ShowHidePane(true, 1); return true;
    case Main::KwHideterm: ShowHidePane(false, 2); return true;
    case Main::KwUnhideterm: ShowHidePane(true, 2); return true;
    case Main::KwHidecmdhist: ShowHidePane(false, 3); return true;
    case Main::KwUnhidecmdhist: ShowHidePane(true, 3); return true;
    case Main::KwDraw: DrawInAtWindow(m); return true;
    case Main::KwWindow: ShowAtWindow(true, GetInt(m, 0)); return true;
    case Main::KwWindend: ShowAtWindow(false, 0); return true;
    case Main::KwForm: ShowAtForm(m, false); return true;
    case Main::KwDialog: ShowAtForm(m, true); return true;
    case Main::KwGetmode: GetOperatingMode(); return true;
    case Main::KwGetallmodes: ListOperatingModes(); return true;
    case Main::KwInput: ShowInputDialog(m); return true;
    case Main::KwInkey: ShowKeyDialog(m); return true;
    case Main::KwPrompt: ShowPromptDialog(); return true;
    case Main::KwSelfile: SelectFile(m); return true;
    // An unknown type is left unanswered for the caller to deal with.
    default: return false;
    }
}

// There is one saved place, so a second save overwrites the first.
void TForm1::SaveRestoreFocus(bool save) {
    if (save) {
        savedFocusControl_ = focusWidget();
        savedPageIndex_ = TabPane->currentIndex();
        if (isEnabled() && isVisible()) Kelm->setFocus();
        return;
    }
    // If nothing had the focus when saving, the tab page is left alone too.
    if (savedFocusControl_ == nullptr) return;
    if (savedFocusControl_->isVisible() && savedFocusControl_->focusPolicy() != Qt::NoFocus) {
        // The page goes first, since switching tabs can itself move the focus; -1 means there was
        // no page.
        if (savedPageIndex_ >= 0) TabPane->setCurrentIndex(savedPageIndex_);
        savedFocusControl_->setFocus();
    }
}

// Tones 1 to 5 are the system sounds, anything else a plain tone; without a
// sound device each is the system beep.
void TForm1::Bell(int32_t /*tone*/) { QApplication::beep(); }

// The command runs through the command interpreter; the window waits until
// it has ended, as the script expects.
bool TForm1::Execute(const std::string& command) {
    if (command.empty()) return false;
    const platform::StartedProcess started = platform::StartCommandLine(command);
    if (!started.Started()) return false;
    // The command's exit status is not examined: true means that it started and has ended, even if
    // it failed.
    platform::WaitForProcessInfinite(started.pid);
    return true;
}
