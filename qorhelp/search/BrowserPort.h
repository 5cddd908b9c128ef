// The narrow view the help program has of its web browser. The search
// modules and the help panel drive the browser only through this port, so
// they run against a fake of it in tests; the program plugs in the embedded
// browser (WebEngineBrowser).
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace qorhelp {

// One link of a page: an anchor or area with an address.
struct BrowserLink {
    std::string search;    // the query part of the address, from "?" on ("" without one)
    std::string pathname;  // the path part of the address
    std::string href;      // the whole address
    std::string text;      // the visible text
};

// What the modules read of the browser's top-level document.
struct BrowserDocument {
    std::string url;
    std::vector<BrowserLink> links;  // in document order
    int formCount = 0;
};

class BrowserPort {
public:
    virtual ~BrowserPort() = default;

    // Loads the address without a history entry and bypassing the cache. A
    // target frame names a frame of the page shown; empty means the whole
    // browser (as does a frame the page does not hold). An address
    // "about:" followed by a text shows that text as the page.
    virtual void Navigate(const std::string& url, const std::string& targetFrame = {}) = 0;
    virtual void Stop() = 0;
    virtual void SetVisible(bool visible) = 0;
    // Lets the event loop run until the document of the last navigation is
    // complete; false when it is not complete within the time.
    virtual bool WaitForDocument(int timeoutMs) = 0;
    // The top-level document's links and forms; nothing when no HTML
    // document is shown (or it cannot be read).
    virtual std::optional<BrowserDocument> Document() = 0;
    // Takes the form with this index (0 first) out of the page shown; an
    // index the page does not hold changes nothing.
    virtual void RemoveForm(int index) = 0;
    // The browser's own print and save-as dialogs.
    virtual void Print() = 0;
    virtual void SaveAs() = 0;

    // Raised for every document the browser completes, with its address.
    using DocumentCompleteEvent = std::function<void(BrowserPort& sender, const std::string& url)>;
    DocumentCompleteEvent OnDocumentComplete;
    // A download starts and ends (the panel's busy indicator).
    std::function<void()> OnDownloadBegin;
    std::function<void()> OnDownloadComplete;
};

}  // namespace qorhelp
