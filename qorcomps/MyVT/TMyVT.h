// The older terminal component: host output in a character grid of 255
// columns with scroll bars, mouse selection, copy and paste, a hexadecimal
// view, find, a raw capture log and a right-click menu. It holds a teletype
// emulation (active by default) and a 25-row VT100 screen. No window of the
// program places it; the terminal window is TKelm.
#pragma once

#include <QAbstractScrollArea>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "KeyAdapter.h"
#include "MyVT/MyVTEmulation.h"

class QAction;
class QMenu;
class QTimer;

class TMyVT : public QAbstractScrollArea {
    Q_OBJECT
public:
    explicit TMyVT(QWidget* parent = nullptr);
    ~TMyVT() override;

    // Rebuilds both emulations with the properties set so far.
    void Loaded();

    // Settings the owner makes.
    void SetLeadSpaceStripping(int count) { settings_.leadSpaceStripping = std::max(0, count); }
    int GetLeadSpaceStripping() const { return settings_.leadSpaceStripping; }
    void SetTabSize(int size);
    int GetTabSize() const { return settings_.tabSize; }
    void SetBlockSelectMode(bool on) { blockSelect_ = on; }
    bool GetBlockSelectMode() const { return blockSelect_; }
    void SetVisibleMark(bool visible);
    bool GetVisibleMark() const { return visibleMark_; }
    void SetFontSize(int points);
    int GetFontSize() const { return fontSize_; }
    void SetRows(int rows);
    int GetRows() const { return rows_; }
    void SetFGColour(int colour);
    void SetBGColour(int colour);
    void SetSelectedHexFGColour(int colour) { selectedHexColour_ = colour % 8; }
    int GetFGColour() const { return settings_.fgColour; }
    int GetBGColour() const { return settings_.bgColour; }
    void SetBellDisabled(bool disabled) { settings_.bellDisabled = disabled; }
    bool GetBellDisabled() const { return settings_.bellDisabled; }

    std::function<void(TMyVT* sender, const std::string& text)> OnKeyData;
    std::function<void(TMyVT* sender, int rows, int columns)> OnTermResize;
    // BEL (1000 Hz for 100 ms); QApplication::beep when unset.
    std::function<void()> OnBell;

    void Put(char byte);
    void PutString(const char* text, bool noLog);
    void PutLots(const char* bytes, int count);

    // Raw capture log, appended to. An empty name closes it.
    void SetLogFile(const std::string& name);
    const std::string& GetLogFile() const { return logFileName_; }

    void SetVT100Mode(bool on);
    bool GetVT100Mode() const { return active_ == screen_.get(); }

    // Screen reading, always on the teletype rows.
    void SetMark(int n) { teletype_->SetMark(n); }
    std::string GetRow(int n) const { return teletype_->GetRow(n); }
    int GetLinesSinceMark() const { return teletype_->GetLinesSinceMark(); }
    bool Scan(const char* text, int& line, int& column) const;

    void ClearSelections();
    // The selected characters row by row (what Copy puts on the clipboard).
    std::string SelectedText(bool asHex) const;

    baseemulation& Active() { return *active_; }
    dumbemul& Teletype() { return *teletype_; }
    vt100emul& Screen() { return *screen_; }
    int CellWidth() const { return cellWidth_; }
    int CellHeight() const { return cellHeight_; }
    int VisibleRows() const;
    int VisibleColumns() const;
    QMenu* Menu() const { return menu_; }

    // Menu actions.
    void CopyClick();
    void CopyAsHexClick();
    void PasteClick();
    void BlockSelectModeClick();
    void SelectAllClick();
    void HexModeClick();
    void FindClick();
    void FindAgainClick();
    void ClearAllClick();
    void LinesModeClick();
    void UpdateMenu();
    // Scrolls so that the cursor row is the last visible row (Ctrl+Shift+H).
    void HomeClick();

protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    bool focusNextPrevChild(bool next) override;

    virtual void KeyDown(int& key, platform::TShiftState shift);
    virtual void KeyPress(char& key);

private:
    struct Selection {
        int startRow, startCol, endRow, endCol;
    };

    void Feed(std::uint8_t byte, bool log);
    void AfterFeed(int count);
    void BuildEmulations();
    void MeasureFont();
    void UpdateScrollBars();
    void ApplySelections();
    void CellAt(const QPoint& position, int& row, int& col) const;
    bool FindFrom(int row, int col);
    void SendText(const std::string& text);
    void TimerTick();
    void CloseLog();

    MyVTSettings settings_;
    int rows_ = 1000;
    int fontSize_ = 10;
    int selectedHexColour_ = aqua;
    bool visibleMark_ = false;
    bool blockSelect_ = false;
    bool hexMode_ = false;
    std::unique_ptr<dumbemul> teletype_;
    std::unique_ptr<vt100emul> screen_;
    baseemulation* active_ = nullptr;

    std::FILE* log_ = nullptr;
    std::string logFileName_;
    int bytesSincePaint_ = 0;

    std::vector<Selection> selections_;
    bool dragging_ = false;
    bool keyAnswered_ = false;
    std::string findText_;
    int findRow_ = 0;
    int findCol_ = -1;

    int cellWidth_ = 8;
    int cellHeight_ = 16;
    QSize lastSize_;
    bool cursorInverted_ = false;
    QTimer* timer_ = nullptr;

    QMenu* menu_ = nullptr;
    QAction* copyItem_ = nullptr;
    QAction* copyAsHexItem_ = nullptr;
    QAction* pasteItem_ = nullptr;
    QAction* blockSelectItem_ = nullptr;
    QAction* hexModeItem_ = nullptr;
    QAction* linesModeItem_ = nullptr;
};
