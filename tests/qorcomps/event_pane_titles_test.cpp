// The column titles of the text-event and time-event panes stay whole: the
// narrow columns (Inhibited, Active, Interval ...) get at least their
// title's width at a window's usual width and after resizing, unless the
// operator drags one narrower.
#include "TextEventGrid/TTextEventGrid.h"
#include "TimeEventGrid/TTimeEventGrid.h"

#include "GuiTestApp.h"
#include "StringGrid.h"

#include <QCoreApplication>

namespace {

class EventPaneTitlesTest : public GuiTest {
protected:
    // Each column no narrower than its title; the first one cut named.
    static std::string CutTitle(EventPane& pane) {
        platform::StringGrid* grid = pane.Grid();
        for (int col = 0; col < grid->ColCount(); ++col) {
            if (grid->ColWidth(col) < grid->TitleWidth(col))
                return grid->Cell(col, 0).toStdString() + " is " + std::to_string(grid->ColWidth(col)) +
                       " pixels, its title needs " + std::to_string(grid->TitleWidth(col));
        }
        return {};
    }

    static void ShowAt(EventPane& pane, int width) {
        pane.resize(width, 200);
        QCoreApplication::processEvents();
    }

    TTextEventGrid text;
    TTimeEventGrid time;
};

TEST_F(EventPaneTitlesTest, TitlesStayWholeAtUsualWidthsAndAfterResizing) {
    for (EventPane* pane : std::initializer_list<EventPane*>{&text, &time}) {
        pane->show();
        for (int width : {660, 500, 1200, 660}) {
            ShowAt(*pane, width);
            EXPECT_EQ(CutTitle(*pane), "") << "at " << width << " pixels";
            EXPECT_GT(pane->Grid()->TitleWidth(0), 0);
        }
    }
}

// The widths still keep their proportions: a wide column is scaled, not
// floored.
TEST_F(EventPaneTitlesTest, WideColumnsKeepTheirShareOfTheWidth) {
    time.show();
    ShowAt(time, 800);
    const double before = time.GetRealColWidths(5);
    ShowAt(time, 1600);
    EXPECT_NEAR(time.GetRealColWidths(5), before * 2, before * 0.1);
}

TEST_F(EventPaneTitlesTest, AColumnTheOperatorDragsNarrowerKeepsItsWidth) {
    time.show();
    ShowAt(time, 800);
    time.Grid()->SetColWidth(3, 10);  // Interval, dragged almost shut
    const int client = time.Grid()->viewport()->width();
    ShowAt(time, 1000);
    EXPECT_LT(time.Grid()->ColWidth(3), time.Grid()->TitleWidth(3));
    EXPECT_NEAR(time.GetRealColWidths(3), 10.0 * time.Grid()->viewport()->width() / client, 1.0);
}

}  // namespace
