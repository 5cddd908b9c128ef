/*
 * Builds the File menu and tool bar and keeps their items in step with the command states, the
 * editor's unsaved changes and the two lists in the session settings. The items are found again by
 * id through the action registry, so BuildMenu has to run before the methods that enable or
 * refresh them. A click on a reopen or favourite item carries only its index; the path is read
 * from the settings at that moment and handed to the window's port. Changing a favourite writes
 * the settings first and then redraws the items from them.
 */
#include "app/FileMenuController.h"

#include "app/ActionRegistry.h"
#include "app/CaptureLogController.h"
#include "FileFilters.h"
#include "Latin1.h"
#include "session/Settings.h"

#include <QAction>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QToolBar>

namespace {

const char* const kFavouriteFileFilter = "Script files (.cmd)|*.cmd|Utilities (.utl)|*.utl|All files|*.*";

// A caption shown as it stands: '&' would otherwise mark an accelerator.
QString MenuText(const std::string& caption) { return platform::FromLatin1(caption).replace('&', "&&"); }

// Ids count from 1 while the lists count from 0: index 0 is "UScript1". Building and refreshing
// both go through these two functions, so the ids cannot drift apart.
std::string ReopenItemId(int32_t index) { return "UScript" + std::to_string(index + 1); }
std::string FavouriteItemId(int32_t index) { return "Favourites" + std::to_string(index + 1); }

}  // namespace

FileMenuController::FileMenuController(QMainWindow* window, ActionRegistry& actions,
                                       session::SessionSettings& sessionSettings, WindowPort port)
    : QObject(window), window_(window), actions_(actions), sessionSettings_(sessionSettings), port_(std::move(port)) {}

void FileMenuController::BuildMenu(CaptureLogController& captureLog) {
    QMenu* menu = actions_.AddMenu(window_->menuBar(), "File1", "&File");
    // Alt+S opens the Script menu; Alt+N is B Number Analysis.
    actions_.AddItems(menu, {
                                {"New1", "&New Script File", QKeySequence(Qt::ALT | Qt::SHIFT | Qt::Key_N)},
                                {"NewQorvane1", "New &Qorvane"},
                                {},
                                {"Open1", "&Open Script File"},
                            });
    QMenu* reopen = actions_.AddMenu(menu, "Reopen1", "&Reopen Script File");
    for (int32_t i = 0; i < session::RecentList::kSize; ++i) {
        const std::string id = ReopenItemId(i);
        // The digit is the item's place modulo ten: index 0 gets Ctrl+1, and index 9 would get
        // Ctrl+0. The text stays empty until RefreshReopenItems fills it in.
        QAction* item = actions_.AddItem(reopen, {id.c_str(), "", QKeySequence(Qt::CTRL | (Qt::Key_0 + (i + 1) % 10))});
        // The index is captured, not the file name, so the connection stays right when the list
        // changes its order.
        connect(item, &QAction::triggered, this, [this, i] { OpenReopenEntry(i); });
    }
    QMenu* favourites = actions_.AddMenu(menu, "FavouriteScriptFiles1", "&Favourite Script Files");
    for (int32_t i = 0; i < session::FavouritesList::kSize; ++i) {
        const std::string id = FavouriteItemId(i);
        connect(actions_.AddItem(favourites, {id.c_str(), ""}), &QAction::triggered, this, [this, i] { OpenFavourite(i); });
    }
    actions_.AddItems(menu, {
                                {"AddtoFavourites1", "Add to Favourites"},
                                {},
                                {"Save1", "&Save Script File"},
                                {"SaveAs1", "Save Script File &As"},
                                {"SaveAll1", "Save All Script Files"},
                                {},
                                {"Close1", "&Close Script File"},
                                {"CloseAll1", "Close All Script Files"},
                                {},
                            });
    connect(&actions_.Get("AddtoFavourites1"), &QAction::triggered, this, [this] { AddToFavourites(); });
    captureLog.AddMenuItems(menu);
    menu->addSeparator();
    actions_.AddItem(menu, {"Exit1", "E&xit", QKeySequence(Qt::ALT | Qt::Key_F4), "Exit Qorvane"});

    QToolBar* files = window_->addToolBar("File");
    // QMainWindow identifies a tool bar by its object name when it saves and restores its layout.
    files->setObjectName("FileToolBar");
    for (const ActionSpec& button : {ActionSpec{"BNew1", "New", {}, "New Script File"},
                                     ActionSpec{"BOpen1", "Open", {}, "Open Script File"},
                                     ActionSpec{"BSave1", "Save", {}, "Save Script File"},
                                     ActionSpec{"BSaveAll1", "Save All", {}, "Save All Scripts"},
                                     ActionSpec{"BClose1", "Close", {}, "Close Script"}})
        actions_.AddToolButton(files, button);

    // These come last because they look up items of both the menu and the tool bar by id. Until
    // EnableCommands is called, the default states apply: new and open enabled, save and close
    // disabled.
    ApplyCommands();
    RefreshReopenItems();
    RefreshFavouriteItems();
}

// ---------------------------------------------------------------- command states

void FileMenuController::EnableCommands(const FileCommandStates& states) {
    commands_ = states;
    ApplyCommands();
}

void FileMenuController::ApplyCommands() {
    const auto enable = [this](std::initializer_list<const char*> ids, bool on) {
        for (const char* id : ids) actions_.Get(id).setEnabled(on);
    };
    enable({"New1", "BNew1"}, commands_.newFile);
    enable({"Open1", "BOpen1", "Reopen1"}, commands_.open);
    // Permission to save is not enough to enable Save and Save All; there must also be something
    // unsaved. Save As follows the permission alone, so an unchanged file can still be written
    // under another name.
    if (commands_.save) {
        EnableSaveFromChanges();
    } else {
        enable({"Save1", "BSave1", "SaveAll1", "BSaveAll1"}, false);
    }
    enable({"SaveAs1"}, commands_.save);
    enable({"Close1", "BClose1", "CloseAll1"}, commands_.close);
}

// Save follows the active file only, while Save All follows any change. With only another file
// modified, Save is disabled and Save All enabled. The port is asked afresh on each call, so this
// must be called again whenever the editor's modified state changes.
void FileMenuController::EnableSaveFromChanges() {
    bool activeModified = false, otherModified = false;
    port_.editorChanges(activeModified, otherModified);
    for (const char* id : {"Save1", "BSave1"}) actions_.Get(id).setEnabled(activeModified);
    for (const char* id : {"SaveAll1", "BSaveAll1"}) actions_.Get(id).setEnabled(activeModified || otherModified);
}

// ---------------------------------------------------------------- the lists

// The reopen items show their files in full; an empty entry is hidden.
void FileMenuController::RefreshReopenItems() {
    for (int32_t i = 0; i < session::RecentList::kSize; ++i) {
        const std::string name = sessionSettings_.reopen.Get(i);
        QAction& item = actions_.Get(ReopenItemId(i));
        item.setText(MenuText(name));
        item.setVisible(!name.empty());
    }
}

// A favourite shows its file's name without the folder; a free slot is hidden.
void FileMenuController::RefreshFavouriteItems() {
    for (int32_t i = 0; i < session::FavouritesList::kSize; ++i) {
        QAction& item = actions_.Get(FavouriteItemId(i));
        // DisplayName counts its slots from 1 and Get from 0, so both calls here mean the same
        // slot.
        item.setText(MenuText(sessionSettings_.favourites.DisplayName(i + 1)));
        item.setVisible(!sessionSettings_.favourites.Get(i).empty());
    }
}

void FileMenuController::OpenReopenEntry(int32_t index) {
    const std::string name = sessionSettings_.reopen.Get(index);
    if (!name.empty()) port_.openScript(name);
}

void FileMenuController::OpenFavourite(int32_t index) {
    const std::string path = sessionSettings_.favourites.Get(index);
    if (!path.empty()) port_.openScript(path);
}

// The lowest free slot is taken, so a gap in the middle is filled before the slots after it. With
// slots 0, 1 and 3 in use, the new file goes to slot 2.
void FileMenuController::AddToFavourites() {
    for (int32_t i = 0; i < session::FavouritesList::kSize; ++i) {
        if (sessionSettings_.favourites.Get(i).empty()) {
            ChooseFavourite(i);
            return;
        }
    }
    port_.noticeBox("The Favourites list is full.\nYou need to remove a file\nbefore you can add any more.\n",
                    "Favourites is full");
    // A pop-up to choose the favourite the new file replaces.
    delete favouritesRemoveMenu_;
    // popup returns at once, so the menu must outlive this function and is held in a member. The
    // menu from an earlier call is deleted only when the next one replaces it; until then
    // FavouritesRemoveMenu still returns it.
    favouritesRemoveMenu_ = new QMenu(window_);
    QMenu* scripts = favouritesRemoveMenu_->addMenu("Scripts");
    scripts->setObjectName("scripts");
    for (int32_t j = 0; j < session::FavouritesList::kSize; ++j) {
        // Choosing an entry does not clear the slot by itself: it asks for the new file, and the
        // old favourite stays if that dialog is cancelled.
        QAction* item = scripts->addAction(MenuText("Remove " + sessionSettings_.favourites.DisplayName(j + 1)));
        item->setObjectName(QString("Script%1").arg(j));
        connect(item, &QAction::triggered, this, [this, j] { ChooseFavourite(j); });
    }
    favouritesRemoveMenu_->addAction("Cancel");  // closes the pop-up, nothing more
    // The menu's top left corner goes 50 pixels left of and above the window's centre: in an 800 x
    // 600 window that is (350, 250), converted to screen coordinates because popup expects them.
    favouritesRemoveMenu_->popup(
        window_->mapToGlobal(QPoint(window_->width() / 2 - 50, window_->height() / 2 - 50)));
}

// Serves both a free slot and the replacement of a used one. The items are redrawn only when Set
// reports true; otherwise the menu stays as it was.
void FileMenuController::ChooseFavourite(int32_t slotIndex) {
    const std::string path = platform::AskOpenFileName(window_, "Select script file", kFavouriteFileFilter, "cmd");
    if (path.empty()) return;
    // The slot is written in place: the others keep their places.
    if (sessionSettings_.favourites.Set(slotIndex, path)) RefreshFavouriteItems();
}
