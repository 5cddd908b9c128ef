// The terminal window: shows the scroll-back buffer of its VT100 decoder in
// a fixed-pitch font, cell by cell, with colours, a blinking cursor, an
// optional hexadecimal column and a red line under the script mark. Keys
// become bytes for the host (OnKeyData) or local cursor moves inside the
// buffer. The view is as tall as the whole buffer and lives in a scroll area
// (SetScrollBoxContainer) that does the scrolling; only exposed rows are
// painted, so painting costs the same whatever the scroll-back length.
//
// What it shows lives in its TerminalModel: the decoder's buffer, the
// capture log, the selection, find and the screen reading of scripts; the
// view's calls of those names hand on to the model. The view adds the mouse
// that selects, the clipboard, the find dialogs and the popup menu.
#pragma once

#include <QWidget>
#include <functional>
#include <string>
#include <string_view>

#include "KeyAdapter.h"
#include "Terminal/TerminalModel.h"
#include "WinColors.h"

class QAction;
class QMenu;
class QScrollArea;
class QTimer;

class TKelm : public QWidget {
    Q_OBJECT
public:
    // The scroll-back in lines: the default, and the most a setting may ask
    // for (the view, one line high per row, must still fit a widget).
    static constexpr int kDefaultScrollbackLines = 20000;
    static constexpr int kMaxScrollbackLines = 100000;

    explicit TKelm(QWidget* parent = nullptr);
    ~TKelm() override;

    // Runs once the owner has set the view up (rows, tab size, handlers):
    // builds the popup menu and applies the font.
    void Loaded();

    // Events for the owner. A byte string for the host; the Insert key; around
    // every paint; the mouse button released.
    std::function<void(TKelm* sender, const std::string& data)> OnKeyData;
    std::function<void(TKelm* sender)> OnInsertKey;
    std::function<void(TKelm* sender)> OnPaintStart;
    std::function<void(TKelm* sender)> OnPaintEnd;
    std::function<void(TKelm* sender, QMouseEvent* event)> OnMouseUp;
    // The capture log was closed because a write failed (LogFile now reads
    // empty); the text says why, for the status bar.
    std::function<void(TKelm* sender, const std::string& reason)> OnLogStopped;
    // BEL from the host (a 1000 Hz, 100 ms tone); QApplication::beep when unset.
    std::function<void()> OnBell;

    virtual void KeyData(const std::string& data);
    virtual void InsertKey();

    // Host output. The text overload logs only when noLog is false; the
    // counted overload may hold NUL bytes and is always logged.
    void Put(unsigned char byte);
    void Put(char byte) { Put(static_cast<unsigned char>(byte)); }
    void Put(const char* text, bool noLog);
    void Put(const char* data, int length);

    void SetOperatingMode(const std::string& mode);
    void SetInsertMode(bool on);
    bool GetInsertMode() const { return decoder_.GetInsertMode(); }
    void SetHideMark(bool hide);
    bool GetHideMark() const { return hideMark_; }
    void SetFont(int font);
    int GetFont() const;
    void SetBellDisabled(bool disabled) { decoder_.SetBellDisabled(disabled); }
    bool GetBellDisabled() const { return decoder_.GetBellDisabled(); }
    void SetBufferSize(long lines);
    long GetBufferSize() const { return decoder_.GetMaxLines(); }
    void SetTermFont(const std::string& name) { terminalFont_ = name; }
    const std::string& GetTermFont() const { return terminalFont_; }
    void SetTabSize(int size) { tabSize_ = std::max(0, size); }
    int GetTabSize() const { return tabSize_; }
    void SetLeadSpaceStripping(int count) { model_.SetLeadSpaceStripping(count); }
    int GetLeadSpaceStripping() const { return model_.GetLeadSpaceStripping(); }
    void SetScrollBoxContainer(QScrollArea* box);
    QScrollArea* GetScrollBoxContainer() const { return scrollBox_; }
    const TermLines& GetTermBuff() const { return decoder_.GetRows(); }
    int GetTermWidth() const;
    void SetFGColor(platform::TColor colour);
    void SetBGColor(platform::TColor colour);

    void ScrollTo(long row, long col);
    void ScrollToCursor();
    bool ScrollToEnd();
    void ShowHideVertScrollBar();
    void ForceRevalidate() { revalidateCount_ = 2; }

    void EnableKeys() { keysEnabled_ = true; }
    void DisableKeys() { keysEnabled_ = false; }
    void EnableControlChars() { controlCharsOnly_ = true; }
    void DisableControlChars() { controlCharsOnly_ = false; }
    void PutCursor(int x, int y);

    // Capture log: appended to, created when missing. An empty name closes it.
    void SetLogFile(const std::string& name) { model_.SetLogFile(name); }
    const std::string& GetLogFile() const { return model_.GetLogFile(); }
    void PurgeLogBuffer() { model_.PurgeLogBuffer(); }

    // Screen reading for scripts (rows after the mark, 1-based in Scan).
    void SetMark(int n) { model_.SetMark(n); }
    std::string GetRow(int n) const { return model_.GetRow(n); }
    int GetLinesSinceMark() const { return model_.GetLinesSinceMark(); }
    bool Scan(const char* text, int& row, int& col) const { return model_.Scan(text, row, col); }

    // A match is selected and scrolled into view.
    bool Find(const char* text, long row, long col);
    void Select(long row, long col) { model_.Select(row, col); }
    void Select(long row, long col, long count) { model_.Select(row, col, count); }
    bool IsSelected(long row, long col) const { return model_.IsSelected(row, col); }
    std::string GetSelection(bool asHex) const { return model_.GetSelection(asHex); }
    static std::string ToHex(std::string_view text) { return TerminalModel::ToHex(text); }

    int CharWidth() const { return charWidth_; }
    int LineHeight() const { return lineHeight_; }
    VT100Decoder& Decoder() { return decoder_; }
    TerminalModel& Model() { return model_; }
    QMenu* PopupMenu() const { return popupMenu_; }

    // Popup-menu handlers.
    void PopupMenuCopyClick();
    void PopupMenuCopyAsHexClick();
    void PopupMenuPasteClick();
    void PopupMenuBlockSelectModeClick();
    void PopupMenuSelectAllClick();
    void PopupMenuHexModeClick();
    void PopupMenuHideMarkClick();
    void PopupMenuFontClick(int font);
    void PopupMenuFindClick();
    void PopupMenuFindAgainClick();
    void PopupMenuClearAllClick();
    // Enables and ticks the items as a right-button press does.
    void UpdatePopupMenu();

    // The terminal's handling of a key down: also called by the main window
    // for control keys typed in the command history, so they reach the host.
    virtual void KeyDown(int& key, platform::TShiftState shift);

protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    bool focusNextPrevChild(bool next) override;

    virtual void KeyPress(char& key);

private:
    struct Colours {
        QColor foreground;
        QColor background;
        bool underline;
    };

    void AfterOutput();
    void UpdateViewSize();
    void LocalMove(long row, long col);
    void TimerTick();
    void PaintRow(class QPainter& painter, int row, int& widest);
    void PaintCursor(QPainter& painter);
    QRect CursorRect() const;
    Colours SetDisplayAttributes(std::uint32_t attr) const;
    QChar GetDisplayChar(const TermChar& cell) const;
    void ApplyFont(const QString& family, int points);
    void DoSelect(int x, int y);
    void ClearSelection();
    void CopyToClipboard(bool asHex);
    void PasteFromClipboard();
    int FirstVisibleRow() const;
    int VisibleRows() const;

    TerminalModel model_;
    VT100Decoder& decoder_ = model_.Decoder();
    int tabSize_ = 0;
    QTimer* logTimer_ = nullptr;

    bool insertToggle_ = true;
    bool keysEnabled_ = false;
    bool controlCharsOnly_ = false;
    bool suppressKeyPress_ = false;
    int revalidateCount_ = 0;
    std::string terminalFont_;

    bool selecting_ = false;
    long lastCol_ = 0;
    long lastRow_ = 0;
    long anchorRow_ = 0;
    long anchorCol_ = 0;

    QMenu* popupMenu_ = nullptr;
    QAction* copyItem_ = nullptr;
    QAction* copyAsHexItem_ = nullptr;
    QAction* pasteItem_ = nullptr;
    QAction* blockSelectItem_ = nullptr;
    QAction* hexModeItem_ = nullptr;
    QAction* hideMarkItem_ = nullptr;
    QAction* fontItems_[3] = {nullptr, nullptr, nullptr};

    bool hexMode_ = false;
    bool blockSelect_ = false;
    bool hideMark_ = false;
    int charWidth_ = 8;
    int lineHeight_ = 12;
    int widestRow_ = 0;
    QTimer* blinkTimer_ = nullptr;
    platform::TColor fgColor_ = platform::clWhite;
    platform::TColor bgColor_ = platform::clBlack;
    bool hostCursor_ = false;
    QScrollArea* scrollBox_ = nullptr;
};
