// The main window's status bar: a lowered panel with six bands showing the
// network element and connection state, the mode, the capture-log file, the
// insert state, the communications status and the script status. Bands wrap
// onto further rows when the bar is narrow, and the bar grows to hold them.
#pragma once

#include <QFrame>
#include <array>
#include <string>

#include "WinColors.h"

class QLabel;

class TStatusCoolBar : public QFrame {
    Q_OBJECT
public:
    enum Band { NetworkElementBand, ModeBand, LogFileBand, InsertBand, StatusBand, ScriptStatusBand, BandCount };

    explicit TStatusCoolBar(QWidget* parent = nullptr);

    const std::string& NetworkElement() const { return networkElement_; }
    void SetNetworkElement(const std::string& text);
    const std::string& Mode() const { return mode_; }
    void SetMode(const std::string& text);
    const std::string& LogFile() const { return logFile_; }
    void SetLogFile(const std::string& name);
    short Insert() const { return insert_; }
    void SetInsert(short insert);
    const std::string& Status() const { return status_; }
    void SetStatus(const std::string& text);
    const std::string& ScriptStatus() const { return scriptStatus_; }
    void SetScriptStatus(const std::string& text);
    bool Connected() const { return connected_; }
    void SetConnected(bool connected);
    platform::TColor ColorTrue() const { return colorTrue_; }
    void SetColorTrue(platform::TColor colour);
    platform::TColor ColorFalse() const { return colorFalse_; }
    void SetColorFalse(platform::TColor colour);

    // What a band shows, its background colour (no colour: the default
    // button face, answered as -1), its place and the rows in use.
    std::string BandText(Band band) const;
    long long BandColour(Band band) const;
    QRect BandGeometry(Band band) const;
    int RowCount() const { return rows_; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void ShowText(Band band, const std::string& text);
    void Colour(Band band, platform::TColor colour);
    void Relayout();

    static constexpr int kBandHeight = 17;
    std::array<QLabel*, BandCount> bands_{};
    std::array<long long, BandCount> colours_{};
    std::string networkElement_;
    std::string mode_;
    std::string logFile_;
    short insert_ = -1;
    std::string status_;
    std::string scriptStatus_;
    bool connected_ = false;
    platform::TColor colorTrue_ = platform::clLime;
    platform::TColor colorFalse_ = platform::clRed;
    int rows_ = 1;
};
