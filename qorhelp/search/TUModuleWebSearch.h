// The search module of one exchange vendor's documentation server: where
// the server is (from the help settings file umodule.ini), which exchange
// subsets it offers, how a search address is built, and the authorisation
// that loads the subset list and shows the start page. The vendors fill in
// their own steps (TAXESearch, TGSMSearch, TS12Search).
//
// Everything runs on the GUI thread. The page waits let the event loop run,
// so a request can arrive inside an authorisation of the same module: Busy
// marks one under way, and such a request is answered at once (the module is
// not ready, and no second authorisation starts).
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "BrowserPort.h"
#include "StringList.h"

namespace qorhelp {

class TUModuleWebSearch {
public:
    // How long a page of the authorisation or the start page may take.
    static constexpr int kPageWaitMs = 30000;

    TUModuleWebSearch() : ExchangeSubsets(true) {}
    virtual ~TUModuleWebSearch() = default;
    TUModuleWebSearch(const TUModuleWebSearch&) = delete;
    TUModuleWebSearch& operator=(const TUModuleWebSearch&) = delete;

    // Fields the owner sets and reads.
    std::string ExchangeVendor;  // vendor id, also the module's section in the settings file
    std::string SearchHelp;      // the vendor's search tips
    StringList QueryParams;      // the query items of a search address, in order
    std::string ExchangeListURL; // path (after Host) of the page listing the subsets
    StringList ExchangeSubsets;  // sorted: display name=vendor's value
    BrowserPort* IE = nullptr;   // the browser driven; not owned

    const std::string& Host() const { return host_; }
    const std::string& Path() const { return path_; }
    const std::string& Script() const { return script_; }
    const std::string& TargetFrame() const { return targetFrame_; }
    bool INIFileLoaded() const { return iniFileLoaded_; }
    const std::string& INIFilename() const { return iniFilename_; }
    bool Hooked() const { return hooked_; }
    bool Busy() const { return busy_; }

    virtual std::string GetSearchText() const = 0;
    virtual void SetSearchText(const std::string& text) = 0;
    virtual std::string GetExchangeSubset() const = 0;
    virtual void SetExchangeSubset(const std::string& name) = 0;
    // An empty value is ignored. A new server drops the subset list, so the
    // module authorises again.
    virtual void SetHost(const std::string& value);
    virtual void SetPath(const std::string& value);
    virtual void SetScript(const std::string& value);
    // False when the module is not ready; else keeps the text as the search
    // text and gives the search address.
    virtual bool BuildSearchURL(const std::string& text, std::string& url) = 0;
    // Reads the server location from the vendor's section of the settings
    // file; true when the module now knows a server location.
    virtual bool SetINIFilename(const std::string& path);
    // Loads the subset list, picks a default subset and shows the start
    // page; false (after showing an error page) when no subset was found.
    virtual bool Authorise();
    virtual bool IsReady() const;
    // Forgets the server location and the settings file; the subset list
    // and the query stay.
    virtual void Reset();
    virtual void ShowStartPage() {}
    // Every document the browser completes while the module is hooked.
    virtual void DocumentComplete(BrowserPort& sender, const std::string& url);

    void HookBrowserEvents();
    void UnhookBrowserEvents();

protected:
    // The vendor's subsets from the settings file; false when it lists none.
    virtual bool LoadSubsetsFromINI() { return false; }
    // The vendor's subsets from the links of its exchange-list page.
    virtual bool ParseExchangeList(const std::vector<BrowserLink>& links) = 0;

    // Loads the address into the whole browser and waits for it; false when
    // it did not complete in time.
    bool NavigateAndWait(const std::string& url);

    std::string host_, path_, script_, targetFrame_;

private:
    void FailAuthorisation();

    bool iniFileLoaded_ = false;
    std::string iniFilename_;
    bool hooked_ = false;
    bool busy_ = false;
    BrowserPort::DocumentCompleteEvent savedDocumentComplete_;
};

// The value that follows the first "DB=" of an upper-cased query text, up to
// the next "&" or the end; nothing when the text holds no "DB=".
std::optional<std::string> DatabaseValue(const std::string& upperCasedQuery);

}  // namespace qorhelp
