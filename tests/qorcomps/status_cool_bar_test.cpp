/*
 * Drives the status bar widget through its setters and reads back the text, colour and place of
 * each band. A setter writes its band at once, while the colour for a true state is kept apart and
 * reaches the bands in different ways. The later tests show the bar and check its layout: bands
 * widen for long text, wrap into more rows when the bar is narrow, and the bar sets its own height
 * to fit.
 */
#include "StatusCoolBar/TStatusCoolBar.h"

#include <QLabel>

#include <gtest/gtest.h>

#include <QFontMetrics>

#include "GuiTestApp.h"

namespace {

class StatusCoolBarTest : public GuiTest {};

TEST_F(StatusCoolBarTest, StartsWithItsFieldsAndColours) {
    TStatusCoolBar bar;
    // Not connected, and no element named yet.
    EXPECT_EQ(bar.BandText(TStatusCoolBar::NetworkElementBand), "");
    EXPECT_EQ(bar.BandColour(TStatusCoolBar::NetworkElementBand), platform::clRed);
    EXPECT_EQ(bar.BandText(TStatusCoolBar::ModeBand), "Mode");
    EXPECT_EQ(bar.BandText(TStatusCoolBar::LogFileBand), "Not Logging");
    EXPECT_EQ(bar.BandColour(TStatusCoolBar::LogFileBand), platform::clRed);
    EXPECT_EQ(bar.BandText(TStatusCoolBar::InsertBand), "     ");
    EXPECT_EQ(bar.BandText(TStatusCoolBar::StatusBand), "Loading QORVANE.ZEL");
    EXPECT_EQ(bar.BandText(TStatusCoolBar::ScriptStatusBand), "No Script");
    EXPECT_EQ(bar.ColorTrue(), platform::clLime);
    // The insert state starts at -1, neither insert nor overwrite, which is why the band above
    // shows only spaces.
    EXPECT_EQ(bar.Insert(), -1);
}

TEST_F(StatusCoolBarTest, WritersShowTextAndColour) {
    TStatusCoolBar bar;
    bar.SetNetworkElement("NE-17");
    bar.SetConnected(true);
    EXPECT_EQ(bar.BandText(TStatusCoolBar::NetworkElementBand), "NE-17");
    EXPECT_EQ(bar.BandColour(TStatusCoolBar::NetworkElementBand), platform::clLime);
    // Disconnecting writes "Not Connected" over the name. Connecting again changes only the
    // colour, so NE-17 does not come back by itself.
    bar.SetConnected(false);
    bar.SetConnected(true);  // the text stays until the element is named again
    EXPECT_EQ(bar.BandText(TStatusCoolBar::NetworkElementBand), "Not Connected");
    EXPECT_EQ(bar.BandColour(TStatusCoolBar::NetworkElementBand), platform::clLime);

    // The connected element band takes the new colour at once. The log band takes it only when a
    // log file is set, as the next steps show.
    bar.SetColorTrue(platform::clAqua);
    EXPECT_EQ(bar.BandColour(TStatusCoolBar::NetworkElementBand), platform::clAqua);
    bar.SetLogFile("C:\\logs\\");
    EXPECT_EQ(bar.BandText(TStatusCoolBar::LogFileBand), "");
    // A path ending in a separator leaves no name to show, yet it still counts as logging, so the
    // colour is the true one and not red.
    EXPECT_EQ(bar.BandColour(TStatusCoolBar::LogFileBand), platform::clAqua);
    bar.SetColorTrue(platform::clLime);  // the log band keeps its colour
    EXPECT_EQ(bar.BandColour(TStatusCoolBar::LogFileBand), platform::clAqua);
    // The single byte 0xE9 is not valid UTF-8 on its own, so it must pass through the label and
    // back as one character to compare equal.
    bar.SetLogFile("/var/log/ne\xe9.log");
    EXPECT_EQ(bar.BandText(TStatusCoolBar::LogFileBand), "ne\xe9.log");

    for (auto [value, text] : {std::pair{0, "Insert"}, std::pair{1, "OVERWRITE"}, std::pair{2, "     "}}) {
        bar.SetInsert(short(value));
        EXPECT_EQ(bar.BandText(TStatusCoolBar::InsertBand), text);
    }
    bar.SetMode("MML");
    bar.SetStatus("Connected to 10.0.0.1");
    bar.SetScriptStatus("Running");
    EXPECT_EQ(bar.BandText(TStatusCoolBar::ModeBand), "MML");
    EXPECT_EQ(bar.BandText(TStatusCoolBar::StatusBand), "Connected to 10.0.0.1");
    EXPECT_EQ(bar.BandText(TStatusCoolBar::ScriptStatusBand), "Running");
}

// In a larger font the bands widen so that each shows its whole text, and
// narrow again to their widths for a short one.
TEST_F(StatusCoolBarTest, EveryBandShowsItsWholeText) {
    TStatusCoolBar bar;
    QFont font = bar.font();
    font.setPointSize(16);
    bar.setFont(font);
    bar.resize(1200, 10);
    bar.show();
    // The setters below give the bands long texts, so that the larger font needs more room than
    // their usual widths.
    bar.SetConnected(false);
    bar.SetMode("MANUAL");
    bar.SetInsert(1);
    bar.SetScriptStatus("File logon.zls has 0 Errors, 0 Warnings");
    const QFontMetrics metrics(bar.font());
    for (int band = 0; band < TStatusCoolBar::BandCount; ++band) {
        const auto which = TStatusCoolBar::Band(band);
        const QString text = QString::fromStdString(bar.BandText(which));
        SCOPED_TRACE(text.toStdString());
        // The width must be greater than the text's advance, not equal to it, so that some room is
        // left around the text.
        EXPECT_GT(bar.BandGeometry(which).width(), metrics.horizontalAdvance(text));
    }
    for (const QLabel* band : bar.findChildren<QLabel*>())
        EXPECT_GE(band->height(), band->sizeHint().height()) << "cut off at the foot: " << band->text().toStdString();
    bar.SetScriptStatus("Ok");
    // 200 is the band's own width. The long text had pushed it wider, and the short one lets it
    // fall back to that and no further.
    EXPECT_EQ(bar.BandGeometry(TStatusCoolBar::ScriptStatusBand).width(), 200);
}

TEST_F(StatusCoolBarTest, BandsWrapAndTheBarGrowsWhenNarrow) {
    TStatusCoolBar bar;
    bar.resize(800, 10);
    bar.show();
    EXPECT_EQ(bar.RowCount(), 1);
    // The height of one row is kept as the measure for the taller layouts below.
    const int oneRow = bar.height();
    EXPECT_EQ(bar.BandGeometry(TStatusCoolBar::ScriptStatusBand).top(),
              bar.BandGeometry(TStatusCoolBar::NetworkElementBand).top());

    // The first four bands fit in 320, the status band starts the second row at the left edge, and
    // the script status goes to the third.
    bar.resize(320, bar.height());
    EXPECT_EQ(bar.RowCount(), 3);
    EXPECT_GT(bar.height(), oneRow);
    EXPECT_EQ(bar.BandGeometry(TStatusCoolBar::StatusBand).left(), bar.contentsRect().left());
    EXPECT_GT(bar.BandGeometry(TStatusCoolBar::ScriptStatusBand).top(),
              bar.BandGeometry(TStatusCoolBar::StatusBand).top());

    bar.resize(60, bar.height());
    EXPECT_EQ(bar.RowCount(), 6);
    // The frame is counted once, however many rows there are. With a one-row height of 24 and a
    // frame of 1, six rows give 6 * 22 + 2 = 134.
    EXPECT_EQ(bar.height(), 6 * (oneRow - 2 * bar.frameWidth()) + 2 * bar.frameWidth());
}

}  // namespace
