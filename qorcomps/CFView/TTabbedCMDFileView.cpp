/*
 * Builds a tab with its own TCMDFileView for a file, passes the editors' callbacks to the owner's
 * handlers and finds editors again by file index. CreateEditor makes the editors and gives them
 * the settings kept in readOnly_, autoMode_ and maxFileKb_, so a setter reaches open tabs through
 * its loop and later tabs through the stored value. Tab switches end in OnTabChangeHandler, either
 * through currentChanged or, where that signal is blocked, by a direct call once the tabs have
 * settled. LoadFile fills records_, from which SetCurrentRow can reopen a file knowing only its
 * index.
 */
#include "CFView/TTabbedCMDFileView.h"

#include <QTabWidget>
#include <QVBoxLayout>

#include "Latin1.h"

using platform::FromLatin1;

TTabbedCMDFileView::TTabbedCMDFileView(QWidget* parent) : QWidget(parent) {
    tabs_ = new QTabWidget(this);
    tabs_->setDocumentMode(true);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(tabs_);
    connect(tabs_, &QTabWidget::currentChanged, this, [this] { OnTabChangeHandler(); });
}

void TTabbedCMDFileView::Loaded() {
    if (OnNoFiles) OnNoFiles(this);
}

// An index outside the tabs gives a null widget, and qobject_cast passes null on. In an empty pane
// currentIndex() is -1, so ActiveView answers null there and its callers test for it.
TCMDFileView* TTabbedCMDFileView::View(int tab) const { return qobject_cast<TCMDFileView*>(tabs_->widget(tab)); }

TCMDFileView* TTabbedCMDFileView::ActiveView() const { return View(tabs_->currentIndex()); }

// The callbacks capture this and look up the owner's handler when the event happens, so the owner
// may set or replace handlers after editors exist. The tab widget becomes the view's parent in
// addTab.
TCMDFileView* TTabbedCMDFileView::CreateEditor(const QString& caption) {
    auto* view = new TCMDFileView;
    view->SetReadOnly(readOnly_);
    view->SetAutoMode(autoMode_);
    view->SetMaxFileKb(maxFileKb_);
    view->OnAttrChange = [this](TCMDFileView* sender, int line, int attr, bool value, bool& confirm) {
        if (OnAttrChange) {
            OnAttrChange(this, sender->FileIndex(), line, attr, value, confirm);
        } else {
            // With no owner to ask, the answer is a definite no instead of whatever confirm held
            // on entry.
            confirm = false;
        }
    };
    view->OnEnter = [this](TCMDFileView* sender) {
        if (OnEnter) OnEnter(sender);
    };
    view->OnExit = [this](TCMDFileView* sender) {
        if (OnExit) OnExit(sender);
    };
    view->OnChange = [this](TCMDFileView*) { OnFileChangeHandler(); };
    view->OnKeywordHint = [this](const std::string& key, int32_t& count, std::vector<std::string>& items) {
        if (OnKeywordHint) {
            OnKeywordHint(key, count, items);
        } else {
            // A count of 0 gives the editor a defined, empty answer when no owner handler is set.
            count = 0;
        }
    };
    view->OnKeywordList = [this](const std::string& key, int32_t& count, std::vector<std::string>& items) {
        if (OnKeywordList) {
            OnKeywordList(key, count, items);
        } else {
            count = 0;
        }
    };
    view->OnOvertypeStatus = [this](bool overtype) {
        if (OnOvertypeStatus) OnOvertypeStatus(overtype);
    };
    view->OnMessageToUser = [this](const std::string& message) {
        if (OnMessageToUser) OnMessageToUser(message);
    };
    view->OnAutoEdit = [this](TCMDFileView*) {
        if (OnAutoEdit) OnAutoEdit(this);
    };
    view->OnEscapeKey = [this](TCMDFileView*) {
        if (OnEscapeKey) OnEscapeKey(this);
    };
    view->OnPopUpSave = [this](TCMDFileView*) {
        if (OnPopUpSave) OnPopUpSave(this);
    };
    {
        // Adding the first page to an empty QTabWidget makes it current and emits currentChanged.
        // The block keeps OnTabChange from reaching the owner before OnNewFile.
        const QSignalBlocker block(tabs_);
        tabs_->addTab(view, caption);
    }
    // LoadFile comes through here too, so the owner hears of the new tab before the file has been
    // loaded into it.
    if (OnNewFile) OnNewFile(this);
    return view;
}

void TTabbedCMDFileView::NewFile() {
    TCMDFileView* view = CreateEditor(QStringLiteral("Noname.cmd"));
    {
        // The first tab is already current after addTab, later ones are not. Blocking the signal
        // and calling the handler directly announces the change exactly once in both cases.
        const QSignalBlocker block(tabs_);
        tabs_->setCurrentWidget(view);
    }
    OnTabChangeHandler();
}

// A tab is reused when either the index or the name matches. With index 3 open as a.cmd, a request
// for 3 and b.cmd loads b.cmd into that same tab and renames it. The reused tab is not brought to
// the front.
bool TTabbedCMDFileView::LoadFile(int32_t fileIndex, const std::string& fileName, bool force) {
    for (int tab = 0; tab < tabs_->count(); ++tab) {
        TCMDFileView* view = View(tab);
        if (view->FileIndex() != fileIndex && view->FileName() != fileName) continue;
        const bool loaded = view->LoadFile(fileIndex, fileName, force);
        if (loaded) tabs_->setTabText(tab, FromLatin1(fileName));
        return loaded;
    }
    // The record is made before the load is tried, so it stays, like the new tab, when the load
    // fails. Only the return value tells the caller.
    records_.push_back({fileName, fileIndex});
    TCMDFileView* view = CreateEditor(FromLatin1(fileName));
    // A file opened on request is the one the operator wants to see.
    const bool loaded = view->LoadFile(fileIndex, fileName, force);
    tabs_->setCurrentWidget(view);
    return loaded;
}

void TTabbedCMDFileView::SaveActive(bool saveAs) {
    TCMDFileView* view = ActiveView();
    if (view == nullptr) return;
    if (saveAs) {
        view->SaveFileAs(view->FileName());
    } else {
        view->SaveFile();
    }
    // A saved editor loses its modification mark.
    if (!view->GetModified()) tabs_->setTabText(tabs_->currentIndex(), FromLatin1(view->FileName()));
}

void TTabbedCMDFileView::SaveAll() {
    for (int tab = 0; tab < tabs_->count(); ++tab) {
        TCMDFileView* view = View(tab);
        view->SaveFile();
        if (!view->GetModified()) tabs_->setTabText(tab, FromLatin1(view->FileName()));
    }
}

// removeTab only takes the page out and does not delete it, so the pointer is fetched first and
// the page deleted here. The signal stays blocked while tabs are going; callers finish with
// ClosingTail, which announces the result once.
void TTabbedCMDFileView::DestroyTab(int tab) {
    QWidget* page = tabs_->widget(tab);
    {
        const QSignalBlocker block(tabs_);
        tabs_->removeTab(tab);
    }
    delete page;
}

// Closing the last tab forgets the file records as well, so no index can be reopened by
// SetCurrentRow after that until LoadFile records it again.
void TTabbedCMDFileView::ClosingTail() {
    if (tabs_->count() > 0) {
        OnTabChangeHandler();
        return;
    }
    records_.clear();
    if (OnNoFiles) OnNoFiles(this);
}

bool TTabbedCMDFileView::CloseActive(bool saveWithoutAsking) {
    TCMDFileView* view = ActiveView();
    // An empty pane counts as closed.
    if (view == nullptr) return true;
    if (!view->Close(saveWithoutAsking)) return false;
    DestroyTab(tabs_->currentIndex());
    ClosingTail();
    return true;
}

bool TTabbedCMDFileView::CloseAll(bool saveWithoutAsking) {
    bool allClosed = true;
    // Going from the last tab to the first keeps the indexes still to be visited valid after a
    // removal. If tab 1 of 0, 1 and 2 refuses, 2 and 0 are still closed, the refusing editor
    // becomes tab 0 and the answer is false.
    for (int tab = tabs_->count() - 1; tab >= 0; --tab) {
        if (View(tab)->Close(saveWithoutAsking)) {
            DestroyTab(tab);
        } else {
            allClosed = false;
        }
    }
    ClosingTail();
    return allClosed;
}

bool TTabbedCMDFileView::CloseFile(int32_t fileIndex, const std::string& fileName, bool saveWithoutAsking) {
    bool closed = true;
    for (int tab = 0; tab < tabs_->count(); ++tab) {
        TCMDFileView* view = View(tab);
        const bool sameIndex = view->FileIndex() == fileIndex, sameName = view->FileName() == fileName;
        // Index 5 with an empty name matches by index alone, index 0 with a.cmd by name alone, and
        // 5 with a.cmd needs both. The first match ends the search; when nothing matches the
        // answer stays true.
        const bool matches = (sameIndex && fileName.empty()) || (fileIndex == 0 && sameName) || (sameIndex && sameName);
        if (!matches) continue;
        closed = view->Close(saveWithoutAsking);
        if (closed) {
            DestroyTab(tab);
            for (auto it = records_.begin(); it != records_.end(); ++it) {
                if (it->fileIndex == fileIndex) {
                    records_.erase(it);
                    // erase invalidates the iterator, so the loop has to end here.
                    break;
                }
            }
        }
        break;
    }
    // This also runs when no tab matched or the editor refused, so the owner gets OnTabChange or
    // OnNoFiles in those cases too.
    ClosingTail();
    return closed;
}

void TTabbedCMDFileView::MakeActive(int32_t fileIndex) {
    int tab = -1;
    if (GetViewByIndex(fileIndex, tab) == nullptr) return;
    {
        const QSignalBlocker block(tabs_);
        tabs_->setCurrentIndex(tab);
    }
    // The direct call announces the tab even if it was already the current one.
    OnTabChangeHandler();
}

bool TTabbedCMDFileView::GetActive(int32_t& fileIndex, std::string& fileName) const {
    const TCMDFileView* view = ActiveView();
    if (view == nullptr) {
        fileIndex = 0;
        fileName.clear();
        return false;
    }
    fileIndex = view->FileIndex();
    fileName = view->FileName();
    return true;
}

TCMDFileView* TTabbedCMDFileView::GetViewByIndex(int32_t fileIndex, int& tabIndex) const {
    for (int tab = 0; tab < tabs_->count(); ++tab) {
        if (View(tab)->FileIndex() == fileIndex) {
            tabIndex = tab;
            return View(tab);
        }
    }
    tabIndex = -1;
    return nullptr;
}

// Looks in the records, not in the tabs. A file closed by CloseActive keeps its record while other
// tabs remain, so its name can still be found. An empty string means the index is unknown.
std::string TTabbedCMDFileView::GetFileNameFromIndex(int32_t fileIndex) const {
    for (const FileIndexRecord& record : records_) {
        if (record.fileIndex == fileIndex) return record.fileName;
    }
    return {};
}

// Brings the tab to the front before setting or clearing the mark. Unlike SetCurrentRow, it
// ignores an index that has no open tab and does not load the file.
void TTabbedCMDFileView::MarkLine(int32_t fileIndex, int32_t line, void (TCMDFileView::*setter)(int, bool), bool set) {
    int tab = -1;
    TCMDFileView* view = GetViewByIndex(fileIndex, tab);
    if (view == nullptr) return;
    tabs_->setCurrentIndex(tab);
    (view->*setter)(int(line), set);
}

void TTabbedCMDFileView::SetCompilerError(int32_t fileIndex, int32_t line) {
    MarkLine(fileIndex, line, &TCMDFileView::SetCompilerError, true);
}

void TTabbedCMDFileView::SetCompilerWarning(int32_t fileIndex, int32_t line) {
    MarkLine(fileIndex, line, &TCMDFileView::SetCompilerWarning, true);
}

void TTabbedCMDFileView::SetRuntimeError(int32_t fileIndex, int32_t line) {
    MarkLine(fileIndex, line, &TCMDFileView::SetRuntimeError, true);
}

void TTabbedCMDFileView::ClearErrors(int32_t fileIndex, int32_t line) {
    MarkLine(fileIndex, line, &TCMDFileView::SetCompilerError, false);
    MarkLine(fileIndex, line, &TCMDFileView::SetRuntimeError, false);
}

void TTabbedCMDFileView::SetCurrentRow(int32_t fileIndex, int32_t line, bool executing) {
    int tab = -1;
    if (TCMDFileView* view = GetViewByIndex(fileIndex, tab)) {
        tabs_->setCurrentIndex(tab);
        view->SetCurrentRow(int(line), executing);
        return;
    }
    const std::string name = GetFileNameFromIndex(fileIndex);
    if (name.empty()) return;
    // The second lookup guards the recursion: the call is repeated only when a tab with this index
    // now exists, so it takes the first branch and ends there.
    if (LoadFile(fileIndex, name, true) && GetViewByIndex(fileIndex, tab) != nullptr) {
        SetCurrentRow(fileIndex, line, executing);
    }
}

void TTabbedCMDFileView::SetEnableUpdates(bool enable) {
    for (int tab = 0; tab < tabs_->count(); ++tab) View(tab)->SetEnableUpdates(enable);
}

void TTabbedCMDFileView::SetReadOnly(bool readOnly) {
    readOnly_ = readOnly;
    for (int tab = 0; tab < tabs_->count(); ++tab) View(tab)->SetReadOnly(readOnly);
}

void TTabbedCMDFileView::SetAutoMode(bool autoMode) {
    // Read-only follows auto mode both ways. Leaving auto mode makes the editors writable again,
    // whatever SetReadOnly had set before.
    readOnly_ = autoMode;
    autoMode_ = autoMode;
    for (int tab = 0; tab < tabs_->count(); ++tab) {
        View(tab)->SetReadOnly(autoMode);
        View(tab)->SetAutoMode(autoMode);
    }
}

void TTabbedCMDFileView::SetMaxFileKb(int32_t kb) {
    maxFileKb_ = kb;
    for (int tab = 0; tab < tabs_->count(); ++tab) View(tab)->SetMaxFileKb(kb);
}

void TTabbedCMDFileView::activatePasteMenu(bool enable) {
    for (int tab = 0; tab < tabs_->count(); ++tab) View(tab)->enablePaste(enable);
}

void TTabbedCMDFileView::Changes(bool& activeModified, bool& otherModified) const {
    // Both answers are set before the early return, so an empty pane reports no changes.
    activeModified = false;
    otherModified = false;
    const TCMDFileView* active = ActiveView();
    if (active == nullptr) return;
    activeModified = active->GetModified();
    for (int tab = 0; tab < tabs_->count(); ++tab) {
        if (View(tab) != active && View(tab)->GetModified()) otherModified = true;
    }
}

bool TTabbedCMDFileView::GetOvertype() const {
    const TCMDFileView* view = ActiveView();
    return view != nullptr && view->Overtype();
}

int TTabbedCMDFileView::GetCurrentLine() const {
    const TCMDFileView* view = ActiveView();
    // Editor rows count from 0 and the answer from 1, so row 0 gives 1, and 0 is left to mean that
    // there is no editor.
    return view != nullptr ? view->CurrentRow() + 1 : 0;
}

int TTabbedCMDFileView::GetFileCount() const { return tabs_->count(); }

void TTabbedCMDFileView::SetFocus() {
    if (TCMDFileView* view = ActiveView()) {
        view->SetFocus();
    } else {
        tabs_->setFocus();
    }
}

bool TTabbedCMDFileView::Focused() const {
    const TCMDFileView* view = ActiveView();
    return view != nullptr && view->Focused();
}

void TTabbedCMDFileView::OnTabChangeHandler() {
    TCMDFileView* view = ActiveView();
    if (view == nullptr) return;
    view->SetFocus();
    if (OnTabChange) OnTabChange(this);
}

// A modified editor's caption gets one " *".
void TTabbedCMDFileView::OnFileChangeHandler() {
    TCMDFileView* view = ActiveView();
    if (view == nullptr) return;
    view->SetFocus();
    // A change that leaves the editor unmodified stops here, with no mark and no OnFileChange.
    if (!view->GetModified()) return;
    const int tab = tabs_->currentIndex();
    if (!tabs_->tabText(tab).contains(QLatin1Char('*'))) tabs_->setTabText(tab, tabs_->tabText(tab) + QStringLiteral(" *"));
    if (OnFileChange) OnFileChange(this);
}
