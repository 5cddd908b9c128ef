// One script editor: a plain-text editor for a single script file with a
// gutter at its left that shows, for every visible line, its number and the
// breakpoint, compiler-message, run-time-error and current-line marks. It
// loads a file with the length and character check, saves it with the
// file's own line ends and bytes, keeps the line marks in step with edits,
// offers find and replace, an editing menu, a home button and a keyword
// hint window filled by its owner. It runs nothing itself: gutter clicks,
// edits refused in auto mode, Esc and the menu's Save go out as events.
#pragma once

#include <QPlainTextEdit>
#include <QWidget>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "CFView/CmdFileText.h"

class QLabel;
class QMenu;
class QAction;
class QTimer;
class QToolButton;
namespace platform {
class FindReplaceDialog;
}

class TCMDFileView;

// The text area; gives the view the block geometry the gutter draws by.
class CmdTextEdit : public QPlainTextEdit {
    Q_OBJECT
public:
    using QPlainTextEdit::QPlainTextEdit;
    using QPlainTextEdit::blockBoundingGeometry;
    using QPlainTextEdit::blockBoundingRect;
    using QPlainTextEdit::contentOffset;
    using QPlainTextEdit::firstVisibleBlock;

protected:
    void paintEvent(QPaintEvent* event) override;

signals:
    void painted();
};

class CmdGutter : public QWidget {
    Q_OBJECT
public:
    explicit CmdGutter(TCMDFileView* view);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    TCMDFileView* view_;
};

class TCMDFileView : public QWidget {
    Q_OBJECT
public:
    // Attribute requests of the gutter.
    static constexpr int kAttrBreakpoint = 0;
    static constexpr int kAttrCurrentLine = 3;

    explicit TCMDFileView(QWidget* parent = nullptr);
    ~TCMDFileView() override;

    // Events.
    std::function<void(TCMDFileView*)> OnEnter, OnExit, OnChange, OnAutoEdit, OnEscapeKey, OnPopUpSave;
    // line is 1-based; confirm is true on entry and cleared to refuse.
    std::function<void(TCMDFileView*, int line, int attr, bool value, bool& confirm)> OnAttrChange;
    // numItems is the capacity on entry and the number filled on return.
    std::function<void(const std::string& searchKey, int32_t& numItems, std::vector<std::string>& items)>
        OnKeywordHint, OnKeywordList;
    std::function<void(bool overtype)> OnOvertypeStatus;
    std::function<void(const std::string& message)> OnMessageToUser;

    // Loads when forced or when the index or name differs (else true at
    // once); false when the file cannot be opened (the editor is empty then).
    bool LoadFile(int32_t fileIndex, const std::string& fileName, bool force);
    // A file that is not a regular file or is larger than the limit is
    // refused with a finding before it is read: false, the editor empty.
    bool CheckAndLoadFile(const std::string& fileName);
    static constexpr int32_t kDefaultMaxFileKb = 4096;
    int32_t GetMaxFileKb() const { return maxFileKb_; }
    void SetMaxFileKb(int32_t kb) { maxFileKb_ = kb; }
    // Both answer false when nothing was saved: a cancelled dialog or a
    // failed write (reported; the modified flag stays set).
    bool SaveFile();
    bool SaveFileAs(const std::string& proposedName);
    // Offers to save a modified text, then empties the editor. Answers false,
    // keeping the text, when the operator cancels or the save fails.
    bool Close(bool saveWithoutAsking);
    void Clear();

    // Lines are 1-based.
    void SetCurrentRow(int line, bool executing);
    void SetBreakpoint(int line, bool set);
    void SetRuntimeError(int line, bool set);
    void SetCompilerError(int line, bool set);
    void SetCompilerWarning(int line, bool set);
    void SetEnableUpdates(bool enable);
    void ReDraw();

    bool GetModified() const;
    void SetModified(bool modified);
    bool GetReadOnly() const { return readOnly_; }
    void SetReadOnly(bool readOnly);
    bool GetAutoMode() const { return autoMode_; }
    void SetAutoMode(bool autoMode);
    void enablePaste(bool enable);

    int GetVisibleRowCount() const;
    int GetTextLength() const;
    void UpdateContents();
    void UpdateLayout();

    // Keyword completion.
    std::string GetSearchText() const;
    void KeywordHint(bool useGivenText, const std::string& text);
    void KeywordList(bool useSearchText);
    void ShowHintData(const std::vector<std::string>& items, int ticks);
    void HideHelpHint();

    void SendMessageToUser(const std::string& message);

    void SetFocus();
    bool Focused() const;

    // State for the owner and for tests.
    const std::string& FileName() const { return fileName_; }
    int32_t FileIndex() const { return fileIndex_; }
    int CurrentRow() const { return currentRow_; }
    bool Executing() const { return executing_; }
    bool Overtype() const { return overtype_; }
    const LineAttributes& Attributes() const { return attributes_; }
    CmdTextEdit* Editor() const { return edit_; }
    CmdGutter* Gutter() const { return gutter_; }
    QString StatusText() const;
    QMenu* PopupMenu() const { return menu_; }
    QAction* MenuItem(const QString& text) const;
    platform::FindReplaceDialog* FindDialog() const { return find_; }
    QLabel* HintWindow() const { return hint_; }
    QToolButton* HomeButton() const { return home_; }

    // Menu handlers and dialog actions.
    void FindClick();
    void ReplaceClick();
    void FindNext();
    void FindFrom(qsizetype from);
    void Replace(bool all);
    void OnHomeButtonClick();

    // Gutter geometry: the column at an x position (0..4, -1 outside).
    int GutterColumnAt(int x) const;
    int GutterRowHeight() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    friend class CmdGutter;
    void PaintGutter(QPainter& painter, const QRect& area);
    void GutterClick(const QPoint& at, Qt::MouseButton button);
    void EditChange();
    void SelectionChanged();
    void KeyDown(int& key, unsigned shift);
    void KeyPress(char& ch);
    bool WriteTo(const std::string& name);
    void MoveCaretToLine(int row);
    bool SetAttribute(int line, LineAttribute bit, bool set);
    QString DocumentText() const;
    bool SelectionMatchesFindText() const;
    void BuildMenu();

    CmdTextEdit* edit_;
    CmdGutter* gutter_;
    QLabel* status_;
    QToolButton* home_;
    QLabel* hint_;
    QTimer* hintTimer_;
    platform::FindReplaceDialog* find_;
    QMenu* menu_ = nullptr;
    QAction* cutAction_ = nullptr;
    QAction* copyAction_ = nullptr;
    QAction* pasteAction_ = nullptr;
    QAction* saveAction_ = nullptr;

    int currentRow_ = -1;
    LineAttributes attributes_;
    std::string fileName_;
    int32_t fileIndex_ = 0;
    std::string lineEnd_ = "\r\n";
    bool endsWithLineEnd_ = true;
    bool updatesEnabled_ = true;
    bool executing_ = false;
    bool swallowNextChar_ = false;
    bool clipboardKey_ = false;
    bool completionPending_ = false;
    bool overtype_ = false;
    std::string searchText_;
    int hintCountdown_ = 0;
    int hintLine_ = -1;  // the caret's line when the hint was shown
    bool readOnly_ = false;
    bool autoMode_ = false;
    int32_t maxFileKb_ = kDefaultMaxFileKb;
    bool firstChange_ = true;
    bool changeHandlerAttached_ = true;
};
