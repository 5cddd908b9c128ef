// The Alcatel documentation server for System 12 exchanges. Its subsets are
// directories of the server: the current subset's directory is the module's
// Path. The search text goes into the address as it is, and the module acts
// on the server's result pages as they complete: a result page with a single
// hit opens that hit, any other loses its second form (the server's own
// search form, which cannot work inside the help program).
#pragma once

#include "TUModuleWebSearch.h"

namespace qorhelp {

extern const char* const kAlcatelSearchHelp;

class TS12Search : public TUModuleWebSearch {
public:
    TS12Search();

    std::string GetSearchText() const override;
    void SetSearchText(const std::string& text) override;
    std::string GetExchangeSubset() const override;
    void SetExchangeSubset(const std::string& name) override;
    bool BuildSearchURL(const std::string& text, std::string& url) override;
    void ShowStartPage() override;
    void DocumentComplete(BrowserPort& sender, const std::string& url) override;

    bool ParseExchangeList(const std::vector<BrowserLink>& links) override;
    // A result page with exactly two links opens the second; false otherwise.
    bool FollowSingleResult();
    void ReplaceResultForm();
};

}  // namespace qorhelp
