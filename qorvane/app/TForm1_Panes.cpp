// The window's side of the pane layout: the panes controller made on the
// window's widgets, the handlers of the Window menu and the splitter, and
// the size the window takes for the terminal when the session keeps none.
#include "app/TForm1.h"

#include "app/DialogPlacement.h"
#include "app/PanesController.h"
#include "CFView/TTabbedCMDFileView.h"
#include "CommandHistory/CommandHistory.h"
#include "Terminal/TKelm.h"
#include "WinColors.h"

#include <QLayout>
#include <QMenuBar>
#include <QScrollArea>
#include <QScrollBar>
#include <QSplitter>
#include <QStyle>
#include <QTabWidget>
#include <QTimer>

void TForm1::BuildPanes() {
    PanesController::WindowPort port;
    port.drawingPageShown = [this] { return TabPane->currentWidget() == DrawWindowScrollBox; };
    port.arranged = [this](PaneFocus focus) {
        if (isEnabled() && isVisible()) {
            switch (focus) {
            case PaneFocus::Editor: Editor()->SetFocus(); break;
            case PaneFocus::TabPane:
                if (QWidget* page = TabPane->currentWidget()) page->setFocus();
                break;
            case PaneFocus::Terminal: Kelm->setFocus(); break;
            }
        }
        Kelm->ScrollToCursor();
    };
    port.historyRow = [this] { return CommandHistory1->Row(); };
    port.setHistoryRow = [this](int row) { CommandHistory1->SetRow(row); };
    port.currentTabPage = [this] { return TabPane->currentIndex(); };
    port.showTabPage = [this](int page) { TabPane->setCurrentIndex(page); };
    port.showTerminalColours = [this](bool blackOnWhite) { SetTerminalColours(blackOnWhite); };
    port.terminalNeed = [this] { return TerminalPaneNeed(); };
    panes_ = new PanesController(this, *actions_, std::move(port));
}

void TForm1::BuildWindowMenu() { panes_->BuildMenu(menuBar()); }

// Change: 0 a refresh, 1 the script pane, 2 the terminal pane, 3 the tab pane.
void TForm1::ArrangePanes(int change) { panes_->Arrange(change); }
void TForm1::UpperSplitterMoved() { panes_->UpperSplitterMoved(); }
void TForm1::LowerSplitterMoved() { panes_->LowerSplitterMoved(); }

void TForm1::SetTerminalColours(bool blackOnWhite) {
    Kelm->SetFGColor(blackOnWhite ? platform::clBlack : platform::clWhite);
    Kelm->SetBGColor(blackOnWhite ? platform::clWhite : platform::clBlack);
}

// Pane 1 the script editor, 2 the terminal, 3 the tab pane.
void TForm1::ShowHidePane(bool show, int32_t pane, bool answer) {
    panes_->ShowHide(show, pane == 1 ? Pane::Script : pane == 2 ? Pane::Terminal : Pane::Tab);
    if (answer) AnswerScript(true);
}

int TForm1::TerminalPaneNeed() const {
    const QMargins margins = panes_->PaneWidget(Pane::Terminal)->layout()->contentsMargins();
    return kFitRows * Kelm->LineHeight() + 2 * KelmScrollBox->frameWidth() + margins.top() + margins.bottom();
}

// Sizes the shown window so that its terminal shows kFitColumns by kFitRows
// cells at the font in use, beside its vertical scroll bar, with the other
// panes as high as they are; the terminal pane alone takes the height
// gained or given up.
void TForm1::FitTerminal() {
    QWidget* terminalPane = panes_->PaneWidget(Pane::Terminal);
    if (!terminalPane->isVisible()) return;
    const QSize viewport = KelmScrollBox->viewport()->size();
    const int scrollBar = KelmScrollBox->verticalScrollBar()->isVisible()
                              ? 0
                              : style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, KelmScrollBox);
    const int wider = kFitColumns * Kelm->CharWidth() + scrollBar - viewport.width();
    const int taller = kFitRows * Kelm->LineHeight() - viewport.height();
    QSplitter* splitter = panes_->Splitter();
    QList<int> sizes = splitter->sizes();
    sizes[splitter->indexOf(terminalPane)] += taller;
    resize(FitToScreens(size() + QSize(wider, taller)));
    // The splitter takes its new height once the window's layout has run;
    // the heights are set then, else it would share the change out.
    QTimer::singleShot(0, this, [splitter, sizes] { splitter->setSizes(sizes); });
}
