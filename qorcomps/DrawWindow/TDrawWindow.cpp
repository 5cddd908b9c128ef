/*
 * The widget that shows the character canvas and lets the user fill in forms, choose from menus
 * and select text on it. Writes go to canvas_, and the touched rows are then repainted from its
 * cells. Form fields are real child controls placed over the cells: the Add calls create them
 * disabled, EnableForm opens them, and FormDoneHandler collects their values, deletes them, calls
 * OnFormResult and writes their text into the canvas. Menus and the mouse selection show
 * themselves by changing highlight bits in the same canvas. The chosen font sets the cell size
 * that converts between pixels and cells throughout.
 */
#include "DrawWindow/TDrawWindow.h"

#include "AppFolders.h"
#include "Cp437.h"
#include "Fonts.h"
#include "KeyAdapter.h"
#include "Latin1.h"
#include "SafeFiles.h"
#include "TVelmundIniFile.h"
#include "WinColors.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QRegularExpressionValidator>
#include <algorithm>
#include <filesystem>
#include <optional>

// The position in this table is what the ini file stores and what indexes fontActions, so
// reordering the entries changes what a saved setting selects.
const std::array<TDrawWindow::FontSetting, 3> TDrawWindow::Fonts = {{
    {"Courier New", 10, " 10 pt"},
    {"Terminal", 9, " 9 pt"},
    {"Terminal", 12, " 12 pt"},
}};

namespace {

const char* DrawHint =
    "                    @WINDOW ASCII Drawing Emulator\n"
    "  --------------------------------------------------------------------------------------------------\n"
    "  - Edit each field in turn, pressing <TAB> to switch between fields\n"
    "  - Right-Click or press <ENTER> to submit values";

// The colour of each index, as blue-green-red numbers.
constexpr platform::TColor ColourTable[8] = {platform::clBlack,  platform::clRed,    platform::clGreen,
                                             platform::clYellow, platform::clBlue,   platform::clMaroon,
                                             platform::clAqua,   platform::clWhite};

// An integer field takes a sign or a digit and then up to ten digits.
const char* IntegerFieldPattern = "[-+0-9][0-9]{0,10}";

// PaintRow takes character i of the result as cell i of the run. The mask drops the attribute
// byte, leaving the character code.
QString Glyphs(const uint16_t* cells, int count) {
    QString text;
    text.reserve(count);
    for (int i = 0; i < count; ++i) text += platform::Cp437Glyph(uint8_t(cells[i] & 0xFF));
    return text;
}

}  // namespace

TDrawWindow::TDrawWindow(QWidget* owner) : QWidget(owner) {
    for (int i = 0; i < 8; ++i) colours_[size_t(i)] = platform::ToQColor(ColourTable[i]);
    // Qt does not erase the background of an opaque widget, so PaintRow has to fill the full row,
    // blanks included.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFocusPolicy(Qt::StrongFocus);
    // Without tracking, Qt sends move events just while a button is held, which is all a drag
    // needs.
    setMouseTracking(false);
    setToolTip(DrawHint);

    popup_ = new QMenu(this);
    fontMenu_ = popup_->addMenu("Font");
    fontMenu_->setObjectName("font");
    for (int i = 0; i < 3; ++i) {
        fontActions[i] = fontMenu_->addAction(QString::fromLatin1(Fonts[size_t(i)].name) + Fonts[size_t(i)].sizeText);
        fontActions[i]->setCheckable(true);
        connect(fontActions[i], &QAction::triggered, this, [this, i] { setFontMenuItemTrue(i); });
    }
    submitAction = popup_->addAction("Submit", this, &TDrawWindow::SubmitClick);
    cancelAction = popup_->addAction("Cancel", this, &TDrawWindow::CancelClick);
    copyAction = popup_->addAction("Copy", this, &TDrawWindow::CopyClick);
    blockSelectAction = popup_->addAction("Block Select Mode");
    blockSelectAction->setCheckable(true);
    submitAction->setEnabled(false);
    cancelAction->setEnabled(false);
    copyAction->setEnabled(false);

    settingsPath_ = platform::AppFolders::QorvanePath(platform::AppFolder::UserRoamingDirectory) + "/drawwindow.ini";
    // Needs settingsPath_ and the three font actions, because it reads the file and ticks one of
    // them.
    Loaded();
    Clear();
}

TDrawWindow::~TDrawWindow() {
    // The menus and actions are children that the base class destructor deletes, and both calls
    // here use them, so they belong in this body.
    DestroyFormElements();
    writeINI();
}

void TDrawWindow::Loaded() {
    // The tick set by readINI is what SetSelectedFont looks up, so the order matters. This also
    // runs after a font change, which therefore blanks the canvas.
    readINI();
    SetSelectedFont();
    canvas_.MoveCursor(1, 1);
    canvas_.SetAttribute(DrawCanvas::InitialAttribute);
    canvas_.SetAllBlank();
    update();
}

// ---------------------------------------------------------------------------
// Fonts

int TDrawWindow::SelectedFont() const {
    for (int i = 0; i < 3; ++i)
        if (fontActions[i]->isChecked()) return i;
    // With no font ticked, SetSelectedFont keeps the current font_ and writeINI leaves the file
    // alone.
    return -1;
}

void TDrawWindow::SetSelectedFont() {
    const int index = SelectedFont();
    if (index >= 0) font_ = platform::MakeFixedFont(Fonts[size_t(index)].name, Fonts[size_t(index)].size);
    const QFontMetrics metrics(font_);
    // At least one pixel each way, because FormDoneHandler divides by both sizes.
    charWidth_ = std::max(1, metrics.horizontalAdvance(QLatin1Char('1')));
    lineHeight_ = std::max(1, metrics.height());
    setFixedSize(DrawCanvas::Columns * charWidth_, DrawCanvas::Rows * lineHeight_);
}

void TDrawWindow::readINI() {
    for (QAction* action : fontActions) action->setChecked(false);
    int index = platform::TVelmundIniFile(settingsPath_).ReadInteger("SETTINGS", "font", DefaultFont);
    // A stored index that names no font setting reads as the default.
    if (index < 0 || index > 2) index = DefaultFont;
    fontActions[index]->setChecked(true);
}

void TDrawWindow::writeINI() const {
    const int index = SelectedFont();
    if (index < 0) return;
    // The settings folder may not exist yet on a first run.
    platform::MakeFolders(std::filesystem::path(settingsPath_).parent_path().string());
    platform::TVelmundIniFile::Update(settingsPath_, [index](platform::TVelmundIniFile& ini) {
        ini.WriteInteger("SETTINGS", "font", index);
    });
}

void TDrawWindow::setFontMenuItemTrue(int index) {
    if (index < 0 || index > 2) return;
    for (int i = 0; i < 3; ++i) fontActions[i]->setChecked(i == index);
    // Save before loading: Loaded reads the index back from the file and resets the ticks, so the
    // other order would bring back the old font.
    writeINI();
    Loaded();
}

// ---------------------------------------------------------------------------
// The canvas

void TDrawWindow::Clear() {
    DestroyFormElements();
    canvas_.SetAllBlank();
    copyAction->setEnabled(false);
    canvas_.MoveCursor(1, 1);
    update();
}

bool TDrawWindow::DrawBox(int left, int top, int right, int bottom) {
    canvas_.DrawBox(left, top, right, bottom);
    update();
    return true;
}

bool TDrawWindow::MoveCursor(int col, int row) { return canvas_.MoveCursor(col, row); }

bool TDrawWindow::SetColours(int fg, int bg) { return canvas_.SetColours(fg, bg); }

void TDrawWindow::DisplayZ(int col, int row, const char* text, int len, bool moveCursor) {
    RepaintRows(canvas_.DisplayZ(col, row, text, len, moveCursor));
}

void TDrawWindow::Display(const std::string& text, bool newLine) { RepaintRows(canvas_.Display(text, newLine)); }

QPoint TDrawWindow::GetCursorPos() const {
    // The bottom right corner of the cursor's cell, in pixels: with cells of 8 x 16, cursor (0, 0)
    // gives (8, 16).
    return QPoint((canvas_.CursorColumn() + 1) * charWidth_, (canvas_.CursorRow() + 1) * lineHeight_);
}

void TDrawWindow::RepaintRows(const DrawCanvas::Touched& touched) {
    // A scroll moves the other rows as well, so the row range is not enough. An untouched range is
    // 25 to -1 and repaints nothing; rows 3 to 4 give a strip two lines high.
    if (touched.scrolled) {
        update();
    } else if (touched.firstRow <= touched.lastRow) {
        update(0, touched.firstRow * lineHeight_, width(), (touched.lastRow - touched.firstRow + 1) * lineHeight_);
    }
}

void TDrawWindow::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setFont(font_);
    // Qt clips the painting to the area that update() asked for, so going through all rows still
    // changes just that area.
    for (int row = 0; row < DrawCanvas::Rows; ++row) PaintRow(painter, row);
}

void TDrawWindow::PaintRow(QPainter& painter, int row) {
    const DrawCanvas::Row& cells = canvas_.RowCells(row);
    const int ascent = QFontMetrics(font_).ascent();
    const int y = row * lineHeight_;
    int start = 0;
    while (start < DrawCanvas::Columns) {
        // A run of cells with the same attribute byte.
        const uint16_t attribute = cells[size_t(start)] & 0xFF00;
        int end = start + 1;
        while (end < DrawCanvas::Columns && (cells[size_t(end)] & 0xFF00) == attribute) ++end;

        QColor fg = colours_[(attribute >> 8) & 7];
        QColor bg = colours_[(attribute >> 12) & 7];
        // Attribute 0x46 has foreground 6 and background 4, aqua on blue. With bit 11 it is 0x4E:
        // the same indexes, drawn as blue on aqua.
        if (((attribute & 0x0800) != 0) != ((attribute & 0x8000) != 0)) std::swap(fg, bg);
        painter.fillRect(start * charWidth_, y, (end - start) * charWidth_, lineHeight_, bg);
        painter.setPen(fg);
        // Cell by cell, so every glyph stands in its own column whatever
        // width the font gives it.
        const QString glyphs = Glyphs(&cells[size_t(start)], end - start);
        for (int i = 0; i < glyphs.size(); ++i)
            if (glyphs[i] != QLatin1Char(' ')) painter.drawText(QPoint((start + i) * charWidth_, y + ascent), QString(glyphs[i]));
        start = end;
    }
}

// ---------------------------------------------------------------------------
// Forms

bool TDrawWindow::AddElement(QWidget* control, int kind, int col, int row, int width, const std::string& label) {
    const DWElementPlace place = CheckExtents(col, row, width, label);
    // The window becomes the owner here. setParent also hides the control, which is why show()
    // follows.
    control->setParent(this);
    control->setFont(font_);
    QPalette palette = control->palette();
    palette.setColor(QPalette::WindowText, Qt::black);
    palette.setColor(QPalette::Text, Qt::black);
    control->setPalette(palette);
    control->setEnabled(false);
    // Exact multiples of the cell size, so that FormDoneHandler gets the cell back by dividing:
    // column 10 at 8 pixels is x = 80, and 80 / 8 = 10.
    control->setGeometry(place.col * charWidth_, place.row * lineHeight_, place.width * charWidth_, lineHeight_);
    control->installEventFilter(this);
    control->show();
    // elements_ and kinds_ run in parallel and must grow and empty together.
    elements_.push_back(control);
    kinds_.push_back(kind);
    if (place.LabelWritten())
        DisplayZ(place.labelCol, place.labelRow, place.label.data(), int(place.label.size()), false);
    // False reports a clamped or cut placement; the element has been added all the same.
    return place.exact;
}

bool TDrawWindow::AddIElement(int col, int row, int width, int value, const std::string& label) {
    auto* edit = new QLineEdit;
    edit->setFrame(false);
    // The validator limits the characters, not the value: 9999999999 can be typed, and
    // ReadFormInteger then reads it as 0.
    edit->setValidator(new QRegularExpressionValidator(QRegularExpression(IntegerFieldPattern), edit));
    edit->setText(QString::number(value));
    return AddElement(edit, TDWFormResultData::IntegerField, col, row, width, label);
}

bool TDrawWindow::AddBElement(int col, int row, int width, bool value, const std::string& label) {
    auto* box = new QCheckBox;
    box->setChecked(value);
    // Fills the box from its own palette, so the focus colour that eventFilter sets can show.
    box->setAutoFillBackground(true);
    return AddElement(box, TDWFormResultData::CheckBox, col, row, width, label);
}

bool TDrawWindow::AddSElement(int col, int row, int width, const std::string& text, const std::string& label) {
    auto* edit = new QLineEdit;
    edit->setFrame(false);
    edit->setText(platform::FromLatin1(text));
    return AddElement(edit, TDWFormResultData::TextField, col, row, width, label);
}

bool TDrawWindow::EnableForm() {
    if (elements_.empty()) return false;
    elements_[0]->setEnabled(true);
    // Element 0 is the cancel flag: it stays in the form and is reported, but the user does not
    // see it, and the focus starts on element 1.
    elements_[0]->hide();
    for (size_t i = 1; i < elements_.size(); ++i) elements_[i]->setEnabled(true);
    if (elements_.size() > 1) elements_[1]->setFocus();
    // A font change would blank the canvas and alter the cell size the fields were placed with.
    // DestroyFormElements enables the menu again.
    fontMenu_->setEnabled(false);
    submitAction->setEnabled(true);
    cancelAction->setEnabled(true);
    return true;
}

void TDrawWindow::SubmitClick() { PostFormDone(); }

void TDrawWindow::CancelClick() {
    if (!elements_.empty())
        if (auto* flag = qobject_cast<QCheckBox*>(elements_[0])) flag->setChecked(true);
    PostFormDone();
}

// The form ends from the event loop, after the handler that asked for it has
// returned, so no control is destroyed under its own handler.
void TDrawWindow::PostFormDone() {
    // A second Enter or click before the queued call has run must not end the form twice.
    if (formDonePosted_) return;
    formDonePosted_ = true;
    QMetaObject::invokeMethod(this, [this] { FormDoneHandler(); }, Qt::QueuedConnection);
}

void TDrawWindow::FormDoneHandler() {
    formDonePosted_ = false;
    submitAction->setEnabled(false);
    cancelAction->setEnabled(false);
    copyAction->setEnabled(false);

    // Text, ticks and positions live in the controls, so they are copied out before the controls
    // go. If Clear has emptied the form in the meantime, there is nothing to report.
    std::vector<DWElementState> states;
    for (size_t i = 0; i < elements_.size(); ++i) {
        DWElementState state;
        state.kind = kinds_[i];
        if (auto* edit = qobject_cast<QLineEdit*>(elements_[i])) state.text = platform::ToLatin1(edit->text());
        if (auto* box = qobject_cast<QCheckBox*>(elements_[i])) state.checked = box->isChecked();
        state.col = elements_[i]->x() / charWidth_;
        state.row = elements_[i]->y() / lineHeight_;
        states.push_back(state);
    }
    // Done before the callbacks, so that elements added from inside OnFormResult are not deleted
    // with the old form.
    DestroyFormElements();
    const DWFormOutcome outcome = FinishForm(states);
    for (size_t i = 0; i < outcome.results.size(); ++i) {
        if (OnFormResult) OnFormResult(this, outcome.results[i]);
        const TDWDisplayData& write = outcome.writes[i];
        // Written after the callback for the same element, in the current attribute and without
        // moving the cursor.
        DisplayZ(write.col, write.row, write.text.data(), int(write.text.size()), false);
    }
}

void TDrawWindow::DestroyFormElements() {
    std::vector<QWidget*> controls;
    // Deleting a control can send focus events. With the list emptied first, eventFilter and
    // focusNextPrevChild do not find a control that is being destroyed.
    controls.swap(elements_);
    kinds_.clear();
    for (QWidget* control : controls) delete control;
    fontMenu_->setEnabled(true);
    submitAction->setEnabled(false);
    cancelAction->setEnabled(false);
}

// Qt passes a field's Tab up to its parent, so it arrives here. Returning false lets the key go on
// to keyPressEvent, where the menu gets it.
bool TDrawWindow::focusNextPrevChild(bool next) {
    // While a menu runs, Tab and Shift+Tab move its bar.
    if (menu_.Active()) return false;
    QWidget* focused = focusWidget();
    const auto at = std::find(elements_.begin(), elements_.end(), focused);
    if (at == elements_.end() || elements_.size() < 2) return QWidget::focusNextPrevChild(next);
    // Tab goes round the visible fields (the cancel flag is hidden).
    const int count = int(elements_.size());
    int index = int(at - elements_.begin());
    // Going back is a step of count - 1: with 4 elements, from 1 to (1 + 3) % 4 = 0, which is
    // hidden, and then to (0 + 3) % 4 = 3.
    do index = (index + (next ? 1 : count - 1)) % count;
    while (!elements_[size_t(index)]->isVisible());
    elements_[size_t(index)]->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
    return true;
}

bool TDrawWindow::eventFilter(QObject* watched, QEvent* event) {
    auto* control = qobject_cast<QWidget*>(watched);
    if (control == nullptr || std::find(elements_.begin(), elements_.end(), control) == elements_.end())
        return QWidget::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::FocusIn:
    case QEvent::FocusOut: {
        QPalette palette = control->palette();
        const QColor colour = event->type() == QEvent::FocusIn ? QColor(Qt::yellow) : QApplication::palette().color(QPalette::Base);
        // Both roles are set because a line edit is filled with Base and the check box with
        // Window.
        palette.setColor(QPalette::Base, colour);
        palette.setColor(QPalette::Window, colour);
        control->setPalette(palette);
        break;
    }
    case QEvent::KeyPress: {
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            PostFormDone();
            // True swallows the key, so the field does not handle the Enter as well.
            return true;
        }
        auto* edit = qobject_cast<QLineEdit*>(control);
        const QString text = key->text();
        if (UppercaseInput && edit != nullptr && text.size() == 1 && text[0].isLower()) {
            // insert replaces selected text and obeys the validator, as typing does; returning
            // true then keeps the lower-case letter out.
            edit->insert(text.toUpper());
            return true;
        }
        break;
    }
    default:
        break;
    }
    return QWidget::eventFilter(watched, event);
}

// ---------------------------------------------------------------------------
// Menus

bool TDrawWindow::RepaintMenu(bool result) {
    // Callers pass the menu operation itself as the argument, so it has already run when its
    // changed rows are taken here.
    for (int row : menu_.TakeChangedRows()) update(0, row * lineHeight_, width(), lineHeight_);
    return result;
}

bool TDrawWindow::MenuEnable(long left, long right, const char* keys) {
    const bool active = RepaintMenu(menu_.Enable(left, right, keys != nullptr ? keys : ""));
    // Typed keys reach keyPressEvent only while the window has the focus.
    setFocus();
    return active;
}

void TDrawWindow::MenuClear() {
    menu_.Clear();
    RepaintMenu(true);
}

void TDrawWindow::MenuDoneHandler(long selection) {
    const long chosen = menu_.Finish(selection);
    // The menu is still active while the callback runs; MenuClear follows whatever the callback
    // did.
    if (OnMenuResult) OnMenuResult(this, chosen);
    MenuClear();
}

void TDrawWindow::keyPressEvent(QKeyEvent* event) {
    if (!menu_.Active()) {
        QWidget::keyPressEvent(event);
        return;
    }
    // Filled in by the character handler and acted on after DeliverKey has returned, as
    // MenuDoneHandler clears the menu. It is optional because Esc finishes with a real 0.
    std::optional<long> finished;
    platform::DeliverKey(
        *event,
        [this](int& key, platform::TShiftState shift) {
            if (RepaintMenu(menu_.KeyDown(key, (shift & platform::ssShift) != 0))) key = 0;
        },
        [this, &finished](char& ch) {
            finished = menu_.KeyPress(ch, UppercaseInput);
            if (finished) ch = 0;
        });
    // Keys the menu has no use for are accepted too, so they do not travel on to the parent while
    // it runs.
    event->accept();
    if (finished) MenuDoneHandler(*finished);
}

// ---------------------------------------------------------------------------
// Mouse selection and the popup

void TDrawWindow::mousePressEvent(QMouseEvent* event) {
    setFocus();
    if (event->button() != Qt::LeftButton) return;
    const DrawSelection::Cell cell =
        DrawSelection::CellAt(int(event->position().x()), int(event->position().y()), charWidth_, lineHeight_);
    if (menu_.Active()) {
        // A click on an item chooses it.
        if (const long item = menu_.ItemAt(cell.col, cell.row)) MenuDoneHandler(item);
        return;
    }
    selecting_ = true;
    // With Shift or Ctrl held, the old range and anchor_ stay, and the release copies that range's
    // text again.
    if (event->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier)) return;
    selection_.Hide(canvas_);
    anchor_ = cell;
    lastEnd_ = cell;
    selection_.Show(canvas_, cell, cell);
    update();
}

void TDrawWindow::mouseMoveEvent(QMouseEvent* event) {
    if (!selecting_ || (event->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier))) return;
    const DrawSelection::Cell current =
        DrawSelection::CellAt(int(event->position().x()), int(event->position().y()), charWidth_, lineHeight_);
    DrawSelection::Cell start, end;
    // The anchor stays put while the pointer may move before it: anchor column 10 and pointer
    // column 3 on one row give start 3, end 10.
    DrawSelection::Order(anchor_, current, start, end);
    if (start == selection_.Start() && end == selection_.End()) return;
    selection_.Show(canvas_, start, end);
    lastEnd_ = end;
    update();
}

void TDrawWindow::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton || !selecting_) return;
    // Takes in the final pointer position, and has to run while selecting_ is still true. A plain
    // click leaves start equal to end, and so an empty text.
    mouseMoveEvent(event);
    selection_.text.clear();
    if (!(selection_.Start() == selection_.End())) {
        selection_.text = selection_.CopyText(canvas_);
        copyAction->setEnabled(true);
    }
    selecting_ = false;
    update();
}

void TDrawWindow::contextMenuEvent(QContextMenuEvent* event) {
    copyAction->setEnabled(!selection_.text.empty());
    blockSelectAction->setChecked(false);
    popup_->popup(event->globalPos());
}

void TDrawWindow::CopyClick() {
    if (selection_.text.empty()) {
        copyAction->setEnabled(false);
        return;
    }
    QString text;
    // CR and LF pass unchanged to keep the rows on separate lines; other codes become the glyphs
    // seen on screen. The cast keeps codes above 127 from turning negative where char is signed.
    for (char c : selection_.text)
        text += (c == '\r' || c == '\n') ? QChar(c) : platform::Cp437Glyph(uint8_t(c));
    QApplication::clipboard()->setText(text);
}
