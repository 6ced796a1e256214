#pragma once

#include "FormDialog.h"
#include "PreferencesSession.h"

#include "config/OrderingSettings.h"
#include "config/ServerSettings.h"
#include "config/TaxShipping.h"
#include "store/Rows.h"

#include <memory>
#include <vector>

namespace Ui {
class OrderingOptionsDialog;
class OrderFormListDialog;
class PostOrderDialog;
class OrderFieldDialog;
class SalesTaxDialog;
class ShippingDialog;
class ShippingValueDialog;
class ServerCgiDialog;
class SecureServerDialog;
class MerchantDialog;
class SecureServiceDialog;
} // namespace Ui

// The dialogs behind OrderServerDialogs.h's entry points.
namespace storemill::ui {

// CartOptions: the three order steps and the two billing services.
class OrderingOptionsDialog final : public FormDialog<config::CartOptionsForm> {
    Q_OBJECT
public:
    OrderingOptionsDialog(QWidget* owner, PreferencesSession& session);
    ~OrderingOptionsDialog() override;

protected:
    void Load(const config::CartOptionsForm& form) override;

private:
    void ApplyEnabling();

    std::unique_ptr<Ui::OrderingOptionsDialog> m_ui;
    PreferencesSession& m_session;
};

// frmInitialOrder and frmFinalOrder: a form's statement and its list of
// fields, which OK writes into the catalog at once.
class OrderFormListDialog final : public Dialog {
    Q_OBJECT
public:
    OrderFormListDialog(QWidget* owner, PreferencesSession& session, bool initialForm);
    ~OrderFormListDialog() override;

protected:
    bool Confirm() override;

private:
    void FillListBox();
    int SelectedRow() const;
    void Move(int by);
    void DeleteField();
    void EditField(bool existing);

    std::unique_ptr<Ui::OrderFormListDialog> m_ui;
    PreferencesSession& m_session;
    bool m_initialForm;
    std::vector<store::OrderFormField> m_fields;
    int m_selectedIndex = 0;
};

// frmPostOrder.
class PostOrderDialog final : public FormDialog<config::StatementForm> {
    Q_OBJECT
public:
    explicit PostOrderDialog(QWidget* owner);
    ~PostOrderDialog() override;

private:
    std::unique_ptr<Ui::PostOrderDialog> m_ui;
};

// prefFormFields: one field or group heading of an order form.
class OrderFieldDialog final : public FormDialog<config::OrderFieldForm> {
    Q_OBJECT
public:
    OrderFieldDialog(QWidget* owner, bool initialForm);
    ~OrderFieldDialog() override;

protected:
    void Load(const config::OrderFieldForm& form) override;

private:
    void ApplyTypeRule();

    std::unique_ptr<Ui::OrderFieldDialog> m_ui;
    bool m_initialForm;
};

// PrefSalesTax; the field list holds the regular order form fields.
class SalesTaxDialog final : public FormDialog<config::SalesTaxForm> {
    Q_OBJECT
public:
    SalesTaxDialog(QWidget* owner, const QStringList& fieldNames);
    ~SalesTaxDialog() override;

protected:
    void Load(const config::SalesTaxForm& form) override;

private:
    std::unique_ptr<Ui::SalesTaxDialog> m_ui;
};

// PrefShipping: the basis and the ranges, which OK writes into the catalog at once.
class ShippingDialog final : public Dialog {
    Q_OBJECT
public:
    ShippingDialog(QWidget* owner, PreferencesSession& session);
    ~ShippingDialog() override;

protected:
    bool Confirm() override;

private:
    void FillListBox();
    int SelectedRow() const;
    void EditRange(bool existing);
    void DeleteRange();
    config::ShippingUnits Units() const;

    std::unique_ptr<Ui::ShippingDialog> m_ui;
    PreferencesSession& m_session;
    std::vector<config::ShippingRange> m_ranges;
    int m_selectedIndex = 0;
};

// prefShippingValue: one range.
class ShippingValueDialog final : public FormDialog<config::ShippingValueForm> {
    Q_OBJECT
public:
    ShippingValueDialog(QWidget* owner, const config::ShippingUnits& units);
    ~ShippingValueDialog() override;

protected:
    void Load(const config::ShippingValueForm& form) override;

private:
    void ApplyLabelRule();

    std::unique_ptr<Ui::ShippingValueDialog> m_ui;
    config::ShippingUnits m_units;
};

// PrefCGIServer. Its checks ask questions on the way, so it settles the form
// itself rather than through a plain Validate.
class ServerCgiDialog final : public Dialog {
    Q_OBJECT
public:
    // keyPath and storeName are where and for whom Create Billing Key makes a key pair.
    ServerCgiDialog(QWidget* owner, const config::ServerCgiForm& form, QString keyPath = QString(),
                    QString storeName = QString());
    ~ServerCgiDialog() override;

    // The checked form, after OK.
    const config::ServerCgiForm& Form() const { return m_form; }

protected:
    bool Confirm() override;

private:
    void ApplyFrameRule();
    void CreateBillingKey();

    std::unique_ptr<Ui::ServerCgiDialog> m_ui;
    config::ServerCgiForm m_form;
    QString m_keyPath;
    QString m_storeName;
};

// PrefSecServer.
class SecureServerDialog final : public FormDialog<config::SecureServerForm> {
    Q_OBJECT
public:
    explicit SecureServerDialog(QWidget* owner);
    ~SecureServerDialog() override;

private:
    std::unique_ptr<Ui::SecureServerDialog> m_ui;
};

// frmMerchant: the chosen service's captions over the one set of fields.
class MerchantDialog final : public FormDialog<config::MerchantForm> {
    Q_OBJECT
public:
    explicit MerchantDialog(QWidget* owner);
    ~MerchantDialog() override;

protected:
    void Load(const config::MerchantForm& form) override;

private:
    void ShowService();
    void ApplyVersionRule();

    std::unique_ptr<Ui::MerchantDialog> m_ui;
};

// frmTrivexSecure.
class SecureServiceDialog final : public FormDialog<config::SecureServiceForm> {
    Q_OBJECT
public:
    explicit SecureServiceDialog(QWidget* owner);
    ~SecureServiceDialog() override;

private:
    std::unique_ptr<Ui::SecureServiceDialog> m_ui;
};

// The forms the dialogs open on, from the session's working copy.
config::CartOptionsForm CartOptionsFrom(const config::PreferencesDraft& draft);
config::SalesTaxForm SalesTaxFrom(const config::PreferencesDraft& draft);
config::ServerCgiForm ServerCgiFrom(const config::PreferencesDraft& draft);
config::SecureServerForm SecureServerFrom(const config::PreferencesDraft& draft);
config::MerchantForm MerchantFrom(const config::PreferencesDraft& draft);
config::SecureServiceForm SecureServiceFrom(const config::PreferencesDraft& draft);

// The sub-dialogs of Ordering Options; each edits the session's working copy.
bool EditOrderForm(PreferencesSession& session, bool initialForm); // frmInitialOrder, frmFinalOrder
bool EditPostOrder(PreferencesSession& session);                   // frmPostOrder
bool EditMerchant(PreferencesSession& session);                    // frmMerchant
bool EditSecureService(PreferencesSession& session);               // frmTrivexSecure

} // namespace storemill::ui
