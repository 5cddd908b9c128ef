/*
 * Implements the script editor pane: a text edit, a painted gutter with line marks, a status
 * label, a keyword hint and a find dialog. Keys reach the view through an event filter before the
 * editor sees them; edits come back through textChanged, which moves the marks along with their
 * lines. Loading and clearing switch changeHandlerAttached_ off meanwhile, so they do not count as
 * edits. Lines are 1-based in the calls that set marks and 0-based in attributes_ and currentRow_.
 * The owner learns of events through callbacks that may be unset.
 */
#include "CFView/TCMDFileView.h"

#include <QApplication>
#include <QClipboard>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QScrollBar>
#include <QTextBlock>
#include <QTimer>
#include <QToolButton>
#include <QToolTip>
#include <QVBoxLayout>
#include <algorithm>
#include <utility>

#include "CFView/GutterImages.h"
#include "FileFilters.h"
#include "FindReplaceDialog.h"
#include "Fonts.h"
#include "KeyAdapter.h"
#include "Latin1.h"
#include "MessageService.h"
#include "RegularFile.h"
#include "Shared/FileBytes.h"

using platform::FromLatin1;
using platform::ToLatin1;

namespace {

constexpr const char* kScriptSaveFilter =
    "Command Files (*.cmd)|*.CMD|Qorix Files (*.zls)|*.ZLS|Text files (*.txt)|*.TXT|All files (*.*)|*.*";

const char* const kEditorHelp =
    "                                            Script Editor Pane\n"
    "                            ----------------------------------------------------------\n"
    "  - Use File\\Open to load a Qorvane Script\n"
    "  - Use Help\\Create/View Script Language Helpfile for a Language Reference\n"
    "  - Use standard Windows Ctrl-Z,X,C,V for Copy/Paste Functionality\n"
    "  - Right-Click for editing tools menu\n"
    "  - Use Help\\View Qorvane User Manual for more detail";

const char* const kGutterHelp =
    "                                            Script Progress Bar\n"
    "                            ----------------------------------------------------------\n"
    "  - Left column displays line numbers\n"
    "  - A red crossed circle indicates an execution breakpoint - click to toggle\n"
    "  - A blue ? indicates a compiler warning, a red ? a compiler error\n"
    "  - A red exclamation indicates a run-time error on that line\n"
    "  - A green right-arrow indicates the current line of execution - click to set\n"
    "  - \"XX of XX\" indicates the current line number in relation to total lines";

// Gutter column widths after the line-number column.
constexpr int kImageColumnWidths[] = {16, 16, 10, 10};

}  // namespace

// The signal goes out with each repaint of the text, and the constructor ties it to the gutter's
// update, so line numbers and marks follow scrolling.
void CmdTextEdit::paintEvent(QPaintEvent* event) {
    QPlainTextEdit::paintEvent(event);
    emit painted();
}

CmdGutter::CmdGutter(TCMDFileView* view) : QWidget(view), view_(view) {}

// The gutter holds no marks itself; the view paints it, as it has the attributes and the text
// geometry.
void CmdGutter::paintEvent(QPaintEvent* event) {
    QPainter painter(this);
    view_->PaintGutter(painter, event->rect());
}

void CmdGutter::mouseReleaseEvent(QMouseEvent* event) { view_->GutterClick(event->position().toPoint(), event->button()); }

TCMDFileView::TCMDFileView(QWidget* parent) : QWidget(parent) {
    // Set first, because the editor, the hint and the gutter's column widths all take their
    // measure from font().
    setFont(platform::MakeFixedFont(QStringLiteral("Courier New"), 10));

    edit_ = new CmdTextEdit(this);
    edit_->setFont(font());
    edit_->setLineWrapMode(QPlainTextEdit::NoWrap);
    edit_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    edit_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    edit_->setFrameShape(QFrame::NoFrame);
    edit_->setTabChangesFocus(false);
    edit_->setToolTip(QString::fromLatin1(kEditorHelp));
    edit_->setContextMenuPolicy(Qt::CustomContextMenu);
    edit_->installEventFilter(this);

    home_ = new QToolButton(this);
    home_->setFixedSize(15, 15);
    home_->setFocusPolicy(Qt::NoFocus);
    home_->setArrowType(Qt::LeftArrow);
    home_->setToolTip(tr("Click to return to current cursor line (CTRL+SHIFT+H)"));
    edit_->setCornerWidget(home_);
    connect(home_, &QToolButton::clicked, this, &TCMDFileView::OnHomeButtonClick);

    gutter_ = new CmdGutter(this);
    gutter_->setToolTip(QString::fromLatin1(kGutterHelp));
    gutter_->setAutoFillBackground(false);
    status_ = new QLabel(QStringLiteral("1:1"), this);
    status_->setAlignment(Qt::AlignCenter);

    auto* gutterColumn = new QVBoxLayout;
    gutterColumn->setContentsMargins(0, 0, 0, 0);
    gutterColumn->setSpacing(0);
    gutterColumn->addWidget(gutter_, 1);
    gutterColumn->addWidget(status_);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addLayout(gutterColumn);
    layout->addWidget(edit_, 1);

    hint_ = new QLabel(this);
    hint_->setFrameStyle(QFrame::Box | QFrame::Plain);
    hint_->setAutoFillBackground(true);
    hint_->setPalette(QToolTip::palette());
    hint_->hide();
    hintTimer_ = new QTimer(this);
    hintTimer_->setInterval(1000);
    connect(hintTimer_, &QTimer::timeout, this, [this] {
        // One tick a second: a countdown of 30 falls to 0 in 30 ticks, and the 31st hides the
        // hint.
        if (hintCountdown_ > 0) {
            --hintCountdown_;
            return;
        }
        hintTimer_->stop();
        HideHelpHint();
    });

    find_ = new platform::FindReplaceDialog(this);
    find_->OnFind = [this] { FindNext(); };
    find_->OnReplace = [this](bool all) { Replace(all); };

    BuildMenu();
    // textChanged also fires for setPlainText and clear; the flag lets a load or Clear replace the
    // text without moving marks or enabling Save.
    connect(edit_, &QPlainTextEdit::textChanged, this, [this] {
        if (changeHandlerAttached_) EditChange();
    });
    connect(edit_, &QPlainTextEdit::selectionChanged, this, &TCMDFileView::SelectionChanged);
    connect(edit_, &QPlainTextEdit::customContextMenuRequested, this,
            [this](const QPoint& at) { menu_->popup(edit_->mapToGlobal(at)); });
    connect(edit_, &CmdTextEdit::painted, gutter_, qOverload<>(&QWidget::update));
    connect(edit_, &QPlainTextEdit::cursorPositionChanged, this, [this] {
        // A caret moved elsewhere ends the keyword hint.
        if (!hint_->isHidden() && edit_->textCursor().blockNumber() != hintLine_) HideHelpHint();
    });
    UpdateLayout();
}

TCMDFileView::~TCMDFileView() = default;

void TCMDFileView::BuildMenu() {
    menu_ = new QMenu(this);
    connect(menu_->addAction(tr("&Undo")), &QAction::triggered, edit_, &QPlainTextEdit::undo);
    menu_->addSeparator();
    QAction* findItem = menu_->addAction(tr("&Find"));
    findItem->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_F));
    connect(findItem, &QAction::triggered, this, &TCMDFileView::FindClick);
    QAction* replaceItem = menu_->addAction(tr("&Replace"));
    replaceItem->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_R));
    connect(replaceItem, &QAction::triggered, this, &TCMDFileView::ReplaceClick);
    cutAction_ = menu_->addAction(tr("Cu&t"));
    cutAction_->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_X));
    connect(cutAction_, &QAction::triggered, edit_, &QPlainTextEdit::cut);
    copyAction_ = menu_->addAction(tr("&Copy"));
    copyAction_->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_C));
    connect(copyAction_, &QAction::triggered, edit_, &QPlainTextEdit::copy);
    pasteAction_ = menu_->addAction(tr("&Paste"));
    pasteAction_->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_V));
    connect(pasteAction_, &QAction::triggered, this, [this] {
        if (!edit_->isReadOnly()) edit_->paste();
    });
    saveAction_ = menu_->addAction(tr("&Save"));
    saveAction_->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_S));
    connect(saveAction_, &QAction::triggered, this, [this] {
        // Disabled before the callback runs; a later edit enables it again in EditChange.
        saveAction_->setEnabled(false);
        if (OnPopUpSave) OnPopUpSave(this);
    });
    // The editor's key filter runs these shortcuts (see eventFilter).
    for (QAction* a : menu_->actions()) a->setShortcutContext(Qt::WidgetShortcut);
    cutAction_->setEnabled(false);
    copyAction_->setEnabled(false);
    saveAction_->setEnabled(false);
    enablePaste(!autoMode_ && !QApplication::clipboard()->text().isEmpty());
}

QAction* TCMDFileView::MenuItem(const QString& text) const {
    for (QAction* a : menu_->actions()) {
        if (a->text() == text) return a;
    }
    return nullptr;
}

// ---- Loading, saving, closing ----

bool TCMDFileView::LoadFile(int32_t fileIndex, const std::string& fileName, bool force) {
    // Gutter updates stay off after a load until SetEnableUpdates(true), so marks can be set in
    // bulk without a repaint for each.
    updatesEnabled_ = false;
    // Compared before fileIndex_ is overwritten. The same index and name without force keeps the
    // text, unsaved edits included.
    const bool same = fileIndex == fileIndex_ && fileName == fileName_;
    fileIndex_ = fileIndex;
    if (!force && same) return true;
    changeHandlerAttached_ = false;
    Clear();
    // A failed load leaves an empty editor without a file name, since Clear has already run;
    // fileIndex_ keeps the new index.
    if (!CheckAndLoadFile(fileName)) {
        changeHandlerAttached_ = true;
        return false;
    }
    edit_->document()->setModified(false);
    fileName_ = fileName;
    attributes_.Reset(edit_->document()->blockCount());
    changeHandlerAttached_ = true;
    return true;
}

bool TCMDFileView::CheckAndLoadFile(const std::string& fileName) {
    std::string bytes, error;
    // The limit is widened to size_t before the multiplication, so a large KB value does not
    // overflow int; a negative one counts as 0.
    switch (platform::ReadRegularFile(fileName, size_t(std::max(maxFileKb_, 0)) * 1024, bytes, error)) {
    case platform::FileRefusal::None: break;
    case platform::FileRefusal::CannotOpen: SendMessageToUser(FileNotFoundFinding(fileName)); return false;
    case platform::FileRefusal::NotRegular: SendMessageToUser(FileNotRegularFinding(fileName)); return false;
    case platform::FileRefusal::TooLarge: SendMessageToUser(FileTooLargeFinding(fileName, maxFileKb_)); return false;
    }
    const CmdFileContents contents = CheckScriptBytes(bytes);
    for (const std::string& finding : contents.findings) SendMessageToUser(finding);
    // exchange remembers the former state, so the call works whether LoadFile has already detached
    // the handler or not.
    const bool attached = std::exchange(changeHandlerAttached_, false);
    edit_->setPlainText(FromLatin1(contents.text));
    changeHandlerAttached_ = attached;
    lineEnd_ = contents.lineEnd;
    endsWithLineEnd_ = contents.endsWithLineEnd;
    return true;
}

QString TCMDFileView::DocumentText() const {
    // The raw text keeps every character as typed (a no-break space stays
    // one); only the paragraph separators become line feeds.
    QString text = edit_->document()->toRawText();
    // One separator gives one LF, so an index into this text is also a position in the document;
    // FindFrom depends on that.
    text.replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
    return text;
}

bool TCMDFileView::WriteTo(const std::string& name) {
    std::string error;
    // Characters without a Latin-1 byte are written as '?', ToLatin1's default; the line ends are
    // those noted at load.
    const std::string bytes = ScriptBytesForSave(ToLatin1(DocumentText()), lineEnd_, endsWithLineEnd_);
    if (WriteFileBytes(name, bytes, error, platform::kDocumentFile)) return true;
    platform::MessageService::Show(this, "Save Failed", "File " + name + " could not be saved: " + error,
                                   platform::MessageButtons::Ok, platform::MessageIcon::Error);
    return false;
}

bool TCMDFileView::SaveFile() {
    if (fileName_.empty()) return SaveFileAs("noname.cmd");
    if (!WriteTo(fileName_)) return false;
    SetModified(false);
    return true;
}

bool TCMDFileView::SaveFileAs(const std::string& proposedName) {
    const std::string chosen = platform::AskSaveFileName(this, "Save As", kScriptSaveFilter, "cmd",
                                                         proposedName.empty() ? "noname.cmd" : proposedName);
    if (chosen.empty()) return false;
    const std::string name = SaveNameFromDialog(chosen);
    // The name and the modified flag change once the write has succeeded, so a failed save leaves
    // the view tied to its former file.
    if (!WriteTo(name)) return false;
    fileName_ = name;
    SetModified(false);
    return true;
}

// False tells the caller to keep the view open: a dialog was cancelled or a save failed, and the
// text is still there. While message boxes are redirected, the Yes/No question answers Yes, so the
// file is saved.
bool TCMDFileView::Close(bool saveWithoutAsking) {
    if (GetModified()) {
        if (fileName_.empty()) {
            if (!SaveFileAs("noname.cmd")) return false;
        } else if (saveWithoutAsking) {
            if (!SaveFile()) return false;
        } else {
            const platform::MessageAnswer answer =
                platform::MessageService::Show(this, "Save Changes?", "Save changes to file " + fileName_ + "?",
                                               platform::MessageButtons::YesNo, platform::MessageIcon::Question);
            if (answer == platform::MessageAnswer::Cancel) return false;
            if (answer == platform::MessageAnswer::Yes && !SaveFile()) return false;
        }
    }
    Clear();
    return true;
}

// Besides the text, Clear resets what belongs to one file: name, marks, current row and line end.
// With no file, CR LF and a final line end apply, so a new script is saved with both.
void TCMDFileView::Clear() {
    const bool attached = std::exchange(changeHandlerAttached_, false);
    edit_->clear();
    changeHandlerAttached_ = attached;
    edit_->document()->setModified(false);
    attributes_.Reset(0);
    UpdateContents();
    currentRow_ = -1;
    fileName_.clear();
    lineEnd_ = "\r\n";
    endsWithLineEnd_ = true;
}

// ---- Line marks ----

void TCMDFileView::MoveCaretToLine(int row) {
    // findBlockByNumber gives an invalid block for a row outside the text, and the caret then
    // stays.
    const QTextBlock block = edit_->document()->findBlockByNumber(row);
    if (!block.isValid()) return;
    QTextCursor cursor(block);
    edit_->setTextCursor(cursor);
    // After pending layout work, so a freshly loaded text scrolls too.
    QTimer::singleShot(0, edit_, [edit = edit_] { edit->ensureCursorVisible(); });
}

void TCMDFileView::SetCurrentRow(int line, bool executing) {
    currentRow_ = std::clamp(line - 1, -1, attributes_.Count() - 1);
    executing_ = executing;
    if (currentRow_ >= 0) MoveCaretToLine(currentRow_);
    UpdateContents();
}

bool TCMDFileView::SetAttribute(int line, LineAttribute bit, bool set) {
    if (!attributes_.Set(line - 1, bit, set)) return false;
    if (updatesEnabled_) UpdateContents();
    return true;
}

void TCMDFileView::SetBreakpoint(int line, bool set) {
    // The caret follows a breakpoint, whether set or cleared, but not the other three marks.
    if (line >= 1 && line <= attributes_.Count()) MoveCaretToLine(line - 1);
    SetAttribute(line, kBreakpoint, set);
}

void TCMDFileView::SetRuntimeError(int line, bool set) { SetAttribute(line, kRuntimeError, set); }
void TCMDFileView::SetCompilerError(int line, bool set) { SetAttribute(line, kCompilerError, set); }
void TCMDFileView::SetCompilerWarning(int line, bool set) { SetAttribute(line, kCompilerWarning, set); }

void TCMDFileView::SetEnableUpdates(bool enable) {
    updatesEnabled_ = enable;
    if (enable) UpdateContents();
}

void TCMDFileView::ReDraw() {
    if (updatesEnabled_) UpdateContents();
}

void TCMDFileView::EditChange() {
    attributes_.FollowLineCount(edit_->document()->blockCount(), edit_->textCursor().blockNumber());
    // The change that finds firstChange_ set leaves Save disabled and clears the flag; those after
    // it enable Save.
    if (!firstChange_) saveAction_->setEnabled(true);
    firstChange_ = false;
    gutter_->update();
    if (OnChange) OnChange(this);
}

// ---- Flags ----

bool TCMDFileView::GetModified() const { return edit_->document()->isModified(); }
void TCMDFileView::SetModified(bool modified) { edit_->document()->setModified(modified); }

void TCMDFileView::SetReadOnly(bool readOnly) {
    readOnly_ = readOnly;
    edit_->setReadOnly(readOnly);
}

void TCMDFileView::SetAutoMode(bool autoMode) {
    autoMode_ = autoMode;
    enablePaste(!autoMode && !QApplication::clipboard()->text().isEmpty());
    SelectionChanged();
}

void TCMDFileView::enablePaste(bool enable) { pasteAction_->setEnabled(enable); }

void TCMDFileView::SelectionChanged() {
    const bool selected = edit_->textCursor().hasSelection();
    copyAction_->setEnabled(selected);
    cutAction_->setEnabled(selected && !autoMode_);
}

// ---- Layout and gutter ----

int TCMDFileView::GutterRowHeight() const { return std::max(1, QFontMetrics(font()).height()); }

int TCMDFileView::GetVisibleRowCount() const {
    const int height = edit_->viewport()->height();
    // Rounded up, so a partly visible row counts: 100 pixels with rows of 15 give (100 + 14) / 15
    // = 7.
    return std::max(0, (height + GutterRowHeight() - 1) / GutterRowHeight());
}

int TCMDFileView::GetTextLength() const { return int(DocumentText().size()); }

QString TCMDFileView::StatusText() const { return status_->text(); }

void TCMDFileView::UpdateContents() {
    if (GetVisibleRowCount() < 1) return;
    // Shown 1-based; with no current row this reads 0 of the total.
    status_->setText(QStringLiteral("%1 of %2").arg(currentRow_ + 1).arg(attributes_.Count()));
    gutter_->update();
}

void TCMDFileView::UpdateLayout() {
    HideHelpHint();
    const QFontMetrics metrics(font());
    int width = metrics.horizontalAdvance(QStringLiteral("88888 "));
    for (int w : kImageColumnWidths) width += w;
    gutter_->setFixedWidth(width + 3);
    status_->setFixedWidth(width + 3);
    // As tall as the horizontal scroll bar beside it, so the gutter ends level with the text area.
    status_->setFixedHeight(edit_->horizontalScrollBar()->sizeHint().height());
    edit_->viewport()->update();
}

void TCMDFileView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    UpdateLayout();
    UpdateContents();
}

int TCMDFileView::GutterColumnAt(int x) const {
    // These sums must match the widths PaintGutter draws with, or clicks hit the wrong column.
    // With a number column of 48 pixels, x = 82 passes the limits 64 and 80 and falls below 90, so
    // it is column 3.
    int right = QFontMetrics(font()).horizontalAdvance(QStringLiteral("88888 "));
    if (x < 0) return -1;
    if (x < right) return 0;
    for (int c = 0; c < 4; ++c) {
        right += kImageColumnWidths[c];
        if (x < right) return c + 1;
    }
    return -1;
}

void TCMDFileView::PaintGutter(QPainter& painter, const QRect& area) {
    painter.fillRect(area, palette().color(QPalette::Button));
    painter.setFont(font());
    painter.setPen(Qt::black);
    const int numberWidth = QFontMetrics(font()).horizontalAdvance(QStringLiteral("88888 "));
    // The text area's viewport may start lower than the gutter.
    const int offset = edit_->viewport()->mapTo(this, QPoint(0, 0)).y() - gutter_->mapTo(this, QPoint(0, 0)).y();
    QTextBlock block = edit_->firstVisibleBlock();
    // blockBoundingGeometry is in content coordinates; contentOffset brings it to the viewport and
    // offset to the gutter. Later rows add their height to top.
    int top = int(edit_->blockBoundingGeometry(block).translated(edit_->contentOffset()).top()) + offset;
    while (block.isValid() && top <= area.bottom()) {
        const int height = int(edit_->blockBoundingRect(block).height());
        if (block.isVisible() && top + height >= area.top()) {
            const int line = block.blockNumber();
            const QRect numberCell(1, top, numberWidth - 1, height);
            painter.drawText(numberCell, Qt::AlignLeft | Qt::AlignVCenter,
                             QStringLiteral("%1").arg(line + 1, 5, 10, QLatin1Char('0')));
            int x = numberWidth;
            for (int column = 1; column <= 4; ++column) {
                const int image = GutterImageFor(column, attributes_.Get(line), line == currentRow_, executing_);
                const int width = kImageColumnWidths[column - 1];
                // Images wider than their column are drawn to its width.
                const int side = std::min(width, kGutterImageSize);
                painter.drawPixmap(QRect(x, top + (height - side) / 2, side, side), GutterImage(image));
                x += width;
            }
        }
        top += height;
        block = block.next();
    }
}

void TCMDFileView::GutterClick(const QPoint& at, Qt::MouseButton button) {
    if (attributes_.Count() == 0) return;
    // The point goes from the gutter to the view and on to the viewport, whose y may differ.
    // cursorForPosition then finds the nearest line, so a click below the text counts for the last
    // one.
    const QPoint inViewport = edit_->viewport()->mapFrom(this, gutter_->mapTo(this, at));
    const QTextCursor hit = edit_->cursorForPosition(QPoint(0, inViewport.y()));
    const int row = hit.blockNumber();
    MoveCaretToLine(row);
    const int column = GutterColumnAt(at.x());
    if (button == Qt::LeftButton && OnAttrChange && row < attributes_.Count()) {
        if (column == 1) {
            // The handler gets confirm by reference and can turn it to false to refuse; the mark
            // is changed after its answer. With no handler, a click moves the caret but changes no
            // mark.
            bool confirm = true;
            const bool wanted = !attributes_.Has(row, kBreakpoint);
            OnAttrChange(this, row + 1, kAttrBreakpoint, wanted, confirm);
            if (confirm) attributes_.Set(row, kBreakpoint, wanted);
        } else if (column == 4) {
            bool confirm = true;
            OnAttrChange(this, row + 1, kAttrCurrentLine, true, confirm);
            if (confirm) SetCurrentRow(row + 1, false);
        }
    }
    UpdateContents();
    edit_->setFocus();
}

void TCMDFileView::OnHomeButtonClick() {
    edit_->setFocus();
    edit_->ensureCursorVisible();
    UpdateContents();
}

// ---- Keys ----

void TCMDFileView::KeyDown(int& key, unsigned shift) {
    using namespace platform;
    // The steps run in order of priority, and a step that has dealt with the key sets it to 0 and
    // returns. What is left falls through to the last test, which prepares KeyPress for the
    // character of the same stroke.
    const bool ctrl = shift & ssCtrl, alt = shift & ssAlt, shifted = shift & ssShift;
    // Keys that would change the text are refused in auto mode.
    const bool autoEditKey = key == 'V' || (key == 'X' && ctrl && !shifted && !alt) ||
                             (key == vk::Insert && shifted && !ctrl && !alt) || (key == vk::Delete && !ctrl);
    if (autoMode_ && autoEditKey) {
        // Marks the stroke as reported, so a character from it does not make KeyPress call
        // OnAutoEdit again.
        clipboardKey_ = true;
        key = 0;
        if (OnAutoEdit) OnAutoEdit(this);
        return;
    }
    if (key == vk::Insert && shift == 0) {
        overtype_ = !overtype_;
        edit_->setOverwriteMode(overtype_);
        if (OnOvertypeStatus) OnOvertypeStatus(overtype_);
        key = 0;
        return;
    }
    if (!hint_->isHidden()) {
        const bool keywordKey = IsKeywordChar(char(key & 0xFF));
        // Keyword characters keep the hint open. Shift with 1, 4 or 9 types !, $ or ( on a US
        // keyboard, so those count too. Down needs its own test because its Windows key code, 40,
        // is also the character code of (.
        const bool hides = (!shifted && (!keywordKey || key == vk::Down)) ||
                           (shifted && !keywordKey && key != '1' && key != '4' && key != '9' && key != vk::Shift);
        if (hides) {
            HideHelpHint();
        } else {
            searchText_ = GetSearchText();
            // An opening parenthesis after a keyword of two or more characters leads to
            // KeywordHint rather than to the list.
            if (shifted && key == '9' && searchText_.size() > 1) {
                KeywordHint(true, searchText_);
            } else if (keywordKey) {
                // The key has not reached the text yet, so it is added by hand: PRI before the
                // caret and the key N search for PRIN.
                searchText_ += char(key & 0xFF);
                KeywordList(true);
            }
        }
    }
    if (ctrl && key == vk::Space) {
        // Makes KeyPress drop the space that belongs to this stroke.
        completionPending_ = true;
        KeywordList(false);
        key = 0;
        return;
    }
    if ((ctrl && key == 'V' && !shifted && !alt) || (key == vk::Insert && shifted && !ctrl && !alt)) {
        if (!edit_->isReadOnly()) edit_->paste();
        clipboardKey_ = true;
        key = 0;
        return;
    }
    if (ctrl && key == 'H') {
        OnHomeButtonClick();
        // Ctrl+H is the backspace character in ASCII; KeyPress must drop it or it would delete
        // text.
        swallowNextChar_ = true;
        key = 0;
        return;
    }
    if (ctrl && ((key >= 'A' && key <= 'Z') || (key >= 91 && key <= 93) || (shifted && (key == '6' || key == vk::Insert)))) {
        // clipboardKey_ exempts the next character from auto mode's refusal; for the other
        // combinations the control character is dropped.
        if (key == 'C' || key == 'X' || key == 'V') {
            clipboardKey_ = true;
        } else {
            swallowNextChar_ = true;
        }
    }
}

void TCMDFileView::KeyPress(char& ch) {
    if (ch == 0x1B) {
        ch = 0;
        if (OnEscapeKey) OnEscapeKey(this);
        return;
    }
    // Read and cleared in one step, so it covers a single character.
    if (std::exchange(swallowNextChar_, false)) {
        ch = 0;
    } else if (completionPending_ && ch == ' ') {
        completionPending_ = false;
        ch = 0;
    } else if (autoMode_ && !clipboardKey_) {
        ch = 0;
        if (OnAutoEdit) OnAutoEdit(this);
    }
    clipboardKey_ = false;
}

bool TCMDFileView::eventFilter(QObject* watched, QEvent* event) {
    if (watched == edit_) {
        switch (event->type()) {
        case QEvent::KeyPress: {
            auto* key = static_cast<QKeyEvent*>(event);
            // The editing menu's shortcuts come first, while their items are enabled.
            const QKeySequence pressed(key->keyCombination());
            // An action that is disabled is passed over and its key goes on to KeyDown. That is
            // how Ctrl+V in auto mode, with Paste disabled, ends in OnAutoEdit rather than in a
            // paste.
            for (QAction* action : menu_->actions()) {
                if (action->isEnabled() && !action->shortcut().isEmpty() && action->shortcut() == pressed) {
                    action->trigger();
                    return true;
                }
            }
            // The result becomes the filter's answer: true keeps the key from the editor.
            return platform::DeliverKey(
                *key, [this](int& k, unsigned shift) { KeyDown(k, shift); }, [this](char& ch) { KeyPress(ch); });
        }
        case QEvent::FocusIn:
            if (OnEnter) OnEnter(this);
            if (OnOvertypeStatus) OnOvertypeStatus(overtype_);
            break;
        case QEvent::FocusOut:
            HideHelpHint();
            if (OnExit) OnExit(this);
            break;
        default: break;
        }
    }
    // Focus events are observed here and still reach the editor, as the base answers false.
    return QWidget::eventFilter(watched, event);
}

void TCMDFileView::SetFocus() { edit_->setFocus(); }

bool TCMDFileView::Focused() const { return edit_->hasFocus(); }

void TCMDFileView::SendMessageToUser(const std::string& message) {
    if (OnMessageToUser) OnMessageToUser(message);
}

// ---- Keyword completion ----

std::string TCMDFileView::GetSearchText() const {
    const QTextCursor cursor = edit_->textCursor();
    const QString before = cursor.block().text().left(cursor.positionInBlock());
    return KeywordSearchText(ToLatin1(before));
}

void TCMDFileView::KeywordHint(bool useGivenText, const std::string& text) {
    searchText_.clear();
    std::string key;
    if (useGivenText && !text.empty()) {
        key = text;
    } else if (edit_->textCursor().hasSelection()) {
        key = ToLatin1(edit_->textCursor().selectedText());
    } else {
        key = GetSearchText();
    }
    if (key.empty() || !OnKeywordHint) return;
    // The handler receives one slot and may change both the count and the vector. The count is
    // then limited to the vector's size, so a count larger than what it supplied cannot read past
    // the end.
    int32_t count = 1;
    std::vector<std::string> items(1);
    OnKeywordHint(key, count, items);
    count = std::clamp<int32_t>(count, 0, int32_t(items.size()));
    if (count > 0) {
        ShowHintData(std::vector<std::string>(items.begin(), items.begin() + count), 30);
    } else {
        HideHelpHint();
    }
}

void TCMDFileView::KeywordList(bool useSearchText) {
    if (!useSearchText) {
        // Runs for Ctrl+Space, where a selection takes precedence; while typing, KeyDown has set
        // searchText_ already.
        searchText_ = edit_->textCursor().hasSelection() ? ToLatin1(edit_->textCursor().selectedText()) : GetSearchText();
    }
    if (!OnKeywordList) return;
    int32_t count = 20;
    std::vector<std::string> items(20);
    OnKeywordList(searchText_, count, items);
    count = std::clamp<int32_t>(count, 0, int32_t(items.size()));
    if (count == 1) {
        KeywordHint(true, items[0]);
    } else if (count > 1) {
        ShowHintData(std::vector<std::string>(items.begin(), items.begin() + count), 30);
    } else {
        HideHelpHint();
    }
}

void TCMDFileView::ShowHintData(const std::vector<std::string>& items, int ticks) {
    QStringList lines;
    for (const std::string& item : items) lines += FromLatin1(item).split(QLatin1Char('\n'));
    hint_->setFont(font());
    hint_->setText(lines.join(QLatin1Char('\n')));
    hint_->adjustSize();
    // At least a quarter of the view: in a view 800 wide, a hint of 120 becomes max(130, 200) =
    // 200.
    hint_->resize(std::max(hint_->width() + 10, width() / 4), hint_->height());
    const QRect caret = edit_->cursorRect();
    hint_->move(edit_->viewport()->mapTo(this, caret.bottomLeft()) + QPoint(0, 2));
    // Noted for the cursorPositionChanged handler, which hides the hint once the caret is on
    // another line.
    hintLine_ = edit_->textCursor().blockNumber();
    hint_->show();
    hint_->raise();
    // start() on a running timer restarts its interval, so a new hint gets its full time. With
    // ticks of 0 the timer is left alone.
    if (ticks > 0) {
        hintCountdown_ = ticks;
        hintTimer_->start();
    }
}

void TCMDFileView::HideHelpHint() {
    if (hint_->isHidden()) return;
    searchText_.clear();
    hint_->hide();
}

// ---- Find and replace ----

void TCMDFileView::FindClick() {
    if (edit_->textCursor().hasSelection()) find_->SetFindWhat(edit_->textCursor().selectedText());
    find_->Open(platform::FindReplaceDialog::Mode::Find);
}

void TCMDFileView::ReplaceClick() {
    if (edit_->textCursor().hasSelection()) find_->SetFindWhat(edit_->textCursor().selectedText());
    find_->Open(platform::FindReplaceDialog::Mode::Replace);
}

void TCMDFileView::FindNext() {
    const QTextCursor cursor = edit_->textCursor();
    // A match is left selected, so starting at the selection's end moves on to the next one; with
    // no selection the search begins at the top of the text.
    FindFrom(cursor.hasSelection() ? cursor.selectionEnd() : 0);
}

void TCMDFileView::FindFrom(qsizetype from) {
    const QString what = find_->FindWhat();
    const qsizetype at = platform::FindText(DocumentText(), what, from, find_->Options());
    if (at < 0) return;
    QTextCursor match(edit_->document());
    match.setPosition(int(at));
    // KeepAnchor turns the move into a selection: a match of 4 characters at 10 selects 10 to 14.
    match.setPosition(int(at + what.size()), QTextCursor::KeepAnchor);
    edit_->setTextCursor(match);
    edit_->setFocus();
    edit_->ensureCursorVisible();
}

bool TCMDFileView::SelectionMatchesFindText() const {
    const QTextCursor cursor = edit_->textCursor();
    const QString what = find_->FindWhat();
    if (!cursor.hasSelection() || cursor.selectionEnd() - cursor.selectionStart() != what.size()) return false;
    // A search from the selection's start must find that very start. Comparing this way, not by
    // text, applies the dialog's options as well.
    return platform::FindText(DocumentText(), what, cursor.selectionStart(), find_->Options()) == cursor.selectionStart();
}

// Replaces the selection when it is a match, then shows the next match;
// Replace All goes on replacing every further match to the end of the text.
void TCMDFileView::Replace(bool all) {
    // Edits through a QTextCursor ignore the editor's read-only flag, so it is tested here.
    if (edit_->isReadOnly()) return;
    const QString what = find_->FindWhat();
    const QString with = find_->ReplaceWith();
    QTextCursor cursor = edit_->textCursor();
    // The edit block makes all replacements one step for Undo.
    cursor.beginEditBlock();
    if (SelectionMatchesFindText()) cursor.insertText(with);
    // An empty search text is kept out, as the loop ends solely on a negative answer from
    // FindText.
    if (all && !what.isEmpty()) {
        for (;;) {
            // The search goes on behind the text just inserted, so replacing A by AA ends; matches
            // before the caret are not touched.
            const qsizetype at = platform::FindText(DocumentText(), what, cursor.position(), find_->Options());
            if (at < 0) break;
            cursor.setPosition(int(at));
            cursor.setPosition(int(at + what.size()), QTextCursor::KeepAnchor);
            cursor.insertText(with);
        }
    }
    cursor.endEditBlock();
    // textCursor() gave a copy, so the editor's caret moves when it is set back.
    edit_->setTextCursor(cursor);
    if (!all) FindFrom(cursor.position());
}
