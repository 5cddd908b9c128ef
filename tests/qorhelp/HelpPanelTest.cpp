// The help panel against a fake browser: vendors, subsets, searches and the
// settings it asks its owner for.
#include <QButtonGroup>
#include <QComboBox>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QRadioButton>
#include <QTest>
#include <gtest/gtest.h>

#include "DialogAnswerer.h"
#include "FakeBrowser.h"
#include "HelpTestApp.h"
#include "TWebUModuleHelp.h"
#include "TempFolder.h"

using namespace qorhelp;

namespace {

const std::string kHost = "http://docs.example";

// Settings for all three vendors, and list pages offering two subsets each.
class HelpPanelTest : public HelpGuiTest {
protected:
    // The fake browser finds its pages by full URL, so the keys here must match the addresses the
    // panel builds from the settings: the base address followed by each vendor's own list page.
    void SetUp() override {
        // Two of the scripts start with a slash and are appended to the base address, as in /axe?.
        // The third has none and is taken relative to the folder of the chosen subset, which gives
        // /docs/r7/search? for the page /docs/r7/index.htm.
        ini = folder.WriteFile("umodule.ini",
                               "[ERICSSON]\nUMODULEBASEDIRMAP=" + kHost + "\nUMODULEDEFAULTSCRIPT=/axe?\n"
                               "[ERICSSONGSM]\nUMODULEBASEDIRMAP=" + kHost + "\nUMODULEDEFAULTSCRIPT=/gsm?\n"
                               "[ALCATEL]\nUMODULEBASEDIRMAP=" + kHost + "\nUMODULEDEFAULTSCRIPT=search?\n");
        browser.pages[kHost + "/alexserv"].links = {PageLink(kHost + "/a?DB=AXE1", "Axe One"),
                                                    PageLink(kHost + "/a?DB=AXE2", "Axe Two")};
        browser.pages[kHost + "/alexgsm"].links = {PageLink(kHost + "/a?DB=MSC", "Msc"),
                                                   PageLink(kHost + "/a?DB=BSC", "Bsc")};
        browser.pages[kHost + "/sasdocs/system_12_select.htm"].links = {
            PageLink(kHost + "/docs/r7/index.htm", "System 12 R7")};
        panel = std::make_unique<TWebUModuleHelp>(nullptr, browser, new QWidget);
        // The panel starts without settings and asks for them through this callback when it first
        // needs them. The counter shows how often it asked; a test that wants the request to fail
        // replaces the callback.
        panel->INIFileRequired = [this](TWebUModuleHelp& sender) {
            ++settingsAsked;
            sender.SetHelpINIFile(ini);
        };
    }

    // Only the addresses, for tests that don't care which frame a page was loaded into.
    std::vector<std::string> Urls() const {
        std::vector<std::string> urls;
        for (const auto& visit : browser.visits) urls.push_back(visit.url);
        return urls;
    }

    // Members are destroyed in reverse order, so the panel goes before the browser it was built
    // on. Keep the browser declared above the panel.
    TempFolder folder;
    std::string ini;
    FakeBrowser browser;
    std::unique_ptr<TWebUModuleHelp> panel;
    int settingsAsked = 0;
};

}  // namespace

// Making the panel selects and hooks the first vendor and fills in the tips, but loads no page and
// needs no settings; both wait until a vendor, subset or search calls for them.
TEST_F(HelpPanelTest, StartsOnTheFirstVendorWithItsTips) {
    EXPECT_EQ(panel->CurrentWebSearch()->ExchangeVendor, "ERICSSON");
    EXPECT_EQ(panel->SelectedVendor(), "ERICSSON");
    EXPECT_TRUE(panel->CurrentWebSearch()->Hooked());
    EXPECT_TRUE(panel->SearchHelpMemo()->toPlainText().startsWith(
        "Vendor Specific Help:\n=====================\n\nWhen using Ericsson Help"));
    EXPECT_TRUE(panel->SearchHelpMemo()->toPlainText().contains(
        "\nGeneric Search Help:\n======================\n\nAfter selecting an exchange type"));
    EXPECT_TRUE(browser.visits.empty());
}

TEST_F(HelpPanelTest, VendorChosenInCodeIsAuthorisedOnce) {
    // An unknown vendor is refused and the current one stays selected.
    EXPECT_FALSE(panel->SetExchangeVendor("XYZ"));
    EXPECT_EQ(panel->CurrentWebSearch()->ExchangeVendor, "ERICSSON");

    // The name is matched without regard to case. The switch also unhooks the module of the vendor
    // before it, so that the two don't both react to the browser.
    ASSERT_TRUE(panel->SetExchangeVendor("ericssongsm"));
    EXPECT_EQ(panel->SelectedVendor(), "ERICSSONGSM");
    EXPECT_FALSE(panel->Module("ERICSSON")->Hooked());
    EXPECT_EQ(settingsAsked, 1);
    // The list page and the start page, once: the selector's report of the
    // selection made in code switched nothing a second time.
    EXPECT_EQ(Urls(), (std::vector<std::string>{kHost + "/alexgsm", kHost + "/gsm?UZ=127.0.0.1:9231&DB=BSC&"}));
    EXPECT_EQ(panel->ExchangeSubset()->count(), 2);
    // The list page names Msc first, yet Bsc is the subset chosen and the one in the start page's
    // address, so the choice does not simply follow the order of the links.
    EXPECT_EQ(panel->ExchangeSubset()->currentText(), "Bsc");

    // The next click of the user is handled.
    panel->ExchangeVendor()->button(2)->click();
    EXPECT_EQ(panel->CurrentWebSearch()->ExchangeVendor, "ALCATEL");
    EXPECT_EQ(browser.LastUrl(), kHost + "/docs/r7/index.htm");
}

TEST_F(HelpPanelTest, SubsetAskedForBeforeTheVendorIsReadyWaitsForTheNextSearch) {
    // True here means only that the name was noted: the subsets aren't known yet, so it can't be
    // checked. Once the vendor is ready, an unknown name returns false, as at the end of this
    // group.
    EXPECT_TRUE(panel->SetExchangeSubset("No such subset"));
    EXPECT_EQ(panel->PendingExchangeSubset(), "No such subset");
    // The search gets the vendor ready and then tries the noted subset. A name the box doesn't
    // have does not stop the search, which runs with Axe One.
    EXPECT_TRUE(panel->Search("ALLIP"));
    EXPECT_EQ(panel->PendingExchangeSubset(), "No such subset");  // the box does not offer it
    EXPECT_EQ(panel->CurrentWebSearch()->GetExchangeSubset(), "Axe One");

    EXPECT_TRUE(panel->SetExchangeSubset("Axe Two"));  // ready now: applied and shown
    EXPECT_EQ(panel->PendingExchangeSubset(), "");
    EXPECT_EQ(browser.LastUrl(), kHost + "/axe?UZ=127.0.0.1:9229&DB=AXE2");
    EXPECT_EQ(panel->ExchangeSubset()->currentText(), "Axe Two");
    EXPECT_FALSE(panel->SetExchangeSubset("Nothing"));

    // The current subset again reloads its start page.
    const std::size_t before = browser.visits.size();
    // Choosing the same subset is not skipped as a change to nothing: it costs exactly one more
    // visit, which takes the user from a search result back to the start page.
    EXPECT_TRUE(panel->SetExchangeSubset("Axe Two"));
    EXPECT_EQ(browser.visits.size(), before + 1);
    EXPECT_EQ(browser.LastUrl(), kHost + "/axe?UZ=127.0.0.1:9229&DB=AXE2");
}

TEST_F(HelpPanelTest, PendingSubsetTheBoxOffersIsApplied) {
    panel->SetExchangeSubset("axe two");  // not exact: stays pending
    // Just one name can be pending, and the later call replaces the earlier one. The search then
    // applies it before building its address, so DB=AXE2 is already in the first search.
    panel->SetExchangeSubset("Axe Two");
    ASSERT_TRUE(panel->Search("ALLIP"));
    EXPECT_EQ(panel->PendingExchangeSubset(), "");
    EXPECT_EQ(browser.LastUrl(), kHost + "/axe?AC=Search&ST=Combined&PA=ALLIP&SS=Database&UZ=127.0.0.1:9229&DB=AXE2");
}

TEST_F(HelpPanelTest, SearchTrimsTheCommandAndLoadsTheResultIntoTheModulesFrame) {
    EXPECT_FALSE(panel->Search(""));
    // Blanks and tabs around the command are dropped and the box shows the result with its
    // semicolon. The semicolon is left out of the address, where PA is just ALLIP.
    ASSERT_TRUE(panel->Search("  ALLIP;\t"));
    EXPECT_EQ(panel->SearchText()->text(), "ALLIP;");
    EXPECT_EQ(browser.visits.back(),
              (FakeBrowser::Visit{kHost + "/axe?AC=Search&ST=Combined&PA=ALLIP&SS=Database&UZ=127.0.0.1:9229&DB=AXE1",
                                  "alexdoc"}));

    const std::size_t before = browser.visits.size();
    // A command of blanks alone counts as handled, but the browser is not sent anywhere.
    EXPECT_TRUE(panel->Search("   "));
    EXPECT_EQ(browser.visits.size(), before);
}

TEST_F(HelpPanelTest, EnterInTheSearchBoxSearches) {
    panel->SetExchangeVendor("ALCATEL");
    panel->SearchText()->setText("DISPLAY-ALARMS");
    // The Return key takes the same path as a call of Search. The box keeps the command as typed,
    // while the dash becomes a blank in the address because this vendor's search takes separate
    // words joined by "and".
    QTest::keyClick(panel->SearchText(), Qt::Key_Return);
    EXPECT_EQ(panel->SearchText()->text(), "DISPLAY-ALARMS");
    EXPECT_EQ(browser.visits.back(), (FakeBrowser::Visit{kHost + "/docs/r7/search?DISPLAY ALARMS&and", ""}));
}

TEST_F(HelpPanelTest, MissingSettingsAreAskedForAndAFailedSearchIsReported) {
    panel->SetHelpINIFile(folder / "missing.ini");
    EXPECT_FALSE(panel->CheckINILoaded());
    // This callback counts the request but supplies no file, so IsInitialised has to give up after
    // asking once instead of asking again and again.
    panel->INIFileRequired = [this](TWebUModuleHelp&) { ++settingsAsked; };
    EXPECT_FALSE(panel->IsInitialised());
    EXPECT_EQ(settingsAsked, 1);

    // The error box is modal and would hold up the test, so its answer is queued before the search
    // starts.
    DialogAnswerer answerer({DialogAnswerer::Click(QMessageBox::Ok)});
    // The result is true even though the help could not be fetched; the failure shows in the
    // message box and in the about: page put into the browser, not in the return value.
    EXPECT_TRUE(panel->Search("ALLIP"));
    ASSERT_EQ(answerer.Seen().size(), 1u);
    EXPECT_EQ(answerer.Seen()[0], "Error");
    EXPECT_EQ(answerer.Texts()[0],
              "There was an error retrieving help:\n\n\tPlease ensure that your authentication for ERICSSON on-line "
              "help is correct.\n\tPlease check your network connections.");
    EXPECT_TRUE(browser.LastUrl().starts_with("about:ERICSSON Initialisation Error."));
}

TEST_F(HelpPanelTest, TheBusyIndicatorRunsWhileTheBrowserDownloads) {
    // The browser's events are called directly, without loading a page. A QProgressBar whose
    // minimum and maximum are both 0 shows a moving busy bar; a maximum of 1 makes it an ordinary
    // bar at rest again.
    browser.OnDownloadBegin();
    EXPECT_EQ(panel->SearchAnimation()->maximum(), 0);
    browser.OnDownloadComplete();
    EXPECT_EQ(panel->SearchAnimation()->maximum(), 1);
}
