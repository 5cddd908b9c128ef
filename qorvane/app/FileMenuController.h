// The File menu and its tool buttons: the items and when they are enabled,
// the reopen list and the favourites kept in session.ini, and the pop-up
// that replaces a favourite when all fifteen are taken. What the script-file
// commands do (new, open, save, close) is the window's: it binds them to
// the items by id. The capture log's items come from its own controller.
#pragma once

#include <QObject>

#include <cstdint>
#include <functional>
#include <string>

class ActionRegistry;
class CaptureLogController;
class QMainWindow;
class QMenu;
namespace session {
struct SessionSettings;
}

// The File menu's four command states: new, open (with its reopen list),
// save, close.
struct FileCommandStates {
    bool newFile = true, open = true, save = false, close = false;
};

class FileMenuController : public QObject {
public:
    // What the controller asks of the window it serves.
    struct WindowPort {
        // The editor's unsaved changes: the active file's and the others'.
        std::function<void(bool& activeModified, bool& otherModified)> editorChanges;
        // Opens a script file of the reopen list or the favourites.
        std::function<void(const std::string& name)> openScript;
        // A box the operator must see, whoever else waits.
        std::function<void(const std::string& text, const std::string& caption)> noticeBox;
    };

    // The lists are the session's settings, written with them.
    FileMenuController(QMainWindow* window, ActionRegistry& actions, session::SessionSettings& sessionSettings,
                       WindowPort port);

    // The File menu on the window's bar and the File tool bar.
    void BuildMenu(CaptureLogController& captureLog);

    void EnableCommands(const FileCommandStates& states);
    const FileCommandStates& Commands() const { return commands_; }
    // Save and Save All from the editor's unsaved changes.
    void EnableSaveFromChanges();

    // The reopen items and favourites from the session's lists.
    void RefreshReopenItems();
    void RefreshFavouriteItems();
    // Opens the reopen list's or the favourites' file at the index (0 the first).
    void OpenReopenEntry(int32_t index);
    void OpenFavourite(int32_t index);
    // A free favourite slot asks for its file; with none free the operator
    // is told and offered the pop-up of the favourites to replace.
    void AddToFavourites();
    // Asks for a script file for favourite slot 0..14; a cancelled dialog
    // leaves the slot as it was.
    void ChooseFavourite(int32_t slotIndex);
    // The pop-up offered when all fifteen favourites are taken (null until then).
    QMenu* FavouritesRemoveMenu() const { return favouritesRemoveMenu_; }

private:
    void ApplyCommands();

    QMainWindow* window_;
    ActionRegistry& actions_;
    session::SessionSettings& sessionSettings_;
    WindowPort port_;
    FileCommandStates commands_;
    QMenu* favouritesRemoveMenu_ = nullptr;
};
