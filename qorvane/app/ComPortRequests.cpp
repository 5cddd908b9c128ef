/*
 * Carries port settings between the dialog's messages and the serial stream code. A read and an
 * apply each become one SerialStreamRequest, and a port that did not open is reported through
 * RequestFailed. In an apply and in a report alike, cell 0 is the port's name and cells 1 to 3 are
 * the numbers.
 */
#include "app/ComPortRequests.h"

#include "app/TdlgComSettingsForm.h"
#include "streams/QORstream_serial.h"
#include "bus/MessageCells.h"
#include "MessageService.h"

#include <QMetaObject>
#include <QPointer>
#include <QWidget>

using msg::GetInt;
using msg::GetText;

void AnswerPortSettingsRead(ZELmessage& request, TdlgComSettingsForm& dialog) {
    // Starts false, so a request that never sets it counts as failed.
    bool opened = false;
    SerialStreamRequest(nullptr, GetText(request, 0).c_str(), kSerialReport, -1, -1, -1, &opened);
    if (!opened) dialog.RequestFailed();
}

void AnswerPortSettingsApply(ZELmessage& request, TdlgComSettingsForm& dialog) {
    bool opened = false;
    SerialStreamRequest(nullptr, GetText(request, 0).c_str(), kSerialApplyStore, GetInt(request, 1), GetInt(request, 2),
                        GetInt(request, 3), &opened);
    if (!opened) dialog.RequestFailed();
}

void ShowPortSettingsReport(ZELmessage& report, TdlgComSettingsForm& dialog) {
    dialog.ShowPortSettings(GetInt(report, 1), GetInt(report, 2), GetInt(report, 3), GetText(report, 0));
}

std::function<void(const std::string&, const std::string&)> SerialErrorBox(
    QWidget* owner, std::function<void(const std::string& line)> note) {
    // Held weakly because the returned function can outlive the owner; once the owner is gone, a
    // call shows nothing.
    QPointer<QWidget> guarded(owner);
    return [guarded, note](const std::string& text, const std::string& caption) {
        if (guarded.isNull()) return;
        // The texts are captured by value, since the caller's strings may be gone when the queued
        // call runs.
        QMetaObject::invokeMethod(
            guarded.data(),
            [guarded, note, text, caption] {
                if (guarded.isNull()) return;
                if (note) note(caption + ": " + text);
                platform::MessageService::Show(guarded.data(), caption, text, platform::MessageButtons::Ok,
                                               platform::MessageIcon::Error);
            },
            Qt::QueuedConnection);
    };
}
