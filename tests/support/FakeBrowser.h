// A stand-in for the help program's browser: pages are a table of address ->
// document, a navigation completes at once (raising the document-complete
// event), and every navigation is logged with its target frame. An address
// the table lacks shows an empty page; Unreadable makes Document() fail.
#pragma once

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "BrowserPort.h"

class FakeBrowser : public qorhelp::BrowserPort {
public:
    struct Visit {
        std::string url;
        std::string frame;
        bool operator==(const Visit&) const = default;
    };

    std::map<std::string, qorhelp::BrowserDocument> pages;
    std::vector<Visit> visits;
    std::vector<int> removedForms;
    bool visible = true;
    bool unreadable = false;  // no HTML document to be had
    bool timesOut = false;    // no page ever completes
    int stops = 0;
    int prints = 0;
    int saves = 0;
    // Runs inside a page wait, as a request handled by the event loop would.
    std::function<void()> duringWait;

    void Navigate(const std::string& url, const std::string& targetFrame = {}) override {
        visits.push_back({url, targetFrame});
        if (OnDownloadBegin) OnDownloadBegin();
        if (targetFrame.empty()) {
            const auto page = pages.find(url);
            current_ = page == pages.end() ? qorhelp::BrowserDocument{} : page->second;
            current_.url = url;
        }
        if (OnDownloadComplete) OnDownloadComplete();
        if (!timesOut && OnDocumentComplete) OnDocumentComplete(*this, url);
    }
    void Stop() override { ++stops; }
    void SetVisible(bool show) override { visible = show; }
    bool WaitForDocument(int) override {
        if (duringWait) {
            auto nested = std::move(duringWait);
            nested();
        }
        return !timesOut;
    }
    std::optional<qorhelp::BrowserDocument> Document() override {
        if (unreadable) return std::nullopt;
        return current_;
    }
    void RemoveForm(int index) override { removedForms.push_back(index); }
    void Print() override { ++prints; }
    void SaveAs() override { ++saves; }

    const std::string& LastUrl() const {
        static const std::string none;
        return visits.empty() ? none : visits.back().url;
    }

private:
    qorhelp::BrowserDocument current_;
};

// A link as a page would give it, from its address and text.
inline qorhelp::BrowserLink PageLink(const std::string& href, const std::string& text) {
    qorhelp::BrowserLink link{"", "", href, text};
    const std::size_t scheme = href.find("://");
    const std::size_t pathStart = scheme == std::string::npos ? 0 : href.find('/', scheme + 3);
    const std::size_t query = href.find('?');
    if (pathStart != std::string::npos) {
        link.pathname = href.substr(pathStart, query == std::string::npos ? std::string::npos : query - pathStart);
    }
    if (query != std::string::npos) link.search = href.substr(query);
    return link;
}
