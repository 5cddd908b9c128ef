// The two Ericsson documentation servers, for AXE exchanges (TAXESearch) and
// GSM network elements (TGSMSearch). A search is a GET of the server's search
// script with fixed query items in which the search text ("PA", coded) and
// the subset's database ("DB") are filled in. The subsets come from the help
// settings file when it lists them, else from the links of the server's
// exchange-list page. The two differ only in the data of EricssonServer.
#pragma once

#include "TUModuleWebSearch.h"

namespace qorhelp {

struct EricssonServer {
    const char* vendorId;
    const char* exchangeListUrl;
    const char* userZone;          // the "UZ" item's value
    const char* subsetNameKey;     // settings keys of the subset pairs, with the
    const char* subsetSearchKey;   // pair's number as four digits
    std::vector<std::string> queryParams;
    // The start page always carries "DB=" and ends without "&" (AXE), or
    // carries "DB=" only with a value and ends with "&" (GSM).
    bool startPageAlwaysNamesDatabase;
};

extern const EricssonServer kAxeServer;
extern const EricssonServer kGsmServer;
extern const char* const kEricssonSearchHelp;

class TEricssonSearch : public TUModuleWebSearch {
public:
    explicit TEricssonSearch(const EricssonServer& server);

    std::string GetSearchText() const override;
    void SetSearchText(const std::string& text) override;
    std::string GetExchangeSubset() const override;
    void SetExchangeSubset(const std::string& name) override;
    bool BuildSearchURL(const std::string& text, std::string& url) override;
    void ShowStartPage() override;
    // The start page's address for the current subset.
    std::string StartPageURL() const;

    bool LoadSubsetsFromINI() override;
    bool ParseExchangeList(const std::vector<BrowserLink>& links) override;

private:
    const EricssonServer& server_;
};

class TAXESearch : public TEricssonSearch {
public:
    TAXESearch() : TEricssonSearch(kAxeServer) {}
};

class TGSMSearch : public TEricssonSearch {
public:
    TGSMSearch() : TEricssonSearch(kGsmServer) {}
};

}  // namespace qorhelp
