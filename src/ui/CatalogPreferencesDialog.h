#pragma once

#include "Dialog.h"
#include "PreferencesSession.h"

#include "config/CatalogPreferences.h"

namespace storemill::store {
class CatalogDocument;
}

namespace storemill::ui {

class AppearancePage;
class AdministrationPage;
class PreferencesButtonsPage;
class ShoppingCartPage;
class PublishingPage;
class MainWindow;

// The catalog preferences (frmPref): five tabs over a working copy of the
// whole preferences record, which its sub-dialogs edit too. OK checks the
// copy and writes it in one edit of the record; Cancel drops it.
class CatalogPreferencesDialog final : public Dialog {
    Q_OBJECT
public:
    CatalogPreferencesDialog(QWidget* owner, store::CatalogDocument& document);
    ~CatalogPreferencesDialog() override;

    // The working copy, as the tabs and sub-dialogs left it.
    const config::PreferencesDraft& Draft() const { return m_draft; }
    // The help topic follows the tab on show.
    QString HelpTopic() const override;

protected:
    bool Confirm() override;

private:
    void Load();
    config::CatalogPreferencesForm Form() const;
    // Enables the cart's and the server's controls by "Enable online ordering
    // for this catalog", and each switch's button by its switch.
    void ApplyOrderingRule();
    void ApplyCookieRule();
    void BrowseStoreFront();
    void EditAdvancedPublishing();
    void ShowCheckFailure(const shell::Failure& failure);
    void ResampleImages();
    // With card data on the final order form and no billing certificate,
    // offers to create the catalog's key pair and use its certificate.
    void OfferBillingKeyPair();

    store::CatalogDocument& m_document;
    config::PreferencesDraft m_draft;
    PreferencesSession m_session;
    AdministrationPage* m_administration = nullptr;
    PreferencesButtonsPage* m_preferences = nullptr;
    AppearancePage* m_appearance = nullptr;
    ShoppingCartPage* m_cart = nullptr;
    PublishingPage* m_publishing = nullptr;
    bool m_formLoad = false; // filling the controls: clicks are not the merchant's
};

// Shows the catalog preferences over owner for the open catalog. True when
// they were confirmed and written.
bool EditCatalogPreferences(QWidget* owner, store::CatalogDocument& document);

// Catalog > Preferences...: the first time in a program run the stored
// values are brought into their fields' types (shown in the window's
// progress panel), then the dialog opens.
void CatalogPreferencesCommand(MainWindow& window);

} // namespace storemill::ui
