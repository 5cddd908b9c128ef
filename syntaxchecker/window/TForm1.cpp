/*
 * Loads a command file into an editor, runs the checker on that file and shows its messages beside
 * the text. The ways of choosing a file set Edit1 and end in RunCheck, which loads the text first
 * so that ShowMessage has lines to colour when the checker reports. ready_ is false while the text
 * is being replaced and coloured, which keeps the editor's signals from refreshing the line
 * numbers at each step. The document's modified flag decides whether AskSaveChanges asks, and it
 * is cleared after a completed check or a successful save.
 */
#include "TForm1.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QCloseEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QStatusBar>
#include <QTextBlock>
#include <QTextEdit>
#include <QUrl>
#include <QVBoxLayout>

#include <fstream>

#include "FileFilters.h"
#include "Fonts.h"
#include "Latin1.h"
#include "MessageService.h"
#include "RegularFile.h"
#include "SafeFiles.h"
#include "TAbout.h"
#include "TdlgSaveChanges.h"
#include "WinColors.h"

namespace kasyntax {

namespace {

constexpr int kWidth = 800;
constexpr int kHeight = 600;
constexpr int kGutterLines = 14;  // the first visible line and the 13 after it
constexpr int kMaxDroppedName = 255;

// The largest command file the editor takes, as the main program's default
// script file limit.
constexpr size_t kMaxFileBytes = size_t(4096) * 1024;

// The file's bytes; empty with the reason for the operator when it cannot be
// read or is no regular file of at most kMaxFileBytes (a FIFO would hold the
// window up).
std::string ReadBytes(const std::string& fileName, bool& ok, std::string& refused) {
    std::string bytes, error;
    const platform::FileRefusal refusal = platform::ReadRegularFile(fileName, kMaxFileBytes, bytes, error);
    ok = refusal == platform::FileRefusal::None;
    // These two refusals and CannotOpen add a reason; any other failing result leaves refused
    // empty, and the operator sees just that the file cannot be opened.
    if (refusal == platform::FileRefusal::NotRegular || refusal == platform::FileRefusal::TooLarge)
        refused = ": it " + platform::RefusalText(refusal, kMaxFileBytes);
    else if (refusal == platform::FileRefusal::CannotOpen)
        refused = ": " + error;
    return bytes;
}

}  // namespace

int MessageLineNumber(const QString& messageLine) {
    const QString rest = messageLine.mid(5).trimmed();
    int digits = 0;
    // A sign counts as the first character alone; a sign without digits, or a number too large for
    // an int, fails in toInt and also gives 0.
    while (digits < rest.size() && (rest[digits].isDigit() || (digits == 0 && (rest[0] == '-' || rest[0] == '+'))))
        ++digits;
    bool ok = false;
    const int number = rest.left(digits).toInt(&ok);
    return ok ? number : 0;
}

TForm1::TForm1(QWidget* parent) : QMainWindow(parent) {
    // The date and time are those of compiling this source file, so a build that does not
    // recompile it keeps the earlier text.
    buildText_ = QStringLiteral("Build " __DATE__ " " __TIME__);
    setWindowTitle("Kavane Command File Syntax Checker - 1.1 Beta Version");
    // Controls come before menus because BuildMenus connects its actions to RichEdit1 and uses
    // Memo2.
    BuildControls();
    BuildMenus();
    about_ = new TAbout(this);

    // Must agree with the action that BuildMenus checks: setChecked there does not emit triggered,
    // so the menu handler has not set the mode.
    checker_.checkmode = kModeKAI;
    checker_.OnMessage = [this](const checkmessage& message) { ShowMessage(message); };

    setAcceptDrops(true);
    SetStatus("No file selected");
    setFixedSize(kWidth, kHeight);
    // The size is fixed first because rect() must already be 800 by 600. On a 1920 by 1080 area at
    // the origin the centres are (959, 539) and (399, 299), so the window goes to (560, 240).
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

void TForm1::BuildControls() {
    auto* central = new QWidget(this);
    auto* layout = new QVBoxLayout(central);

    auto* fileRow = new QHBoxLayout;
    fileRow->addWidget(new QLabel("Command File Name", central));
    Edit1 = new QLineEdit(central);
    Browse1 = new QPushButton("Browse", central);
    Check1 = new QPushButton("Check now!", central);
    fileRow->addWidget(Edit1, 1);
    fileRow->addWidget(Browse1);
    fileRow->addWidget(Check1);
    layout->addLayout(fileRow);

    auto* options = new QHBoxLayout;
    CheckBox3 = new QCheckBox("Display Warnings", central);
    CheckBox2 = new QCheckBox("Display Qorvane compatibility warnings", central);
    CheckBox1 = new QCheckBox("Display Y2K Warnings", central);
    CheckBox5 = new QCheckBox("Convert ^ to _ ( for TAV files )", central);
    for (QCheckBox* box : {CheckBox3, CheckBox2, CheckBox1, CheckBox5}) options->addWidget(box);
    options->addStretch(1);
    layout->addLayout(options);

    const QFont fixed = platform::MakeFixedFont("Courier New", 10);
    auto* texts = new QGridLayout;
    texts->addWidget(new QLabel("Line", central), 0, 0);
    texts->addWidget(new QLabel("Command File Text", central), 0, 1);
    Memo1 = new QPlainTextEdit(central);
    Memo1->setReadOnly(true);
    // The same font as the editor's, so that the rows of numbers keep pace with the rows of text.
    Memo1->setFont(fixed);
    Memo1->setFocusPolicy(Qt::NoFocus);
    // No scroll bars, because UpdateLineNumbers writes just the numbers of the lines in view
    // instead of scrolling a full list.
    Memo1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    Memo1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Room for six digits and some padding; the numbers are written with at least five.
    Memo1->setFixedWidth(QFontMetrics(fixed).horizontalAdvance("000000") + 16);
    RichEdit1 = new QTextEdit(central);
    RichEdit1->setAcceptRichText(false);
    // Without wrapping each text block takes one row, so block numbers serve as line numbers and
    // the rows match those of Memo1.
    RichEdit1->setLineWrapMode(QTextEdit::NoWrap);
    RichEdit1->setTabChangesFocus(false);
    RichEdit1->setFont(fixed);
    RichEdit1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    RichEdit1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    RichEdit1->viewport()->setAcceptDrops(false);  // files dropped here go to the window
    RichEdit1->setAcceptDrops(false);
    texts->addWidget(Memo1, 1, 0);
    texts->addWidget(RichEdit1, 1, 1);
    layout->addLayout(texts, 3);

    auto* messageTitles = new QHBoxLayout;
    messageTitles->addWidget(new QLabel("Messages", central));
    messageTitles->addStretch(1);
    messageTitles->addWidget(new QLabel("Double Click or hit Enter on message line to jump directly to line", central));
    layout->addLayout(messageTitles);
    Memo2 = new QPlainTextEdit(central);
    Memo2->setReadOnly(true);
    // Set after setReadOnly, which replaces these flags. Keyboard selection gives the pane a caret
    // the arrow keys can move, and JumpToMessageLine reads the line at that caret.
    Memo2->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    Memo2->setLineWrapMode(QPlainTextEdit::NoWrap);
    Memo2->setFont(fixed);
    Memo2->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    layout->addWidget(Memo2, 1);
    setCentralWidget(central);

    connect(Edit1, &QLineEdit::returnPressed, this, &TForm1::StartCheck);
    connect(Check1, &QPushButton::clicked, this, &TForm1::StartCheck);
    connect(Browse1, &QPushButton::clicked, this, &TForm1::BrowseAndCheck);
    // Warnings and Y2K warnings go together: Y2K ones are warnings too.
    connect(CheckBox3, &QCheckBox::toggled, this, [this](bool on) {
        // Clearing CheckBox1 runs the handler below with false, which does nothing, so the two
        // handlers cannot call each other in a circle.
        if (!on) CheckBox1->setChecked(false);
    });
    connect(CheckBox1, &QCheckBox::toggled, this, [this](bool on) {
        if (on) CheckBox3->setChecked(true);
    });
    // Takes effect in the checker at once; RunCheck copies this box again together with the
    // others.
    connect(CheckBox5, &QCheckBox::toggled, this, [this](bool on) { checker_.convertcaret = on; });

    connect(RichEdit1->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] {
        // Skipped during RunCheck, where clearing, loading and colouring would each trigger an
        // update; RunCheck makes one update itself at the end.
        if (ready_) UpdateLineNumbers();
    });
    connect(RichEdit1, &QTextEdit::textChanged, this, [this] {
        if (ready_) UpdateLineNumbers();
    });
    // Both objects need the filter: key presses go to the pane, mouse events to its viewport.
    Memo2->installEventFilter(this);
    Memo2->viewport()->installEventFilter(this);
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) { FollowFocus(now); });
}

void TForm1::BuildMenus() {
    QMenu* file = menuBar()->addMenu("&File");
    connect(file->addAction("&New"), &QAction::triggered, this, &TForm1::NewFile);
    connect(file->addAction("&Open..."), &QAction::triggered, this, &TForm1::BrowseAndCheck);
    connect(file->addAction("&Save"), &QAction::triggered, this, [this] { SaveFile(); });
    connect(file->addAction("Save &As..."), &QAction::triggered, this, [this] { SaveFileAs(); });
    file->addSeparator();
    file->addAction("&Print...")->setEnabled(false);
    file->addAction("P&rint Setup...")->setEnabled(false);
    file->addSeparator();
    connect(file->addAction("E&xit"), &QAction::triggered, this, &QWidget::close);

    QMenu* edit = menuBar()->addMenu("&Edit");
    Cut1 = edit->addAction("Cu&t");
    Cut1->setShortcut(QKeySequence("Ctrl+X"));
    Copy1 = edit->addAction("&Copy");
    Copy1->setShortcut(QKeySequence("Ctrl+C"));
    Paste1 = edit->addAction("&Paste");
    Paste1->setShortcut(QKeySequence("Ctrl+V"));
    edit->addSeparator();
    edit->addAction("&Find...")->setEnabled(false);
    edit->addAction("&Go To...")->setEnabled(false);
    // Narrower than the default window-wide context, so these keys are not taken from another
    // field that has the focus, such as Edit1.
    for (QAction* action : {Cut1, Copy1, Paste1}) action->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    connect(Cut1, &QAction::triggered, RichEdit1, &QTextEdit::cut);
    connect(Paste1, &QAction::triggered, RichEdit1, &QTextEdit::paste);
    connect(Copy1, &QAction::triggered, this, [this] {
        // A selection in the editor comes first; without one the messages pane copies its own
        // selection.
        if (RichEdit1->textCursor().hasSelection())
            RichEdit1->copy();
        else
            Memo2->copy();
    });

    QMenu* mode = menuBar()->addMenu("&Mode");
    auto* modes = new QActionGroup(this);
    Kavane621GAR1 = mode->addAction("Kavane &6.21 GAR");
    Kavane700 = mode->addAction("Qorvane KAI mode");
    for (QAction* action : {Kavane621GAR1, Kavane700}) {
        action->setCheckable(true);
        modes->addAction(action);
    }
    // The group is exclusive, so checking one mode unchecks the other. A mode chosen later is
    // stored in the checker and does not start a check.
    Kavane700->setChecked(true);
    connect(Kavane621GAR1, &QAction::triggered, this, [this] { checker_.checkmode = kModeKavane621; });
    connect(Kavane700, &QAction::triggered, this, [this] { checker_.checkmode = kModeKAI; });

    QMenu* help = menuBar()->addMenu("&Help");
    help->addAction("&Commands")->setEnabled(false);
    help->addAction("&Messages")->setEnabled(false);
    connect(help->addAction("&About..."), &QAction::triggered, this, [this] {
        about_->SetBuildText(buildText_);
        about_->exec();
    });
}

void TForm1::SetStatus(const QString& text) { statusBar()->showMessage(text); }

// Focus on any other widget, or on none, leaves the actions as they were, so moving to a button or
// a menu does not change them.
void TForm1::FollowFocus(QWidget* now) {
    if (now == RichEdit1) {
        for (QAction* action : {Cut1, Copy1, Paste1}) action->setEnabled(true);
    } else if (now == Memo2) {
        Copy1->setEnabled(true);
        Cut1->setEnabled(false);
        Paste1->setEnabled(false);
    }
}

bool TForm1::LoadEditor(const std::string& fileName) {
    bool ok = false;
    std::string refused;
    const std::string bytes = ReadBytes(fileName, ok, refused);
    if (!ok) {
        platform::MessageService::Show(this, "Error", "Cannot open file \"" + fileName + "\"" + refused + ".",
                                       platform::MessageButtons::Ok, platform::MessageIcon::Error);
        return false;
    }
    // Saving writes the line ends the file came with.
    lineEnd_ = bytes.find("\r\n") != std::string::npos || bytes.find('\n') == std::string::npos ? "\r\n" : "\n";
    std::string text = bytes;
    // A file with at least one CR LF, or with no LF at all, counts as CR LF, and a mixed file is
    // therefore saved with CR LF throughout. Here a CR directly before an LF is dropped and a lone
    // CR is kept: "a\r\nb\rc" becomes "a\nb\rc".
    if (lineEnd_ == "\r\n") {
        std::string plain;
        plain.reserve(text.size());
        for (size_t i = 0; i < text.size(); ++i)
            if (!(text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')) plain.push_back(text[i]);
        text.swap(plain);
    }
    // WriteEditor ends every line, the last one too, so one final LF is taken off here; otherwise
    // each load and save would add an empty line. "a\nb\n" is shown as two lines and written back
    // as two.
    if (!text.empty() && text.back() == '\n') text.pop_back();
    RichEdit1->setPlainText(platform::FromLatin1(text));
    return true;
}

bool TForm1::WriteEditor(const std::string& fileName) {
    std::string bytes;
    // Splitting an empty text still gives one empty line, so an empty editor is written as a
    // single line end. A file that came without a final line end gains one.
    const QStringList lines = RichEdit1->toPlainText().split('\n');
    for (const QString& line : lines) bytes += platform::ToLatin1(line) + lineEnd_;
    if (!platform::WriteFileReplacing(fileName, bytes, true, platform::kDocumentFile)) {
        platform::MessageService::Show(this, "Error", "Cannot write file \"" + fileName + "\".",
                                       platform::MessageButtons::Ok, platform::MessageIcon::Error);
        // The callers return on false before they clear the modified flag, so the text still
        // counts as unsaved.
        return false;
    }
    return true;
}

void TForm1::ShowMessage(const checkmessage& message) {
    Memo2->appendPlainText(platform::FromLatin1(formatmessage(message)));
    // Errors are red and every other kind blue; a later message for the same line replaces its
    // colour.
    HighlightLine(message.line, message.kind == messagekind::error ? platform::clRed : platform::clBlue);
}

void TForm1::HighlightLine(int line, std::uint32_t colour) {
    const QTextBlock block = RichEdit1->document()->findBlockByNumber(line - 1);
    if (!block.isValid()) return;
    QTextCursor cursor(block);
    cursor.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
    QTextCharFormat format;
    format.setForeground(platform::ToQColor(colour));
    // Merging changes the foreground and leaves the font and other formatting of the line alone.
    cursor.mergeCharFormat(format);
    lastColouredLine_ = line;
    // The colouring used a cursor of its own, so the editor's caret has not moved; this keeps text
    // typed there from taking the message colour.
    RichEdit1->setTextColor(Qt::black);
}

void TForm1::RunCheck() {
    // Must come before the editor is cleared, since clear and the steps after it emit textChanged.
    ready_ = false;
    SetStatus("Checking");
    lastColouredLine_ = -1;
    RichEdit1->clear();
    RichEdit1->setTextColor(Qt::black);
    Memo1->clear();
    Memo2->clear();
    // Painted at once because the load and the check run on this thread and hold up the event loop
    // until they end.
    repaint();

    const std::string fileName = platform::ToLatin1(Edit1->text());
    if (!LoadEditor(fileName)) {
        statusBar()->clearMessage();
        // ready_ stays false after a failed load, so typing and scrolling do not fill in line
        // numbers until a check completes.
        return;
    }
    Memo2->appendPlainText("Checking " + Edit1->text());
    repaint();

    // Reset for each run, so that the summary does not carry over the counts of the previous file.
    checker_.errorcount = 0;
    checker_.warningcount = 0;
    checker_.showy2k = CheckBox1->isChecked();
    checker_.showwarnings = CheckBox3->isChecked();
    checker_.showcompat = CheckBox2->isChecked();
    checker_.convertcaret = CheckBox5->isChecked();
    // The checker gets the file name, not the editor's text. The editor was loaded from the same
    // file just before, which is why the line numbers in the messages fit its blocks.
    checker_.syntaxcheck(fileName);

    const QString summary = QString("Syntax check finished : %1 Errors, %2 Warnings")
                                .arg(checker_.errorcount)
                                .arg(checker_.warningcount);
    Memo2->appendPlainText(summary);
    SetStatus(summary);

    Memo2->moveCursor(QTextCursor::Start);
    Memo2->verticalScrollBar()->setValue(0);
    // Block 0 is the "Checking ..." line, so block 1 is the first message and the editor opens at
    // its line. Without messages block 1 is the summary, which gives 0 and so the top of the text.
    const QTextBlock second = Memo2->document()->findBlockByNumber(1);
    ScrollEditorToLine(second.isValid() ? MessageLineNumber(second.text()) : 0);

    // Called directly because the signal handlers are still held off by ready_.
    UpdateLineNumbers();
    ready_ = true;
    // Colouring lines marks the document as modified; without this reset the next check or close
    // would ask to save a text nobody edited.
    RichEdit1->document()->setModified(false);
}

void TForm1::StartCheck() {
    // Asked first, because RunCheck clears the editor before it loads anything.
    if (!AskSaveChanges()) return;
    if (Edit1->text().isEmpty()) {
        const std::string chosen = platform::AskOpenFileName(this, "Open", kOpenFilter, "cmd");
        Edit1->setText(platform::FromLatin1(chosen));
    }
    if (Edit1->text().isEmpty()) {
        SetStatus("No file selected");
        return;
    }
    RunCheck();
}

void TForm1::BrowseAndCheck() {
    if (!AskSaveChanges()) return;
    const std::string chosen =
        platform::AskOpenFileName(this, "Open", kOpenFilter, "cmd", platform::ToLatin1(Edit1->text()));
    // Cancelling the file box leaves the name, the text and the messages as they were.
    if (chosen.empty()) return;
    Edit1->setText(platform::FromLatin1(chosen));
    RunCheck();
}

void TForm1::DropFile(const QString& fileName) {
    Edit1->setText(fileName.left(kMaxDroppedName));
    RunCheck();
}

bool TForm1::AskSaveChanges() {
    if (!RichEdit1->document()->isModified()) return true;
    TdlgSaveChanges question(this);
    switch (question.exec()) {
        case TdlgSaveChanges::Save:
            // A failed or cancelled save gives false, so the caller stops and the edited text
            // stays in the window.
            return SaveFile();
        case TdlgSaveChanges::SaveAs:
            return SaveFileAs();
        case TdlgSaveChanges::Discard:
            // Discard just lets the caller go on; the modified flag stays set until the text is
            // really replaced.
            return true;
        default:
            // Covers Cancel, and with it Escape and the close box, which the dialog's reject turns
            // into Cancel.
            return false;
    }
}

bool TForm1::SaveFile() {
    if (Edit1->text().isEmpty()) return SaveFileAs();
    if (!WriteEditor(platform::ToLatin1(Edit1->text()))) return false;
    SetStatus("Saved " + Edit1->text());
    RichEdit1->document()->setModified(false);
    return true;
}

bool TForm1::SaveFileAs() {
    const std::string initial = Edit1->text().isEmpty() ? "noname.cmd" : platform::ToLatin1(Edit1->text());
    const std::string chosen = platform::AskSaveFileName(this, "Save As", kOpenFilter, "CMD", initial);
    if (chosen.empty()) return false;
    if (!WriteEditor(chosen)) return false;
    const QString name = platform::FromLatin1(chosen);
    SetStatus("Saved as " + name);
    // The name changes after the write has succeeded, so a failed save keeps the old one; from
    // here on Save and Check use the new file.
    Edit1->setText(name);
    RichEdit1->document()->setModified(false);
    return true;
}

void TForm1::NewFile() {
    if (!AskSaveChanges()) return;
    // Keeps the clearing below from writing a line number back into Memo1 through textChanged.
    ready_ = false;
    RichEdit1->clear();
    RichEdit1->setTextColor(Qt::black);
    RichEdit1->document()->setModified(false);
    Memo1->clear();
    Memo2->clear();
    Edit1->clear();
    SetStatus("No file selected");
}

int TForm1::FirstVisibleLine() const {
    // Half a line down from the top, clear of the boundary to the line above.
    const QPoint inFirstLine(0, RichEdit1->fontMetrics().height() / 2);
    return RichEdit1->cursorForPosition(inFirstLine).blockNumber() + 1;
}

void TForm1::ScrollEditorToLine(int line) {
    QTextBlock block = RichEdit1->document()->findBlockByNumber(std::max(0, line - 1));
    if (!block.isValid()) block = RichEdit1->document()->lastBlock();
    const qreal top = RichEdit1->document()->documentLayout()->blockBoundingRect(block).top();
    // QTextEdit scrolls in pixels, so the top of the block serves directly as the value. The bar
    // limits it to its maximum, so a line on the last page may end up below the top.
    RichEdit1->verticalScrollBar()->setValue(static_cast<int>(top));
    RichEdit1->horizontalScrollBar()->setValue(0);
}

void TForm1::UpdateLineNumbers() {
    const int first = FirstVisibleLine();
    const int last = RichEdit1->document()->blockCount();
    QStringList numbers;
    for (int line = first; line < first + kGutterLines && line <= last; ++line)
        numbers << QString::asprintf("%05d", line);
    Memo1->setPlainText(numbers.join('\n'));
}

void TForm1::JumpToMessageLine() {
    QTextCursor caret = Memo2->textCursor();
    // A double click selects a word; dropping the selection leaves just the caret, whose block is
    // the message line.
    caret.clearSelection();
    Memo2->setTextCursor(caret);
    const int line = MessageLineNumber(caret.block().text());
    if (line > 0) ScrollEditorToLine(line);
    // Needed even without a scroll, since the bar emits valueChanged just when its value changes.
    UpdateLineNumbers();
}

bool TForm1::eventFilter(QObject* watched, QEvent* event) {
    if (watched == Memo2 && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            JumpToMessageLine();
            // Returning true consumes the key, so the pane does not handle it as well.
            return true;
        }
    }
    if (watched == Memo2->viewport() && event->type() == QEvent::MouseButtonDblClick) {
        // Let the pane place its caret first, then jump from it.
        const bool handled = QMainWindow::eventFilter(watched, event);
        // The pane receives the double click after this filter returns, so the jump is queued; a
        // direct call would run before the pane has handled it.
        QMetaObject::invokeMethod(this, &TForm1::JumpToMessageLine, Qt::QueuedConnection);
        return handled;
    }
    return QMainWindow::eventFilter(watched, event);
}

void TForm1::closeEvent(QCloseEvent* event) {
    if (!AskSaveChanges()) {
        // Ignoring the event keeps the window open when the operator cancels or a save fails.
        event->ignore();
        return;
    }
    setAcceptDrops(false);
    event->accept();
}

void TForm1::dragEnterEvent(QDragEnterEvent* event) {
    // Accepts any URLs while dragging; dropEvent then takes the first one, provided it is a local
    // file.
    if (event->mimeData()->hasUrls()) event->acceptProposedAction();
}

void TForm1::dropEvent(QDropEvent* event) {
    const QList<QUrl> urls = event->mimeData()->urls();
    if (urls.isEmpty() || !urls.first().isLocalFile()) return;
    event->acceptProposedAction();
    DropFile(urls.first().toLocalFile());
}

}  // namespace kasyntax
