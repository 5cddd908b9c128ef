// The drawing window's requests: DRAW, WINDOW and WINDEND. Script forms
// drawn in it are the script dialog controller's (FORM and DIALOG).
#include "app/TForm1.h"

#include "app/PanesController.h"
#include "bus/MessageCatalogue.h"
#include "bus/MessageCells.h"
#include "DrawWindow/TDrawWindow.h"
#include "Latin1.h"
#include "StatusCoolBar/TStatusCoolBar.h"

#include <QScrollArea>
#include <QScrollBar>
#include <QTabBar>
#include <QTabWidget>

#include <algorithm>

namespace {

// The colour pairs (foreground, background) of DRAW's colour words.
struct ColourWord {
    const char* word;
    int foreground, background;
};
constexpr ColourWord kColourWords[] = {{"HIGH", 3, 4}, {"LOW", 6, 4}, {"INV", 7, 1}};

constexpr int kDrawRows = 25;
constexpr int kTabPaneExtra = 55;
constexpr int kWindowExtra = 10;

}  // namespace

void TForm1::HighlightWindowTab(bool on) {
    const int index = TabPane->indexOf(DrawWindowScrollBox);
    TabPane->tabBar()->setTabTextColor(index, on ? QColor(Qt::red) : QColor());
}

// Keeps the cell the cursor stands in within the scroll box's view.
void TForm1::ScrollToDrawCursor() {
    const QPoint cursor = DrawWindow1->GetCursorPos();
    DrawWindowScrollBox->ensureVisible(cursor.x(), cursor.y(), DrawWindow1->CharWidth(), DrawWindow1->LineHeight());
}

void TForm1::ShowWindowPage() {
    TabPane->setCurrentWidget(DrawWindowScrollBox);
    if (isEnabled() && isVisible()) DrawWindow1->setFocus();
}

// ---------------------------------------------------------------- DRAW

// MAIN 255: a0 the word, a1..a4 its numbers.
void TForm1::DrawInAtWindow(ZELmessage& message) {
    using msg::GetInt;
    if (KavaneEngineRuns() && DrawWindow1->Active <= 0) OpenDrawWindowForKavane();
    const std::string word = msg::GetText(message, 0);
    bool drawn = false;
    const auto colours = std::find_if(std::begin(kColourWords), std::end(kColourWords),
                                      [&word](const ColourWord& c) { return word == c.word; });
    if (colours != std::end(kColourWords)) {
        drawn = DrawWindow1->SetColours(colours->foreground, colours->background);
    } else if (word == "BOX") {
        const int right = GetInt(message, 3), bottom = GetInt(message, 4);
        // The box is to be seen whole: the tab pane and the window grow.
        const int tabHeight = bottom * DrawWindow1->height() / kDrawRows + kTabPaneExtra;
        panes_->GrowTabPane(tabHeight);
        resize(std::max(width(), right * DrawWindow1->CharWidth() + kWindowExtra), height());
        drawn = DrawWindow1->DrawBox(GetInt(message, 1), GetInt(message, 2), right, bottom);
    } else if (word == "CUP") {
        drawn = DrawWindow1->MoveCursor(GetInt(message, 1), GetInt(message, 2));
    }
    ScrollToDrawCursor();
    AnswerScript(drawn);
}

// A Kavane command file draws without opening the window first: its first
// drawing request brings the window up on the panes as they stand.
void TForm1::OpenDrawWindowForKavane() {
    panes_->OpenDrawingPaneAsTheyStand([this] { ShowWindowPage(); });
    if (isActiveWindow()) ++DrawWindow1->Active;
    DrawWindow1->Clear();
    if (isActiveWindow()) HighlightWindowTab(true);
    ScrollToDrawCursor();
}

// ---------------------------------------------------------------- WINDOW and WINDEND

// MAIN 256 (open; a0 -1 or 0 the panes as they were, 1 the tab pane over
// the whole window) and 257 (close).
void TForm1::ShowAtWindow(bool open, int32_t layout) {
    if (open) {
        panes_->OpenDrawingPane(layout);
        ShowWindowPage();
        ++DrawWindow1->Active;
    } else {
        DrawWindow1->Active = 0;
        panes_->CloseDrawingPane();
    }
    DrawWindow1->Clear();
    HighlightWindowTab(open);
    ScrollToDrawCursor();
    AnswerScript(true);
}
