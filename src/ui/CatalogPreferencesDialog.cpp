/*
 * Builds the Catalog Preferences dialog from five tabs that all edit one PreferencesDraft built
 * from the document's preferences, either through bound form fields or through sub dialogs that
 * share a PreferencesSession. Load fills the tabs from the draft, and Form gathers the three bound
 * tabs back into a CatalogPreferencesForm. Confirm stores the appearance tab, validates, applies
 * the form to the draft, may offer a billing key pair, and then writes the draft to the document
 * in one guarded change before the restart notice and the image resampling offer. Rules on the
 * shopping cart tab grey the controls that depend on ordering, cookies, shipping and sales tax.
 * The menu command first converts the stored preference types once per program run, with progress
 * in the main window's panel.
 */
#include "CatalogPreferencesDialog.h"

#include "AppearancePage.h"
#include "CommandSupport.h"
#include "FormDialog.h"
#include "MainWindow.h"
#include "OrderServerDialogs.h"
#include "PagePreferenceDialogs.h"
#include "PublishingAdvancedDialog.h"
#include "StorePathDialog.h"
#include "ui_PrefAdministrationPage.h"
#include "ui_PrefPreferencesPage.h"
#include "ui_PrefPublishingPage.h"
#include "ui_PrefShoppingCartPage.h"

#include "config/BillingKeys.h"
#include "config/OrderTables.h"
#include "editing/ResamplePhotos.h"
#include "shell/AppState.h"
#include "store/CatalogDocument.h"
#include "store/PreferenceTypes.h"

#include <QApplication>
#include <QLabel>
#include <QProgressBar>
#include <QTabBar>
#include <QTabWidget>

#include <algorithm>

namespace storemill::ui {

using config::CatalogPreferencesForm;
using store::Pref;

// --- The tabs ------------------------------------------------------------------

class AdministrationPage final : public DesignedPage<CatalogPreferencesForm, Ui::PrefAdministrationPage> {
public:
    // Each Bind pairs a box with a form field, so the page's Load and Store copy between the two.
    explicit AdministrationPage(QWidget* parent) : DesignedPage(parent) {
        Bind(m_ui.txtStoreName, &CatalogPreferencesForm::storeName);
        Bind(m_ui.txtAdminEmail, &CatalogPreferencesForm::adminEmail);
        Bind(m_ui.txtHtmlFile, &CatalogPreferencesForm::htmlFile);
        Bind(m_ui.txtCompanyName, &CatalogPreferencesForm::companyName);
        Bind(m_ui.txtCompanyAddress, &CatalogPreferencesForm::companyAddress);
        Bind(m_ui.txtCompanyAddress2, &CatalogPreferencesForm::companyAddress2);
        Bind(m_ui.txtCompanyCity, &CatalogPreferencesForm::companyCity);
        Bind(m_ui.txtCompanyState, &CatalogPreferencesForm::companyStateProvince);
        Bind(m_ui.txtCompanyZip, &CatalogPreferencesForm::companyZipCode);
        Bind(m_ui.txtCompanyCountry, &CatalogPreferencesForm::companyCountry);
        Bind(m_ui.txtCompanyPhone, &CatalogPreferencesForm::companyPhone);
        Bind(m_ui.txtCompanyFax, &CatalogPreferencesForm::companyFax);
    }
    Ui::PrefAdministrationPage& Controls() { return m_ui; }
};

class PreferencesButtonsPage final : public QWidget {
public:
    // A plain widget, since it binds no fields; the dialog wires its buttons to sub dialogs.
    explicit PreferencesButtonsPage(QWidget* parent) : QWidget(parent) { m_ui.setupUi(this); }
    Ui::PrefPreferencesPage& Controls() { return m_ui; }

private:
    Ui::PrefPreferencesPage m_ui;
};

class ShoppingCartPage final : public DesignedPage<CatalogPreferencesForm, Ui::PrefShoppingCartPage> {
public:
    explicit ShoppingCartPage(QWidget* parent) : DesignedPage(parent) {
        Bind(m_ui.chkOrderEnabled, &CatalogPreferencesForm::orderEnabled);
        Bind(m_ui.txtOrderEmail, &CatalogPreferencesForm::orderEmail);
        Bind(m_ui.chkUseCookies, &CatalogPreferencesForm::orderUseCookies);
        Bind(m_ui.txtCartsDays, &CatalogPreferencesForm::cartsDays);
        Bind(m_ui.chkEnableShipping, &CatalogPreferencesForm::enableShipping);
        Bind(m_ui.chkEnableSalesTax, &CatalogPreferencesForm::enableSalesTax);
    }
    Ui::PrefShoppingCartPage& Controls() { return m_ui; }
};

class PublishingPage final : public DesignedPage<CatalogPreferencesForm, Ui::PrefPublishingPage> {
public:
    explicit PublishingPage(QWidget* parent) : DesignedPage(parent) {
        Bind(m_ui.txtRemoteServer, &CatalogPreferencesForm::remoteServer);
        Bind(m_ui.txtLoginName, &CatalogPreferencesForm::loginName);
        Bind(m_ui.txtPassword, &CatalogPreferencesForm::password);
        Bind(m_ui.txtPublishPath, &CatalogPreferencesForm::publishPath);
        Bind(m_ui.txtCgiPath, &CatalogPreferencesForm::cgiPath);
        Bind(m_ui.txtCgiUrl, &CatalogPreferencesForm::cgiUrl);
        Bind(m_ui.txtHtmlPath, &CatalogPreferencesForm::htmlPath);
        Bind(m_ui.txtHtmlUrl, &CatalogPreferencesForm::htmlUrl);
        // The boxes drop surrounding blanks as they are typed; the CGI web
        // address keeps what is typed until it is stored.
        for (QLineEdit* box : {m_ui.txtRemoteServer, m_ui.txtLoginName, m_ui.txtPassword, m_ui.txtPublishPath,
                               m_ui.txtCgiPath, m_ui.txtHtmlPath, m_ui.txtHtmlUrl})
            connect(box, &QLineEdit::textEdited, box, [box](const QString& text) {
                // Only typing trims: setText does not emit textEdited, so loaded values and this
                // handler's own setText are left alone and cannot call it again. Example:
                // "ftp.host " with the cursor at 9 becomes "ftp.host" with the cursor clamped to
                // 8.
                const QString trimmed = text.trimmed();
                if (trimmed != text) {
                    const int cursor = std::min<int>(box->cursorPosition(), trimmed.size());
                    box->setText(trimmed);
                    box->setCursorPosition(cursor);
                }
            });
    }
    Ui::PrefPublishingPage& Controls() { return m_ui; }
};

// --- The dialog ----------------------------------------------------------------

namespace {

// Help topics in tab order; HelpTopic indexes them by the current tab, so they must follow the
// order in which the tabs are added below.
const char* const kTabTopics[] = {"catalog-preferences", "catalog-preferences-pages",
                                  "catalog-preferences-appearance", "catalog-preferences-cart",
                                  "catalog-preferences-server"};

void SetEnabled(std::initializer_list<QWidget*> widgets, bool enabled) {
    for (QWidget* widget : widgets)
        widget->setEnabled(enabled);
}

} // namespace

CatalogPreferencesDialog::CatalogPreferencesDialog(QWidget* owner, store::CatalogDocument& document)
    : Dialog(owner, QString::fromLatin1(kTabTopics[0])), m_document(document),
      m_draft(config::PreferencesDraft::From(document.Prefs())), m_session{this, m_draft, document} {
    setObjectName(QStringLiteral("frmPref"));
    setWindowTitle(QStringLiteral("Catalog Preferences"));
    QTabWidget* tabs = UseTabbedLayout(QStringLiteral("tabPreferences"));
    m_administration = new AdministrationPage(tabs);
    m_preferences = new PreferencesButtonsPage(tabs);
    m_appearance = new AppearancePage(m_session, tabs);
    m_cart = new ShoppingCartPage(tabs);
    m_publishing = new PublishingPage(tabs);
    tabs->addTab(m_administration, QStringLiteral("&Administration"));
    tabs->addTab(m_preferences, QStringLiteral("&Preferences"));
    tabs->addTab(m_appearance, QStringLiteral("Appearance"));
    tabs->addTab(m_cart, QStringLiteral("&Shopping Cart"));
    // "&&" shows a plain ampersand in the tab caption.
    tabs->addTab(m_publishing, QStringLiteral("Publishing && Server Config"));
    // Every tab's caption in view, and room for the long captions of the
    // server boxes beside their boxes.
    tabs->setMinimumWidth(std::max(700, tabs->tabBar()->sizeHint().width() + 24));

    Ui::PrefAdministrationPage& administration = m_administration->Controls();
    connect(administration.cmdBrowse, &QPushButton::clicked, this,
            &CatalogPreferencesDialog::BrowseStoreFront);

    Ui::PrefPreferencesPage& preferences = m_preferences->Controls();
    // Each entry pairs a button with the sub dialog it opens on the shared session. The click
    // handler ignores the bool the sub dialog returns.
    const std::pair<QPushButton*, bool (*)(PreferencesSession&)> subDialogs[] = {
        {preferences.cmdMeta, EditMetaTags},
        {preferences.cmdInitialPage, EditInitialPage},
        {preferences.cmdCategoryPages, EditCategoryPages},
        {preferences.cmdItemPages, EditItemPages},
        {preferences.cmdImageSettings, EditImageSettings},
        {preferences.cmdInternational, EditInternational},
        {m_cart->Controls().cmdOrderOptions, EditOrderingOptions},
        {m_cart->Controls().cmdShipping, EditShipping},
        {m_cart->Controls().cmdSalesTax, EditSalesTax},
        {m_publishing->Controls().cmdServerCgi, EditServerAndCgi},
        {m_publishing->Controls().cmdSecurity, EditSecurity},
    };
    for (const auto& [button, edit] : subDialogs)
        connect(button, &QPushButton::clicked, this, [this, edit = edit] { edit(m_session); });

    Ui::PrefShoppingCartPage& cart = m_cart->Controls();
    // The merchant's clicks change what the item pages link to; filling the
    // dialog does not.
    connect(cart.chkOrderEnabled, &QCheckBox::clicked, this, [this] {
        // m_formLoad is true only while Load runs.
        if (!m_formLoad)
            config::MarkItemPagesForUpdate(m_draft);
        ApplyOrderingRule();
    });
    connect(cart.chkUseCookies, &QCheckBox::clicked, this, [this] {
        if (!m_formLoad)
            config::MarkItemPagesForUpdate(m_draft);
        ApplyCookieRule();
    });
    // toggled, unlike clicked, also fires when Load sets these boxes, so the greying follows the
    // loaded values without marking item pages.
    for (QCheckBox* box : {cart.chkEnableShipping, cart.chkEnableSalesTax})
        connect(box, &QCheckBox::toggled, this, &CatalogPreferencesDialog::ApplyOrderingRule);
    // Room for five digits plus a margin.
    cart.txtCartsDays->setMaximumWidth(
        cart.txtCartsDays->fontMetrics().horizontalAdvance(QStringLiteral("00000")) + 12);

    connect(m_publishing->Controls().cmdAdvanced, &QPushButton::clicked, this,
            &CatalogPreferencesDialog::EditAdvancedPublishing);
    Load();
}

CatalogPreferencesDialog::~CatalogPreferencesDialog() = default;

QString CatalogPreferencesDialog::HelpTopic() const {
    const int tab = Tabs() ? Tabs()->currentIndex() : 0;
    // clamp keeps the index inside the five topics; a missing tab widget or no current tab (-1)
    // gives the first topic.
    return QString::fromLatin1(kTabTopics[std::clamp(tab, 0, static_cast<int>(std::size(kTabTopics)) - 1)]);
}

void CatalogPreferencesDialog::Load() {
    // Set so the click handlers skip marking item pages while the boxes are filled; the
    // lowered-size flag starts each load cleared.
    m_formLoad = true;
    m_draft.imageSizeLowered = false;
    // The dialog always opens on the administration tab.
    Tabs()->setCurrentIndex(config::kAdministrationTab);
    m_appearance->Load();
    // Cleared after the appearance tab loads, so only later changes ask for a restart.
    m_draft.restartNeeded = false;
    const CatalogPreferencesForm form = config::CatalogPreferencesFrom(m_draft, m_document.Path());
    m_administration->Load(form);
    m_cart->Load(form);
    m_publishing->Load(form);
    // Clicks do not fire while loading, so the enabling rules are run once explicitly over the
    // loaded values.
    ApplyOrderingRule();
    m_formLoad = false;
}

CatalogPreferencesForm CatalogPreferencesDialog::Form() const {
    // The appearance tab is not part of the form; Confirm stores it separately.
    CatalogPreferencesForm form;
    m_administration->Store(form);
    m_cart->Store(form);
    m_publishing->Store(form);
    return form;
}

void CatalogPreferencesDialog::ApplyOrderingRule() {
    Ui::PrefShoppingCartPage& cart = m_cart->Controls();
    const bool ordering = cart.chkOrderEnabled->isChecked();
    SetEnabled({cart.lblOrderEmail, cart.txtOrderEmail, cart.lblOrderEmailNote, cart.chkUseCookies,
                cart.fraOrdering, cart.lblOrderingDescription, cart.cmdOrderOptions, cart.chkEnableShipping,
                cart.chkEnableSalesTax},
               ordering);
    // Example: with ordering on and shipping off, the shipping button is grey while the sales tax
    // button follows its own box.
    SetEnabled({cart.cmdShipping, cart.lblShippingDescription},
               ordering && cart.chkEnableShipping->isChecked());
    SetEnabled({cart.cmdSalesTax, cart.lblSalesTaxDescription},
               ordering && cart.chkEnableSalesTax->isChecked());
    // The server boxes matter only for the order scripts; the publishing
    // boxes stay open either way.
    m_publishing->Controls().fraServer->setEnabled(ordering);
    ApplyCookieRule();
}

void CatalogPreferencesDialog::ApplyCookieRule() {
    Ui::PrefShoppingCartPage& cart = m_cart->Controls();
    // The days box opens only when ordering and cookies are both on.
    const bool days = cart.chkOrderEnabled->isChecked() && cart.chkUseCookies->isChecked();
    SetEnabled({cart.txtCartsDays, cart.lblCartsDaysEnd}, days);
}

void CatalogPreferencesDialog::BrowseStoreFront() {
    QLineEdit* box = m_administration->Controls().txtHtmlFile;
    // The sub dialog edits a form built from the box's text and the application directory; the box
    // changes only when it is accepted.
    config::StorePathForm form = config::StorePathFrom(box->text(), shell::App().appDir);
    if (StorePathDialog::Edit(this, form))
        box->setText(config::StorePathResult(form));
}

void CatalogPreferencesDialog::EditAdvancedPublishing() {
    // The draft takes the advanced settings only when the sub dialog is accepted.
    config::PublishingAdvancedForm form = config::PublishingAdvancedFrom(m_draft);
    if (PublishingAdvancedDialog::Edit(this, form))
        config::ApplyPublishingAdvanced(form, m_draft);
}

void CatalogPreferencesDialog::ShowCheckFailure(const shell::Failure& failure) {
    // A copy, so that only the shown control name changes and the checks below still test the
    // original.
    shell::Failure shown = failure;
    // The margin boxes belong to the appearance tab, which names them itself.
    if (failure.control == QLatin1String(config::kTopMarginControl) ||
        failure.control == QLatin1String(config::kLeftMarginControl)) {
        QWidget* box = failure.control == QLatin1String(config::kTopMarginControl)
                           ? m_appearance->TopMarginBox()
                           : m_appearance->LeftMarginBox();
        // A missing margin box leaves the control name empty.
        shown.control = box ? box->objectName() : QString();
    }
    ShowFailure(shown);
    // A payment setting without its account: the merchant goes straight to
    // the dialog that holds it.
    if (failure.control == QLatin1String(config::kOrderOptionsControl))
        EditOrderingOptions(m_session);
}

bool CatalogPreferencesDialog::Confirm() {
    // When the element being edited on the appearance tab cannot be stored, the dialog stays open.
    if (!m_appearance->StoreCurrentElement())
        return false;
    m_appearance->Store();
    const CatalogPreferencesForm form = Form();
    // Validation comes before ApplyCatalogPreferences, so a rejected form is not applied to the
    // draft.
    if (const std::optional<shell::Failure> failure = config::Validate(form, m_draft)) {
        ShowCheckFailure(*failure);
        return false;
    }
    config::ApplyCatalogPreferences(form, m_draft);
    // The key pair is offered before the write, so a created certificate path goes into the same
    // change.
    if (form.orderEnabled)
        OfferBillingKeyPair();
    const bool written = RunGuarded(
        [&] { m_document.ChangePreferences([&](store::Preferences& stored) { m_draft.WriteTo(stored); }); });
    // A failed write keeps the dialog open with the draft as it is.
    if (!written)
        return false;
    // std::exchange reads and clears the flag in one step, so the notice shows once per request.
    if (std::exchange(m_draft.restartNeeded, false))
        shell::ShowMessage(
            QStringLiteral("Some changes you have made will take effect the next time you start "
                           "Storemill"),
            QStringLiteral("Restart Program"), shell::Icon::Information);
    // Resampling comes after the write, so it reads the new size limits from the document.
    if (m_draft.imageSizeLowered)
        ResampleImages();
    return true;
}

void CatalogPreferencesDialog::OfferBillingKeyPair() {
    // Nothing is offered when a certificate is already set, when the final order form does not ask
    // for card data, or when no key path comes from the catalog path.
    if (!m_draft.Text(Pref::ServerBillingCertificate).trimmed().isEmpty() ||
        !config::FinalFormAsksForCardData(m_document))
        return;
    const QString keyPath = config::BillingKeyPath(m_document.Path());
    if (keyPath.isEmpty())
        return;
    const shell::Answer answer = shell::AskQuestion(
        QStringLiteral(
            "The order form asks for card data, but no billing certificate is set up, so the order "
            "scripts can keep only the last four digits of a card number. Would you like to create "
            "a billing key pair for this catalog now?"),
        QStringLiteral("Billing Key"), shell::Buttons::YesNo, shell::Icon::Question, shell::Answer::No);
    if (answer != shell::Answer::Yes)
        return;
    // The certificate path is set only when the key pair was created.
    if (CreateBillingKey(keyPath, m_draft.Text(Pref::StoreName), {}))
        m_draft.Set(Pref::ServerBillingCertificate, config::BillingCertificatePath(keyPath));
}

void CatalogPreferencesDialog::ResampleImages() {
    const shell::Answer answer = shell::AskQuestion(
        QStringLiteral("You have set the stored image size to a lower value, would you like to check for and "
                       "covert all existing images for this catalog to conform to these new specifications?"),
        QStringLiteral("Resample all images?"), shell::Buttons::YesNo, shell::Icon::Question,
        shell::Answer::No);
    if (answer != shell::Answer::Yes)
        return;
    const store::Preferences& stored = m_document.Prefs();
    // The limits come from the preferences just written.
    const imaging::Size limit{static_cast<int>(stored.Int(Pref::PreferencesImportImagesMaxWidth)),
                              static_cast<int>(stored.Int(Pref::PreferencesImportImagesMaxHeight))};
    bool done = false;
    {
        // The wait cursor covers only the resampling and is restored before the completion
        // message.
        const WaitCursor wait;
        done = RunGuarded([&] {
            // The callback handles pending events except user input, so windows repaint during the
            // run while clicks and keys wait.
            editing::ResampleStoredPhotos(
                m_document, limit, [] { QApplication::processEvents(QEventLoop::ExcludeUserInputEvents); });
        });
    }
    if (done)
        shell::ShowMessage(QStringLiteral("Image convertion complete!"),
                           QStringLiteral("Resample all images?"), shell::Icon::Information);
}

bool EditCatalogPreferences(QWidget* owner, store::CatalogDocument& document) {
    CatalogPreferencesDialog dialog(owner, document);
    // true when the dialog ends accepted.
    return dialog.exec() == QDialog::Accepted;
}

// --- The menu command ------------------------------------------------------------

namespace {

// The main window's progress panel, in place of the item sort list while it
// is shown.
class ProgressPanel {
public:
    // Missing named children are skipped. The destructor hides the panel again, so the sort
    // controls come back even when the guarded work fails.
    ProgressPanel(QWidget& window, const QString& text) : m_window(window) {
        Show(true);
        if (auto* label = m_window.findChild<QLabel*>(QStringLiteral("lblProgress")))
            label->setText(text);
        Set(0, 1);
    }
    ~ProgressPanel() { Show(false); }
    void Set(int done, int total) {
        if (auto* bar = m_window.findChild<QProgressBar*>(QStringLiteral("prgProgress")))
            bar->setValue(total > 0 ? std::min(100, done * 100 / total) : 0);
        // repaint draws at once rather than waiting for the event loop.
        m_window.repaint();
    }

private:
    void Show(bool shown) {
        for (const char* name : {"lblSortBy", "cboSort"}) {
            if (auto* widget = m_window.findChild<QWidget*>(QString::fromLatin1(name)))
                widget->setVisible(!shown);
        }
        if (auto* panel = m_window.findChild<QWidget*>(QStringLiteral("fraProgress")))
            panel->setVisible(shown);
    }
    QWidget& m_window;
};

} // namespace

void CatalogPreferencesCommand(MainWindow& window) {
    store::CatalogDocument* document = PreparedDocument(window);
    if (!document)
        return;
    // Once per program run, whichever catalog is open then.
    static bool typesConverted = false;
    if (!typesConverted) {
        const WaitCursor wait;
        // The panel lives only inside this block, so it is hidden before the dialog opens.
        ProgressPanel panel(window, QStringLiteral("Initializing Preferences"));
        typesConverted = RunGuarded([&] {
            store::ConvertPreferenceTypes(*document, [&](int done, int total) { panel.Set(done, total); });
        });
    }
    // The dialog's answer is not used here.
    EditCatalogPreferences(&window, *document);
}

} // namespace storemill::ui
