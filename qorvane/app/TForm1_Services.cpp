// Services of the window to the rest of the shell: the message boxes, the
// caption, the script name label, the messages pane, the error log and the
// key preview.
#include "app/TForm1.h"

#include "app/SessionErrorLog.h"
#include "app/TdlgCustomMsg.h"
#include "CFView/TTabbedCMDFileView.h"
#include "DebugMessages/TDebugMessages.h"
#include "Latin1.h"
#include "QorApplication.h"
#include "session/Qor_Session.h"
#include "StatusCoolBar/TStatusCoolBar.h"
#include "Terminal/TKelm.h"

#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QScrollArea>

#include <algorithm>

int32_t TForm1::AppMessageBox(const std::string& text, const std::string& caption, int32_t type) {
    if (automation_.JobPending()) {
        ShowMainMessage("Application MessageBox : " + caption + " - " + text);
        return 0;
    }
    // A box asked for while the window is closing is not shown: the close
    // has dismissed the question and no answer is given.
    if (closeWanted_) return 0;
    const CloseHold hold(*this);
    return dlgCustomMsg->Execute(text, Caption() + " - " + caption, type);
}

void TForm1::FatalExit(const std::string& text, int32_t status) {
    ShowMessageBox(this, formReady_, text, "Qorvane must exit", msgbox::kOk);
    RequestExit(status);
}

void TForm1::SetBaseCaption(const std::string& caption) {
    baseCaption_ = caption;
    UpdateCaption(connected);
}

void TForm1::UpdateCaption(bool isConnected) {
    std::string caption = baseCaption_;
    if (isConnected) {
        // A serial connection's destination is the port that `via` names too.
        const std::string target = via.empty() || via == destination ? destination : destination + " " + via;
        caption += " " + target;
        StatusBar->SetNetworkElement(target);
    }
    setWindowTitle(platform::FromLatin1(caption));
}

void TForm1::SetUserScriptFile(const std::string& name) {
    userScriptFile = name;
    StatusBar->SetScriptStatus(name.empty() ? "No Script" : name);
}

void TForm1::ShowMainMessage(const std::string& text) { DebugMessages->ShowMessage("MAIN : " + text); }
void TForm1::ShowUserMessage(const std::string& text) { DebugMessages->ShowMessage("USER : " + text); }
void TForm1::ShowCommMessage(const std::string& text) { DebugMessages->ShowMessage("COMM : " + text); }

void TForm1::ClipboardChanged() {
    static_cast<TTabbedCMDFileView*>(EditorPane)->activatePasteMenu(!QApplication::clipboard()->text().isEmpty());
}

// The terminal is as wide as its scroll box and at least as tall.
void TForm1::KelmScrollBoxResize() {
    const QSize box = KelmScrollBox->viewport()->size();
    Kelm->resize(box.width(), std::max(Kelm->height(), box.height()));
    Kelm->ScrollToCursor();
    Kelm->ForceRevalidate();
    Kelm->update();
    Kelm->ShowHideVertScrollBar();
}

std::string TForm1::SessionFolder() const { return session_ ? session_->GetSessionFolder() : std::string(); }

void TForm1::AppException(std::exception_ptr error) {
    const std::string text = platform::QorApplication::DescribeException(error);
    if (!session_ || !AppendSessionError(session_->GetSessionFolder(), text)) {
        LogLine("session.err could not be written: " + text);
    }
    ShowMessageBox(this, formReady_, text, "Application Error", msgbox::kOk);
}

// The window previews the keys typed in it (TForm1_Keys.cpp), once per key:
// at the control that has the focus, before it sees the key. Hints follow
// the panel help (TForm1_Preferences.cpp).
bool TForm1::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::ToolTip && HintHeldBack(watched)) return true;
    if (event->type() == QEvent::Resize && watched == KelmScrollBox->viewport()) KelmScrollBoxResize();
    if (event->type() == QEvent::KeyPress && watched->isWidgetType() &&
        static_cast<QWidget*>(watched)->window() == this &&
        (watched == QApplication::focusWidget() || (QApplication::focusWidget() == nullptr && watched == this)) &&
        FormKeyDown(*static_cast<QKeyEvent*>(event)))
        return true;
    return QMainWindow::eventFilter(watched, event);
}
