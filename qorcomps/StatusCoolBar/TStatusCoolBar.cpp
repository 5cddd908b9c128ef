/*
 * Shows the program's state in a row of labels that wraps onto more rows when the bar is narrow.
 * Each setter stores its value, updates its band's label and calls Relayout, because a new text
 * can change the band widths and so the number of rows. Relayout takes the rows from PlaceBandRows
 * and fixes the bar's height to match. Only the network element and log file bands are coloured,
 * from the shared true and false colours.
 */
#include "StatusCoolBar/TStatusCoolBar.h"

#include <QLabel>
#include <QResizeEvent>
#include <algorithm>

#include "Latin1.h"
#include "StatusCoolBar/StatusBands.h"

TStatusCoolBar::TStatusCoolBar(QWidget* parent) : QFrame(parent) {
    setFrameStyle(QFrame::Panel | QFrame::Sunken);
    setLineWidth(1);
    for (int b = 0; b < BandCount; ++b) {
        auto* label = new QLabel(this);
        label->setFrameStyle(QFrame::Panel | QFrame::Raised);
        label->setIndent(2);
        label->setAutoFillBackground(true);
        bands_[size_t(b)] = label;
        // -1 means no colour was set; BandColour goes on returning it for bands that never pass
        // through Colour.
        colours_[size_t(b)] = -1;
    }
    // The colours are set before the bands that use them, so the log band
    // starts in the "false" colour rather than black.
    SetColorTrue(platform::clLime);
    SetColorFalse(platform::clRed);
    SetConnected(false);
    SetNetworkElement("");
    SetMode("Mode");
    SetLogFile("");
    // Neither 0 nor 1, so the band starts blank.
    SetInsert(-1);
    SetStatus("Loading QORVANE.ZEL");
    SetScriptStatus("No Script");
    Relayout();
}

void TStatusCoolBar::ShowText(Band band, const std::string& text) {
    bands_[size_t(band)]->setText(platform::FromLatin1(text));
}

void TStatusCoolBar::Colour(Band band, platform::TColor colour) {
    colours_[size_t(band)] = colour;
    QLabel* label = bands_[size_t(band)];
    QPalette palette = label->palette();
    palette.setColor(QPalette::Window, platform::ToQColor(colour));
    palette.setColor(QPalette::WindowText, Qt::black);
    label->setPalette(palette);
}

void TStatusCoolBar::SetNetworkElement(const std::string& text) {
    networkElement_ = text;
    ShowText(NetworkElementBand, text);
    Relayout();
}

void TStatusCoolBar::SetMode(const std::string& text) {
    mode_ = text;
    ShowText(ModeBand, text);
    Relayout();
}

void TStatusCoolBar::SetLogFile(const std::string& name) {
    logFile_ = name;
    Colour(LogFileBand, name.empty() ? colorFalse_ : colorTrue_);
    ShowText(LogFileBand, LogBandText(name));
    Relayout();
}

void TStatusCoolBar::SetInsert(short insert) {
    insert_ = insert;
    ShowText(InsertBand, InsertBandText(insert));
    Relayout();
}

void TStatusCoolBar::SetStatus(const std::string& text) {
    status_ = text;
    ShowText(StatusBand, text);
    Relayout();
}

void TStatusCoolBar::SetScriptStatus(const std::string& text) {
    scriptStatus_ = text;
    ShowText(ScriptStatusBand, text);
    Relayout();
}

// Disconnecting replaces only the shown text; networkElement_ keeps its value. Connecting changes
// just the colour, so the caller has to set the name again with SetNetworkElement.
void TStatusCoolBar::SetConnected(bool connected) {
    connected_ = connected;
    if (connected) {
        Colour(NetworkElementBand, colorTrue_);
    } else {
        Colour(NetworkElementBand, colorFalse_);
        ShowText(NetworkElementBand, "Not Connected");
    }
    Relayout();
}

void TStatusCoolBar::SetColorTrue(platform::TColor colour) {
    colorTrue_ = colour;
    // Running SetConnected with the unchanged state repaints the network element band in the new
    // colour.
    SetConnected(connected_);
}

void TStatusCoolBar::SetColorFalse(platform::TColor colour) {
    colorFalse_ = colour;
    SetConnected(connected_);
}

// Reads the label itself, so while disconnected this can differ from the stored network element.
std::string TStatusCoolBar::BandText(Band band) const { return platform::ToLatin1(bands_[size_t(band)]->text()); }

long long TStatusCoolBar::BandColour(Band band) const { return colours_[size_t(band)]; }

QRect TStatusCoolBar::BandGeometry(Band band) const { return bands_[size_t(band)]->geometry(); }

void TStatusCoolBar::resizeEvent(QResizeEvent* event) {
    QFrame::resizeEvent(event);
    Relayout();
}

// Bands go left to right at their widths, each widened to show its whole
// text in the font in use (up to the bar's width); one that does not fit
// starts a new row. Rows are as high as the tallest band's text needs, so a
// larger font is not cut off. The bar's height follows the rows.
void TStatusCoolBar::Relayout() {
    const QRect area = contentsRect();
    std::vector<int> widths = StatusBandWidths();
    int rowHeight = kBandHeight + 2;
    for (int b = 0; b < BandCount; ++b) {
        const QSize needed = bands_[size_t(b)]->sizeHint();
        // The text's need is capped at the bar's width, but the least width still wins: in an area
        // of 300, a text needing 500 gets 300, while in an area of 50 a 75 band stays 75.
        widths[size_t(b)] = std::max(widths[size_t(b)], std::min(needed.width(), std::max(area.width(), 1)));
        rowHeight = std::max(rowHeight, needed.height());
    }
    const std::vector<int> rows = PlaceBandRows(area.width(), widths);
    int x = area.left();
    for (int b = 0; b < BandCount; ++b) {
        // A change of row number sends x back to the left edge.
        if (b > 0 && rows[size_t(b)] != rows[size_t(b - 1)]) x = area.left();
        bands_[size_t(b)]->setGeometry(x, area.top() + rows[size_t(b)] * rowHeight, widths[size_t(b)], rowHeight);
        x += widths[size_t(b)];
    }
    rows_ = rows.back() + 1;
    // contentsRect left the frame out, so its top and bottom are added back.
    const int height = rows_ * rowHeight + 2 * frameWidth();
    // Setting the height can cause another resizeEvent and so another Relayout; skipping an
    // unchanged height ends that cycle.
    if (minimumHeight() != height || maximumHeight() != height) setFixedHeight(height);
}
