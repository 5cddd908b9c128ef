// The command-history pane: a one-column grid of the commands sent to the
// network element, one per row, edited in place (the current row always has
// its editor open), run again with Enter, the popup menu or (when enabled) a
// double click, and loaded from and saved to a text file. The row rules live
// in CommandHistoryList.
#pragma once

#include <QLineEdit>
#include <functional>
#include <string>

#include "CommandHistory/CommandHistoryList.h"
#include "StringGrid.h"

class QMenu;
class QAction;

class CommandHistory : public platform::StringGrid {
    Q_OBJECT
public:
    explicit CommandHistory(QWidget* parent = nullptr);

    // Settings the owner makes.
    const std::string& FileName() const { return fileName_; }
    void SetFileName(const std::string& name) { fileName_ = name; }
    int GetMaxCommands() const { return list_.RowCount(); }
    void SetMaxCommands(int count);
    int MaxCommandLength() const { return maxCommandLength_; }
    void SetMaxCommandLength(int length);
    bool Overtype() const { return overtype_; }
    void SetOvertype(bool overtype) { overtype_ = overtype; }
    bool Uppercase() const { return uppercase_; }
    void SetUppercase(bool uppercase) { uppercase_ = uppercase; }
    bool EnableExec() const { return enableExec_; }
    void SetEnableExec(bool enable);

    std::function<void(bool overtype)> OnOvertypeChange;
    std::function<void(CommandHistory* sender, const std::string& command)> OnCommandExecute;

    void AddCommand(const std::string& command);
    int getLastOccupiedRow() const { return list_.LastOccupiedRow(); }
    std::string Next();
    std::string Previous();
    std::string Current() const { return list_.Current(); }
    void Clear();

    // File operations answer false when the file cannot be read or written
    // (or no name was given); LastError() then says why. Load takes only a
    // regular text file of at most kMaxFileBytes bytes, so a device, a pipe
    // or a binary file never fills the rows; CommandsLeftOut() tells how
    // many commands of the last file loaded lay beyond the rows.
    static constexpr size_t kMaxFileBytes = 1024 * 1024;
    bool Load();
    bool LoadFromFile(const std::string& name, bool create);
    bool Save();
    bool SaveToFile(const std::string& name);
    const std::string& LastError() const { return lastError_; }
    int CommandsLeftOut() const { return commandsLeftOut_; }

    void ScrollTo(int row);
    void InsertText(const std::string& text);
    virtual void CommandExecute(const std::string& command);

    // The in-place editor of the current row and the popup menu (for tests
    // and the shell's focus handling).
    QLineEdit* Editor() const { return editor_; }
    QMenu* PopupMenu() const { return menu_; }
    const CommandHistoryList& Rows() const { return list_; }

    // Menu handlers.
    void ExecuteCommandHandler();
    void EnableExecHandler();
    void NewCommandHandler();
    void ClearCommandHandler();
    void ClearAllCommandsHandler();
    void OpenFileHandler();
    void ReopenFileHandler();
    void SaveCommandsHandler();
    void SaveCommandsAsHandler();
    void CutHandler();
    void CopyHandler();
    void PasteHandler();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;

private:
    void KeyDown(int& key, unsigned shift);
    void KeyPress(char& ch);
    void ShowRows();
    void MakeCurrent(int row);
    void PlaceEditor();
    void ShowFileError();
    void BuildMenu();

    CommandHistoryList list_;
    QLineEdit* editor_;
    QMenu* menu_ = nullptr;
    QAction* executeAction_ = nullptr;
    QAction* enableExecAction_ = nullptr;
    QAction* clearAction_ = nullptr;
    QAction* cutAction_ = nullptr;
    QAction* copyAction_ = nullptr;
    QAction* pasteAction_ = nullptr;
    int selStart_ = 0;
    int selEnd_ = 0;
    bool restoreCaret_ = false;
    bool swallowNextChar_ = false;
    int previousClickRow_ = -1;
    std::string fileName_;
    int commandsLeftOut_ = 0;
    std::string lastError_;
    int maxCommandLength_ = 255;
    bool overtype_ = false;
    bool uppercase_ = false;
    bool enableExec_ = false;
};
