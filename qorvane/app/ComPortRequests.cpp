#include "app/ComPortRequests.h"

#include "app/TdlgComSettingsForm.h"
#include "streams/QORstream_serial.h"
#include "LittleEndian.h"
#include "MessageService.h"
#include "zel_message.h"

#include <QMetaObject>
#include <QPointer>
#include <QWidget>

namespace {

std::string Text(ZELmessage& message, int32_t cell) {
    char bytes[256];
    const int32_t n = message.GetAttribute(cell, bytes, 255);
    return std::string(bytes, size_t(n > 0 ? n : 0));
}

int32_t Integer(ZELmessage& message, int32_t cell) {
    unsigned char bytes[4] = {};
    message.GetAttribute(cell, bytes, 4);
    return platform::ReadInt32LE(bytes);
}

}  // namespace

void AnswerPortSettingsRead(ZELmessage& request, TdlgComSettingsForm& dialog) {
    bool opened = false;
    SerialStreamRequest(nullptr, Text(request, 0).c_str(), kSerialReport, -1, -1, -1, &opened);
    if (!opened) dialog.RequestFailed();
}

void AnswerPortSettingsApply(ZELmessage& request, TdlgComSettingsForm& dialog) {
    bool opened = false;
    SerialStreamRequest(nullptr, Text(request, 0).c_str(), kSerialApplyStore, Integer(request, 1), Integer(request, 2),
                        Integer(request, 3), &opened);
    if (!opened) dialog.RequestFailed();
}

void ShowPortSettingsReport(ZELmessage& report, TdlgComSettingsForm& dialog) {
    dialog.ShowPortSettings(Integer(report, 1), Integer(report, 2), Integer(report, 3), Text(report, 0));
}

std::function<void(const std::string&, const std::string&)> SerialErrorBox(QWidget* owner) {
    QPointer<QWidget> guarded(owner);
    return [guarded](const std::string& text, const std::string& caption) {
        if (guarded.isNull()) return;
        QMetaObject::invokeMethod(
            guarded.data(),
            [guarded, text, caption] {
                platform::MessageService::Show(guarded.data(), caption, text, platform::MessageButtons::Ok,
                                               platform::MessageIcon::Error);
            },
            Qt::QueuedConnection);
    };
}
