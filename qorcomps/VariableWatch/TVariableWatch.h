// TVariableWatch: the watch pane. It lists the variables of the script being
// debugged, the watched ones (with their values) above the others, and lets
// the operator watch and unwatch them, watch one cell of an array, and
// change a watched value. The engine's answers come through the events; the
// pane keeps only the opaque references it hands back in them.
#pragma once

#include "VariableWatch/WatchList.h"

#include "StringGrid.h"

#include <QDialog>
#include <functional>
#include <memory>
#include <string>

class QAction;
class QMenu;
class QPushButton;

// Asks for the indices of the array cell to watch, one row per dimension.
class TWatchArrayVarDialog : public QDialog {
    Q_OBJECT
public:
    explicit TWatchArrayVarDialog(QWidget* owner);

    void SetLimits(int count, const long* lower, const long* upper);
    // Shows the dialog for count dimensions; true when it closed with OK.
    bool AskIndices(int count);
    int GetIndex(int i) const;

    platform::StringGrid* grid;
    QPushButton* okButton;
    QPushButton* cancelButton;

    // Checks every index; a bad one is reported and keeps the dialog open.
    void OkClick();

private:
    std::vector<long> lower_, upper_;
    std::vector<int> indices_;
};

class TVariableWatch : public platform::StringGrid {
    Q_OBJECT
public:
    static const char* const COLUMN_NAMES[5];

    explicit TVariableWatch(QWidget* owner = nullptr);

    int AddVariable(const std::string& name, int fileIndex, const std::string& fileName, int line, int dimensions,
                    const void* reference);
    void WatchVariable(int row);
    int EnableWatch(int row);
    int DisableWatch(int row);
    int InsertRow(std::unique_ptr<TWatchVar> var);
    // The removed variable is handed to the caller.
    std::unique_ptr<TWatchVar> RemoveRow(int row);
    void Clear();
    void ClearVarsWithIndex(int fileIndex);
    void DisplayRows(int first, int last);

    TWatchVar* GetWatchVariable(int i) const { return list_.GetWatchVariable(i); }
    int GetWatchVariableCount() const { return list_.WatchCount(); }
    TWatchVar* GetListVariable(int i) const { return list_.GetListVariable(i); }
    int GetListVariableCount() const { return list_.ListCount(); }

    // Popup items and their state for the row under a viewport position.
    void VariableWatchContextPopupHandler(const QPoint& position);
    void AddVariableWatchClickHandler();
    void RemoveVariableWatchClickHandler();
    void ModifyVariableValueClickHandler();
    void WatchAllHandler();
    void RemoveAllHandler();
    // Double-click (or Enter) on a variable row toggles its watch.
    void ToggleRow(int row);

    std::function<void(TVariableWatch*, const void* reference, long* lower, long* upper)> OnArrayDimRequest;
    std::function<void(TVariableWatch*, const void* reference, const int* indicies, std::string& name,
                       const void*& cellReference, std::string& value, bool& isValidArrayCell)>
        OnArrayWatchRequest;
    std::function<void(TVariableWatch*, const void* reference, const std::string& value, bool& isValidValue)>
        OnVariableValueModified;

    QAction* watchAction;
    QAction* removeWatchAction;
    QAction* modifyAction;
    QAction* watchAllAction;
    QAction* removeAllAction;
    TWatchArrayVarDialog* arrayDialog;

protected:
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void ShowRowCount();
    void DisplayRow(int row);

    WatchList list_;
    QMenu* popup_;
};
