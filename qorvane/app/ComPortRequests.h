// The main window's side of the port-settings dialog: the answers to MAIN 500
// (read a port's settings), 501 (apply and store them) and 502 (show them),
// and the error box of the serial requests, shown on the GUI thread.
#pragma once

#include <functional>
#include <string>

class QWidget;
class ZELmessage;
class TdlgComSettingsForm;

// MAIN 500: the port's settings come back as MAIN 502; when the port cannot
// be opened the dialog is told, so it does not stay busy.
void AnswerPortSettingsRead(ZELmessage& request, TdlgComSettingsForm& dialog);
// MAIN 501: a1 baud, a2 byte size, a3 parity applied to the port a0 and stored.
void AnswerPortSettingsApply(ZELmessage& request, TdlgComSettingsForm& dialog);
// MAIN 502: the dialog shows the report.
void ShowPortSettingsReport(ZELmessage& report, TdlgComSettingsForm& dialog);

// For SerialPortSetup::showError: queues an error box owned by owner on the
// GUI thread and returns at once, whatever thread calls it. On the GUI
// thread, before the box, `note` (when given) gets the caption and the text
// as one line for the messages pane.
std::function<void(const std::string& text, const std::string& caption)> SerialErrorBox(
    QWidget* owner, std::function<void(const std::string& line)> note = {});
