// The messages pane: a read-only text pane with one coloured line per
// message. Messages are queued cheaply and moved into the pane by PaintWin;
// every message also goes to "Messages.log". A double click on a line
// reports the file index and source line of the message that made it.
#pragma once

#include <QPlainTextEdit>
#include <functional>
#include <string>

#include "DebugMessages/DebugMessageLog.h"

class QMenu;

class TDebugMessages : public QPlainTextEdit {
    Q_OBJECT
public:
    explicit TDebugMessages(QWidget* parent = nullptr, std::string logPath = "Messages.log");

    std::function<void(TDebugMessages* sender, int32_t fileIndex, int32_t line)> OnMessageDblClkd;

    void ShowMessage(const std::string& text) { log_.ShowMessage(text); }
    void ShowCompiling(const std::string& fileName, const std::string& mode) { log_.ShowCompiling(fileName, mode); }
    void ShowWarning(const std::string& /*fileName*/, int32_t fileIndex, int32_t line, const std::string& text) {
        log_.ShowWarning(fileIndex, line, text);
    }
    void ShowError(const std::string& /*fileName*/, int32_t fileIndex, int32_t line, const std::string& text) {
        log_.ShowError(fileIndex, line, text);
    }
    void ShowTotals(const std::string& fileName, int32_t errors, int32_t warnings) {
        log_.ShowTotals(fileName, errors, warnings);
    }
    void AddMessage(const std::string& /*fileName*/, int32_t fileIndex, int32_t line, const std::string& text,
                    uint32_t colour) {
        log_.AddMessage(text, colour, fileIndex, line);
    }
    void WriteMessage(const std::string& text) { log_.WriteMessage(text); }

    // Moves the queued messages into the pane (at most 100 lines are kept).
    void PaintWin();
    // Empties the pane, the queue and the locations; the log stays open.
    void Clear();

    // Popup items and searching.
    void FindClick();
    void FindAgain();
    void CopyClick();
    void ClearClick() { Clear(); }
    bool DoSearch();
    void DoFind();
    void DblClicked();

    QMenu* PopupMenu() const { return menu_; }
    const std::string& SearchText() const { return searchText_; }
    // Number of messages waiting for PaintWin.
    size_t QueuedCount() const { return log_.QueuedCount(); }

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    void TakeSelectionAsSearchText();
    void AskSearchText();

    DebugMessageLog log_;
    QMenu* menu_;
    std::string searchText_;
    int searchPosition_ = 0;
};
