/*
 * Turns a window manager's WM_DELETE_WINDOW message for the main window into a queued close() of
 * it while a modal widget is active. The filter looks up its two atoms once, when it is built,
 * then tests each native event in turn and leaves whatever it does not claim to Qt.
 * ForwardBlockedCloseRequests installs one filter on the application object, and does nothing
 * where there is no X11 connection.
 */
#include "app/BlockedCloseRequests.h"

#include <QAbstractNativeEventFilter>
#include <QApplication>
#include <QGuiApplication>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>
#include <memory>

namespace {

// The 0 tells the server to create the atom if it is not there yet, so XCB_ATOM_NONE comes back
// only when the request itself fails. The reply is allocated by xcb and must be freed here.
xcb_atom_t InternAtom(xcb_connection_t* connection, const char* name) {
    const xcb_intern_atom_cookie_t cookie = xcb_intern_atom(connection, 0, uint16_t(std::strlen(name)), name);
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(connection, cookie, nullptr);
    if (reply == nullptr) return XCB_ATOM_NONE;
    const xcb_atom_t atom = reply->atom;
    std::free(reply);
    return atom;
}

class BlockedCloseFilter : public QAbstractNativeEventFilter {
public:
    BlockedCloseFilter(QWidget& window, xcb_connection_t* connection)
        : window_(&window),
          protocols_(InternAtom(connection, "WM_PROTOCOLS")),
          deleteWindow_(InternAtom(connection, "WM_DELETE_WINDOW")) {}

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) override {
        if (eventType != "xcb_generic_event_t" || window_.isNull()) return false;
        const auto* event = static_cast<const xcb_generic_event_t*>(message);
        // The top bit of response_type marks an event sent by another client, as a window
        // manager's messages are, so it is masked off before the comparison.
        if ((event->response_type & 0x7f) != XCB_CLIENT_MESSAGE) return false;
        const auto* request = reinterpret_cast<const xcb_client_message_event_t*>(event);
        if (request->format != 32 || request->type != protocols_ || request->data.data32[0] != deleteWindow_) {
            return false;
        }
        // Unblocked, Qt closes the window itself.
        if (QApplication::activeModalWidget() == nullptr || !window_->testAttribute(Qt::WA_WState_Created) ||
            request->window != xcb_window_t(window_->winId())) {
            // The created test stands before winId(), which would otherwise make a native window
            // merely by being asked.
            return false;
        }
        // The close runs from the event loop, not inside the filter, and the window may be gone by
        // then.
        QTimer::singleShot(0, window_.data(), [window = window_] {
            if (!window.isNull()) window->close();
        });
        return true;
    }

private:
    QPointer<QWidget> window_;
    xcb_atom_t protocols_;
    xcb_atom_t deleteWindow_;
};

}  // namespace

void ForwardBlockedCloseRequests(QWidget& window) {
    auto* x11 = qApp->nativeInterface<QNativeInterface::QX11Application>();
    if (x11 == nullptr || x11->connection() == nullptr) return;
    // One window per program: the filter lives as long as the program.
    static std::unique_ptr<BlockedCloseFilter> filter;
    if (filter) return;
    filter = std::make_unique<BlockedCloseFilter>(window, x11->connection());
    qApp->installNativeEventFilter(filter.get());
}
