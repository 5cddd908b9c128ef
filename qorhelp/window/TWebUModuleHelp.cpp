/*
 * Lets the user pick a vendor and subset, type a phrase and see the answer in the browser, with
 * one search module per vendor behind the controls. Vendor changes from the radio buttons or the
 * bus go through SetExchangeVendor to SetCurrentWebSearch, which moves the browser hooks to the
 * new module and refills the controls. A search needs settings in each module and an authorised
 * current module; IsInitialised tests this and Initialise tries to bring it about. A subset asked
 * for too early waits in pendingExchangeSubset_ until Initialise finds it in the subset box.
 */
#include "TWebUModuleHelp.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QFontMetrics>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSplitter>
#include <QVBoxLayout>

#include "EricssonSearch.h"
#include "Fonts.h"
#include "Latin1.h"
#include "MessageService.h"
#include "PathNames.h"
#include "StringList.h"
#include "TS12Search.h"

namespace qorhelp {

// Shown in the help box below the current vendor's own text; SetCurrentWebSearch joins the two.
const char* const kGenericSearchHelp =
    "After selecting an exchange type enter a search phrase in the box provided and click \"Search!\".\n\n"
    "Please be patient when searching - searches may take up to 30 seconds depending on which Exchange Vendor you "
    "are searching on and your Intranet connection speed.\n\n";

const char* const kPanelHint =
    "                                        Web U-Module Help\n"
    "                        --------------------------------------------------------------\n"
    "  1) Select an Exchange Vendor, and authenticate with the help server\n"
    "  2) Select an Exchange Subset\n"
    "  3) Enter a keyword and hit <ENTER> or the Search Button\n"
    "  - View the help textbox for searching tips\n"
    "  - Right-Click on the returned HTML Help for an options menu";

namespace {

using platform::FromLatin1;
using platform::ToLatin1;

// Blanks and control characters off both ends.
std::string Trimmed(const std::string& text) {
    // The bytes are compared as unsigned, so Latin-1 letters above 127 are not taken for control
    // characters. For a blank, "BSC 5", CR and LF, begin stops at 1 and end at 6, which leaves
    // "BSC 5".
    std::size_t begin = 0;
    std::size_t end = text.size();
    while (begin < end && static_cast<unsigned char>(text[begin]) <= ' ') ++begin;
    while (end > begin && static_cast<unsigned char>(text[end - 1]) <= ' ') --end;
    // Text of blanks alone brings begin and end together and gives an empty string.
    return text.substr(begin, end - begin);
}

}  // namespace

TWebUModuleHelp::TWebUModuleHelp(QWidget* owner, BrowserPort& browser, QWidget* browserView)
    : QWidget(owner), browser_(browser) {
    setToolTip(FromLatin1(kPanelHint));
    BuildLayout(browserView);

    // The order here is the button order: a module's index in vendors_ is also its button id, and
    // SelectedVendor and SetExchangeVendor count on that.
    vendors_.push_back({"", std::make_unique<TAXESearch>()});
    vendors_.push_back({"", std::make_unique<TGSMSearch>()});
    vendors_.push_back({"", std::make_unique<TS12Search>()});
    auto* vendorLayout = new QVBoxLayout(vendorGroup_);
    vendorLayout->setContentsMargins(6, 2, 6, 2);
    vendorLayout->setSpacing(0);
    for (std::size_t i = 0; i < vendors_.size(); ++i) {
        VendorItem& item = vendors_[i];
        item.module->IE = &browser_;
        item.vendorId = item.module->ExchangeVendor;
        auto* button = new QRadioButton(FromLatin1(item.vendorId), vendorGroup_);
        exchangeVendor_->addButton(button, int(i));
        vendorLayout->addWidget(button);
    }
    // The button is checked before its module becomes current, so SetCurrentWebSearch sees
    // matching indexes and leaves ignoreVendorClick_ off. The toggle signal that would clear the
    // flag is not connected yet.
    SelectVendorIndex(0);
    SetCurrentWebSearch(vendors_[0].module.get());

    connect(searchButton_, &QPushButton::clicked, this, &TWebUModuleHelp::SearchButtonClickHandler);
    // Enter runs the search; the line edit takes no line break and does not beep.
    connect(searchText_, &QLineEdit::returnPressed, this, &TWebUModuleHelp::SearchButtonClickHandler);
    // Changing the choice toggles two buttons, the old one off and the new one on; reacting to the
    // checked one gives a single vendor change.
    connect(exchangeVendor_, &QButtonGroup::idToggled, this, [this](int, bool checked) {
        if (checked) ExchangeVendorClickHandler();
    });
    // The activated signal comes from a choice by the user, not from setCurrentIndex, so filling
    // or selecting in code does not start a subset change.
    connect(exchangeSubset_, &QComboBox::activated, this, [this] { ExchangeSubsetChangeHandler(); });
    // A range of 0 to 0 makes Qt show a moving busy bar; 0 to 1 brings it to rest.
    browser_.OnDownloadBegin = [this] { searchAnimation_->setRange(0, 0); };
    browser_.OnDownloadComplete = [this] { searchAnimation_->setRange(0, 1); };
}

TWebUModuleHelp::~TWebUModuleHelp() {
    // The module is unhooked while it still exists; vendors_ is destroyed after this body. The two
    // browser callbacks hold this panel's pointer and are cleared for the same reason.
    if (currentWebSearch_ != nullptr) currentWebSearch_->UnhookBrowserEvents();
    browser_.OnDownloadBegin = nullptr;
    browser_.OnDownloadComplete = nullptr;
}

// Creates the controls but leaves the vendor group without a layout; the constructor adds that
// once it has the modules to make buttons from.
void TWebUModuleHelp::BuildLayout(QWidget* browserView) {
    auto* outer = new QHBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    panelSplitter_ = new QSplitter(Qt::Horizontal, this);
    panelSplitter_->setHandleWidth(4);
    outer->addWidget(panelSplitter_);

    controlPanel_ = new QWidget(panelSplitter_);
    controlPanel_->setFocusPolicy(Qt::NoFocus);
    auto* column = new QVBoxLayout(controlPanel_);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    searchGroup_ = new QGroupBox(tr("Search:"), controlPanel_);
    searchGroup_->setFixedHeight(45 + 10);
    auto* searchRow = new QHBoxLayout(searchGroup_);
    searchRow->setContentsMargins(2, 0, 2, 2);
    searchText_ = new QLineEdit(searchGroup_);
    QFont searchFont = searchText_->font();
    searchFont.setPointSize(12);
    searchFont.setBold(true);
    searchText_->setFont(searchFont);
    searchButton_ = new QPushButton(tr("Search!"), searchGroup_);
    // The width follows the translated text, measured in the panel's font: a text 50 pixels wide
    // gives a button of 65.
    searchButton_->setFixedWidth(QFontMetrics(font()).horizontalAdvance(searchButton_->text()) + 15);
    // Still until a download begins, then runs until it completes.
    searchAnimation_ = new QProgressBar(searchGroup_);
    searchAnimation_->setRange(0, 1);
    searchAnimation_->setTextVisible(false);
    searchAnimation_->setFixedWidth(24);
    searchRow->addWidget(searchText_, 1);
    searchRow->addWidget(searchButton_);
    searchRow->addWidget(searchAnimation_);
    column->addWidget(searchGroup_);

    vendorGroup_ = new QGroupBox(tr("Exchange Vendor:"), controlPanel_);
    vendorGroup_->setFixedHeight(70 + 20);
    exchangeVendor_ = new QButtonGroup(this);
    column->addWidget(vendorGroup_);

    subsetGroup_ = new QGroupBox(tr("Exchange Subset:"), controlPanel_);
    subsetGroup_->setFixedHeight(45 + 10);
    auto* subsetRow = new QHBoxLayout(subsetGroup_);
    subsetRow->setContentsMargins(2, 0, 2, 2);
    exchangeSubset_ = new QComboBox(subsetGroup_);
    exchangeSubset_->setEditable(false);
    subsetRow->addWidget(exchangeSubset_);
    column->addWidget(subsetGroup_);

    searchHelpMemo_ = new QPlainTextEdit(controlPanel_);
    searchHelpMemo_->setFont(platform::MakeFixedFont("Courier New", 9));
    searchHelpMemo_->setReadOnly(true);
    searchHelpMemo_->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    searchHelpMemo_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    searchHelpMemo_->setFocusPolicy(Qt::NoFocus);
    QPalette memoPalette = searchHelpMemo_->palette();
    // The read-only box takes the button colour as its background, so it does not look like a
    // field to type in.
    memoPalette.setColor(QPalette::Base, memoPalette.color(QPalette::Button));
    searchHelpMemo_->setPalette(memoPalette);
    column->addWidget(searchHelpMemo_, 1);

    browserView->setParent(panelSplitter_);
    // Adding a widget the splitter already holds moves it to the end. These two calls therefore
    // fix the order, controls at 0 and browser at 1, which the stretch factor below relies on.
    panelSplitter_->addWidget(controlPanel_);
    panelSplitter_->addWidget(browserView);
    // With stretch on the browser alone, extra window width goes to the pages and not to the
    // controls.
    panelSplitter_->setStretchFactor(1, 1);
    panelSplitter_->setSizes({200, 600});

    setTabOrder(searchText_, searchButton_);
    setTabOrder(searchButton_, exchangeSubset_);
    setTabOrder(exchangeSubset_, browserView);
}

// Gives the first match, or -1 for an unknown vendor. Callers test for that before they use it as
// an index.
int TWebUModuleHelp::VendorIndex(const std::string& vendorId) const {
    for (std::size_t i = 0; i < vendors_.size(); ++i) {
        if (SameText(vendors_[i].vendorId, vendorId)) return int(i);
    }
    return -1;
}

TUModuleWebSearch* TWebUModuleHelp::Module(const std::string& vendor) const {
    const int index = VendorIndex(vendor);
    return index < 0 ? nullptr : vendors_[std::size_t(index)].module.get();
}

// Modules without a host are left out, so the list may be shorter than the vendor list. The bus
// server's ShowPage checks addresses against it.
std::vector<std::string> TWebUModuleHelp::ServerAddresses() const {
    std::vector<std::string> servers;
    for (const VendorItem& vendor : vendors_) {
        if (!vendor.module->Host().empty()) servers.push_back(vendor.module->Host());
    }
    return servers;
}

std::string TWebUModuleHelp::SelectedVendor() const {
    const int index = exchangeVendor_->checkedId();
    return index < 0 ? std::string() : vendors_[std::size_t(index)].vendorId;
}

void TWebUModuleHelp::SelectVendorIndex(int index) {
    // An index without a button, such as -1, changes nothing. Checking a button that is already
    // checked sends no toggle.
    if (QAbstractButton* button = exchangeVendor_->button(index)) button->setChecked(true);
}

// The path is stored even when it cannot be used. Each module is reset in either case, so an
// unusable path leaves them reset and without a new file.
void TWebUModuleHelp::SetHelpINIFile(const std::string& path) {
    helpINIFile_ = path;
    const bool usable = !path.empty() && platform::PathExists(platform::ResolvePath(path));
    for (VendorItem& item : vendors_) {
        item.module->Reset();
        if (usable) item.module->SetINIFilename(path);
    }
}

bool TWebUModuleHelp::CheckINILoaded() const {
    if (vendors_.empty()) return false;
    // One module without settings is enough for false, even when the current module has its own.
    for (const VendorItem& item : vendors_) {
        if (!item.module->INIFileLoaded()) return false;
    }
    return true;
}

// This is more than a test: with settings lacking it calls INIFileRequired, whose receiver may set
// the file at once, and then looks again. A subset still waiting also counts as not initialised,
// so that callers run Initialise again.
bool TWebUModuleHelp::IsInitialised() {
    if (currentWebSearch_ == nullptr) return false;
    if (!CheckINILoaded()) {
        if (INIFileRequired) INIFileRequired(*this);
        if (!CheckINILoaded()) return false;
    }
    return currentWebSearch_->IsReady() && pendingExchangeSubset_.empty();
}

// Qt selects the first item added to an empty box, so callers set the selection they want
// afterwards.
void TWebUModuleHelp::FillSubsetBox(const TUModuleWebSearch& module) {
    StringList names(true);
    for (std::size_t i = 0; i < module.ExchangeSubsets.Count(); ++i) names.Add(module.ExchangeSubsets.Name(i));
    exchangeSubset_->clear();
    for (const std::string& name : names.Items()) exchangeSubset_->addItem(FromLatin1(name));
}

void TWebUModuleHelp::SelectSubsetItem(const std::string& name, bool firstWhenAbsent) {
    const int index = exchangeSubset_->findText(FromLatin1(name), Qt::MatchFixedString | Qt::MatchCaseSensitive);
    // For an absent name findText gives -1, which clears the selection. With firstWhenAbsent and
    // at least one item, index 0 is chosen instead.
    exchangeSubset_->setCurrentIndex(index < 0 && firstWhenAbsent && exchangeSubset_->count() > 0 ? 0 : index);
}

// Needs a current module. The box is filled after Authorise because the pending subset is looked
// up in it, by exact case. If it is not found there, it stays pending and a later call tries
// again.
void TWebUModuleHelp::Initialise() {
    TUModuleWebSearch& module = *currentWebSearch_;
    if (!module.IsReady()) {
        module.Authorise();
        FillSubsetBox(module);
    }
    if (pendingExchangeSubset_.empty()) {
        SelectSubsetItem(module.GetExchangeSubset(), false);
        return;
    }
    const QString pending = FromLatin1(pendingExchangeSubset_);
    if (exchangeSubset_->findText(pending, Qt::MatchFixedString | Qt::MatchCaseSensitive) >= 0) {
        module.SetExchangeSubset(pendingExchangeSubset_);
        pendingExchangeSubset_.clear();
        SelectSubsetItem(module.GetExchangeSubset(), false);
    }
}

void TWebUModuleHelp::SetCurrentWebSearch(TUModuleWebSearch* module) {
    if (module != nullptr && module == currentWebSearch_) return;
    // Null means the first vendor, and just while no module is current; otherwise the current one
    // stays.
    if (module == nullptr) {
        if (currentWebSearch_ != nullptr || vendors_.empty()) return;
        module = vendors_[0].module.get();
    }
    // The modules share one browser, so the old one lets go of its events before the new one hooks
    // them.
    if (currentWebSearch_ != nullptr) currentWebSearch_->UnhookBrowserEvents();
    currentWebSearch_ = module;
    module->HookBrowserEvents();

    const int index = VendorIndex(module->ExchangeVendor);
    if (index != exchangeVendor_->checkedId()) {
        // When the change comes from code, checking the button reports a click at once. With
        // button 0 checked and module 2 chosen, the flag makes the handler swallow that click, so
        // no second vendor change starts. After a real click the indexes already agree and the
        // flag stays off.
        ignoreVendorClick_ = true;
        SelectVendorIndex(index);
    }
    FillSubsetBox(*module);
    SelectSubsetItem(module->GetExchangeSubset(), true);
    searchText_->setText(FromLatin1(module->GetSearchText()));
    searchHelpMemo_->setPlainText(FromLatin1("Vendor Specific Help:\n=====================\n\n" + module->SearchHelp +
                                             "\nGeneric Search Help:\n======================\n\n" +
                                             kGenericSearchHelp));
    // A module that is not ready yet shows no start page here.
    if (module->IsReady()) module->ShowStartPage();
}

// False means an unknown name, with nothing changed. True says the vendor was switched to, not
// that authorising it worked.
bool TWebUModuleHelp::SetExchangeVendor(const std::string& name) {
    const int index = VendorIndex(UpperCase(name));
    if (index < 0) return false;
    SetCurrentWebSearch(vendors_[std::size_t(index)].module.get());
    if (!IsInitialised()) Initialise();
    return true;
}

bool TWebUModuleHelp::SetExchangeSubset(const std::string& name) {
    TUModuleWebSearch& module = *currentWebSearch_;
    if (!module.IsReady()) {
        // The name cannot be checked before the module is ready, so it is kept and accepted as it
        // is. A later request replaces it.
        pendingExchangeSubset_ = name;
        return true;
    }
    if (name == module.GetExchangeSubset()) {
        module.ShowStartPage();
        return true;
    }
    // This lookup ignores case, unlike the comparison above, so a name that differs just in case
    // still finds its item.
    const int index = exchangeSubset_->findText(FromLatin1(name), Qt::MatchFixedString);
    if (index < 0) return false;
    exchangeSubset_->setCurrentIndex(index);
    module.SetExchangeSubset(name);
    pendingExchangeSubset_.clear();
    module.ShowStartPage();
    return true;
}

void TWebUModuleHelp::SetUModDir(const std::string& vendor, const std::string& value) {
    // An unknown vendor is passed over without telling the caller; the two setters below do the
    // same.
    if (TUModuleWebSearch* module = Module(vendor)) module->SetHost(value);
}

void TWebUModuleHelp::SetUModPath(const std::string& vendor, const std::string& value) {
    if (TUModuleWebSearch* module = Module(vendor)) module->SetPath(value);
}

void TWebUModuleHelp::SetUModScript(const std::string& vendor, const std::string& value) {
    if (TUModuleWebSearch* module = Module(vendor)) module->SetScript(value);
}

bool TWebUModuleHelp::Search(const std::string& text) {
    if (text.empty()) return false;
    // Initialising comes before the phrase is entered, because a change of module on the way would
    // overwrite the search box.
    if (!IsInitialised()) Initialise();
    const std::string command = Trimmed(text);
    currentWebSearch_->SetSearchText(command);
    searchText_->setText(FromLatin1(command));
    SearchButtonClickHandler();
    return true;
}

void TWebUModuleHelp::SearchButtonClickHandler() {
    if (searchText_->text().isEmpty()) return;
    // The phrase is saved first and put back after Initialise, so the search uses what was typed
    // even if the steps between refilled the box.
    const QString typed = searchText_->text();
    if (!IsInitialised()) {
        Initialise();
        searchText_->setText(typed);
    }
    // Taken after initialising, since the INIFileRequired receiver may have changed the current
    // module.
    TUModuleWebSearch& module = *currentWebSearch_;
    std::string url;
    if (module.BuildSearchURL(ToLatin1(searchText_->text()), url)) {
        // With an empty target frame the browser loads the address as a whole page.
        browser_.Navigate(url, module.TargetFrame());
        return;
    }
    platform::MessageService::Show(window(), "Error",
                                   "There was an error retrieving help:\n\n\tPlease ensure that your authentication for " +
                                       module.ExchangeVendor +
                                       " on-line help is correct.\n\tPlease check your network connections.",
                                   platform::MessageButtons::Ok, platform::MessageIcon::Error);
}

void TWebUModuleHelp::ExchangeVendorClickHandler() {
    if (ignoreVendorClick_) {
        ignoreVendorClick_ = false;
        return;
    }
    // The constructor's first selection comes before any module is current.
    if (currentWebSearch_ == nullptr) return;
    searchText_->setFocus();
    SetExchangeVendor(SelectedVendor());
}

void TWebUModuleHelp::ExchangeSubsetChangeHandler() {
    // An empty box has index -1, raised to 0 here; the test against a count of 0 then stops the
    // call.
    const int index = std::max(exchangeSubset_->currentIndex(), 0);
    if (index < exchangeSubset_->count()) SetExchangeSubset(ToLatin1(exchangeSubset_->itemText(index)));
}

}  // namespace qorhelp
