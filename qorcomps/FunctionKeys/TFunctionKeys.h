// TFunctionKeys: the function-key pane, a table of Ctrl-F1 .. Ctrl-F20 with
// each key's action type, action text (of the scripting mode in force) and
// description, defined, changed, removed, copied, cut and pasted through its
// popup menu and TFunctionKeyDlg. The main window performs a pressed key's
// action with what GetKey gives.
#pragma once

#include "FunctionKeys/FunctionKeyTable.h"

#include <QDialog>
#include <QWidget>
#include <string>

class QAction;
class QComboBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
namespace platform {
class StringGrid;
class TVelmundIniFile;
}

class TFunctionKeyDlg : public QDialog {
    Q_OBJECT
public:
    explicit TFunctionKeyDlg(QWidget* parent = nullptr);

    // Gives the focus to field n: 0 type, 1 action text, 2 description.
    void FocusField(int n);

    QComboBox* ComboBox1;  // action type
    QLineEdit* Edit1;      // action text
    QLineEdit* Edit2;      // description
    QPushButton* Button1;  // OK
    QPushButton* Button2;  // Browse
    QPushButton* Button3;  // Cancel

    void ActionEnter();
    void TextEnter();
    void DescriptionEnter() { ActionEnter(); }
    void BrowseClick();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};

class TFunctionKeys : public QWidget {
    Q_OBJECT
public:
    explicit TFunctionKeys(QWidget* owner = nullptr);

    // Sets the column widths to the pane's size: the key and type columns
    // as wide as their texts, the rest shared by action and description.
    void Loaded();

    bool SetKey(int key, const std::string& type, const std::string& action, const std::string& description);
    bool GetKey(int key, std::string& type, std::string& action) const { return table_.GetKey(key, type, action); }
    void SetScriptMode(bool kavane) { table_.SetScriptMode(kavane); }
    void SelectAction(bool kavane);
    void SetExeHome(const std::string& folder) { table_.SetExeHome(folder); }
    void ReadFromINIFile(const platform::TVelmundIniFile& ini);
    void SaveToINIFile(platform::TVelmundIniFile& ini) const { table_.SaveToINIFile(ini); }

    bool NewFunctionKey(TFunctionKeyDlg* dialog, const std::string& keyName);
    bool EditFunctionKey(TFunctionKeyDlg* dialog, const std::string& keyName, const std::string& type,
                         const std::string& action, const std::string& description, int focus);

    void NewFunctionKeyHandler();
    void ModifyFunctionKeyHandler();
    void RemoveFunctionKeyHandler();
    void CopyFunctionKeyHandler();
    void CutFunctionKeyHandler();
    void PasteFunctionKeyHandler();
    // Before the popup opens: enables its items for the cell under the mouse
    // (a viewport position), which becomes the current cell.
    void ContextPopupHandler(const QPoint& position);

    platform::StringGrid* Grid() const { return grid_; }
    const FunctionKeyTable& Table() const { return table_; }
    QAction* defineAction;
    QAction* modifyAction;
    QAction* removeAction;
    QAction* copyAction;
    QAction* cutAction;
    QAction* pasteAction;

protected:
    // The columns follow the grid's viewport as it is resized.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void ShowKey(int key);
    int CurrentKey() const;
    // Asks again while OK leaves the type or the action text empty; sets the
    // key on a final OK.
    void DefineThroughDialog(TFunctionKeyDlg& dialog, int key, bool accepted);

    platform::StringGrid* grid_;
    QMenu* popup_;
    FunctionKeyTable table_;
};
