// The help program's working surface: on the left the controls with which
// the user picks an exchange vendor and subset and enters a search, on the
// right the browser showing the vendor's documentation. It owns the three
// vendor search modules, keeps one current, and turns the requests of the
// form, of the bus server and of its own controls into calls of that module.
// Before it can authorise or search it needs the help settings file in every
// module, and asks its owner for it through INIFileRequired.
#pragma once

#include <QWidget>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "BrowserPort.h"
#include "TUModuleWebSearch.h"

class QButtonGroup;
class QComboBox;
class QGroupBox;
class QLineEdit;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QSplitter;

namespace qorhelp {

extern const char* const kGenericSearchHelp;
extern const char* const kPanelHint;

class TWebUModuleHelp : public QWidget {
    Q_OBJECT
public:
    // The browser is driven through its port and shown as its widget (the
    // embedded browser is both); the panel takes the widget as its child.
    TWebUModuleHelp(QWidget* owner, BrowserPort& browser, QWidget* browserView);
    ~TWebUModuleHelp() override;

    const std::string& HelpINIFile() const { return helpINIFile_; }
    void SetHelpINIFile(const std::string& path);
    // Raised when not every module has its settings; the owner is expected
    // to call SetHelpINIFile from it.
    std::function<void(TWebUModuleHelp& sender)> INIFileRequired;

    bool Search(const std::string& text);
    bool SetExchangeVendor(const std::string& name);
    bool SetExchangeSubset(const std::string& name);
    void SetUModDir(const std::string& vendor, const std::string& value);
    void SetUModPath(const std::string& vendor, const std::string& value);
    void SetUModScript(const std::string& vendor, const std::string& value);

    bool IsInitialised();
    void Initialise();
    void SetCurrentWebSearch(TUModuleWebSearch* module);
    bool CheckINILoaded() const;

    TUModuleWebSearch* CurrentWebSearch() const { return currentWebSearch_; }
    TUModuleWebSearch* Module(const std::string& vendor) const;
    // The documentation servers the modules know (each module's Host).
    std::vector<std::string> ServerAddresses() const;
    const std::string& PendingExchangeSubset() const { return pendingExchangeSubset_; }
    BrowserPort& HelpDocument() const { return browser_; }

    // The controls, for the form and for tests.
    QLineEdit* SearchText() const { return searchText_; }
    QPushButton* SearchButton() const { return searchButton_; }
    QProgressBar* SearchAnimation() const { return searchAnimation_; }
    QButtonGroup* ExchangeVendor() const { return exchangeVendor_; }
    QComboBox* ExchangeSubset() const { return exchangeSubset_; }
    QPlainTextEdit* SearchHelpMemo() const { return searchHelpMemo_; }
    // The text of the selected vendor item ("" with none).
    std::string SelectedVendor() const;

    void SearchButtonClickHandler();
    void ExchangeVendorClickHandler();
    void ExchangeSubsetChangeHandler();

private:
    struct VendorItem {
        std::string vendorId;
        std::unique_ptr<TUModuleWebSearch> module;
    };

    void BuildLayout(QWidget* browserView);
    int VendorIndex(const std::string& vendorId) const;
    // Selects the vendor item in code; the selector reports a new selection
    // as a click whether the user or the code made it.
    void SelectVendorIndex(int index);
    void FillSubsetBox(const TUModuleWebSearch& module);
    void SelectSubsetItem(const std::string& name, bool firstWhenAbsent);

    BrowserPort& browser_;
    std::vector<VendorItem> vendors_;
    std::string helpINIFile_;
    std::string pendingExchangeSubset_;
    TUModuleWebSearch* currentWebSearch_ = nullptr;
    bool ignoreVendorClick_ = false;

    QWidget* controlPanel_ = nullptr;
    QGroupBox* searchGroup_ = nullptr;
    QLineEdit* searchText_ = nullptr;
    QProgressBar* searchAnimation_ = nullptr;
    QPushButton* searchButton_ = nullptr;
    QGroupBox* vendorGroup_ = nullptr;
    QButtonGroup* exchangeVendor_ = nullptr;
    QGroupBox* subsetGroup_ = nullptr;
    QComboBox* exchangeSubset_ = nullptr;
    QPlainTextEdit* searchHelpMemo_ = nullptr;
    QSplitter* panelSplitter_ = nullptr;
};

}  // namespace qorhelp
