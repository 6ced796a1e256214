/*
 * Builds the modal dialogs of the ordering part of the preferences: the ordering switches, the
 * initial and final order form field lists, the post-order statement, sales tax, shipping ranges,
 * server and script paths, the secure server, the merchant service and the secure order service.
 * Each Edit function reads a form struct out of the session's draft, runs its dialog and writes
 * the form back into the draft only when the dialog is accepted, so a cancel leaves the draft as
 * it was. The field list and shipping dialogs also hold a working copy of rows read from the
 * session's document and write that copy back to the document in Confirm. The ordering options
 * dialog opens the other dialogs over itself and passes them the same draft and document.
 */
#include "OrderServerDialogs.h"

#include "OrderServerWindows.h"
#include "ui_MerchantDialog.h"
#include "ui_OrderFieldDialog.h"
#include "ui_OrderFormListDialog.h"
#include "ui_OrderingOptionsDialog.h"
#include "ui_PostOrderDialog.h"
#include "ui_SalesTaxDialog.h"
#include "ui_SecureServerDialog.h"
#include "ui_SecureServiceDialog.h"
#include "ui_ServerCgiDialog.h"
#include "ui_ShippingDialog.h"
#include "ui_ShippingValueDialog.h"

#include "config/BillingKeys.h"
#include "config/OrderTables.h"
#include "shell/Desktop.h"
#include "shell/Paths.h"
#include "shell/Text.h"
#include "store/CatalogDocument.h"

#include <QDir>
#include <QHeaderView>
#include <QRegularExpression>
#include <QTreeWidget>

#include <utility>

namespace storemill::ui {

using store::Pref;

namespace {

// Twips as the list column widths are given, at 15 twips to the pixel.
constexpr int Twips(int twips) {
    // Integer division drops the remainder: 4000 twips give 266 pixels, 1000 give 66, 1100 give 73
    // and 1600 give 106.
    return twips / 15;
}

// Sets up a list as a table with one column per heading. If widths has fewer entries than
// headings, the later columns keep their default width.
void SetColumns(QTreeWidget* list, const QStringList& headings, const std::vector<int>& widths) {
    list->setColumnCount(static_cast<int>(headings.size()));
    list->setHeaderLabels(headings);
    for (size_t i = 0; i < widths.size(); ++i)
        list->setColumnWidth(static_cast<int>(i), widths[i]);
    // Only one row can be chosen, so the list's current item is the one row that Edit, Delete and
    // Move act on.
    list->setSelectionMode(QAbstractItemView::SingleSelection);
}

// Sizes a dialog whose long notes wrap so that every line of them shows: the
// plain size hint would measure them as single lines.
void FitWrappedNotes(QDialog* dialog) {
    const int width = std::max(dialog->minimumWidth(), dialog->sizeHint().width());
    // heightForWidth gives -1 when the layout has no width-dependent height; the dialog is then
    // left at its own size rather than resized to a zero or negative height.
    if (const int height = dialog->heightForWidth(width); height > 0)
        dialog->resize(width, height);
}

// A multi-line box that takes no more than limit characters, as a line box
// with a maximum length does.
void LimitLength(QPlainTextEdit* box, int limit) {
    // The check runs after every change, pasted text included. A paste that takes a 10-character
    // limit to 15 characters keeps the first 10.
    QObject::connect(box, &QPlainTextEdit::textChanged, box, [box, limit] {
        if (box->toPlainText().size() <= limit)
            return;
        // Without the blocker, setPlainText would emit textChanged again and re-enter this
        // handler.
        const QSignalBlocker blocker(box);
        box->setPlainText(box->toPlainText().left(limit));
        // setPlainText moves the caret back to the start, so it is sent to the end, where typing
        // had left it.
        box->moveCursor(QTextCursor::End);
    });
}

void EnableAll(std::initializer_list<QWidget*> widgets, bool enabled) {
    for (QWidget* widget : widgets)
        widget->setEnabled(enabled);
}

} // namespace

// ---------------------------------------------------------------------------
// Ordering Options

OrderingOptionsDialog::OrderingOptionsDialog(QWidget* owner, PreferencesSession& session)
    : FormDialog(owner, QStringLiteral("ordering-options")),
      m_ui(std::make_unique<Ui::OrderingOptionsDialog>()), m_session(session) {
    m_ui->setupUi(this);
    // Command1, Command2 and SSCommand13 are handed to the Dialog base, which handles them as the
    // dialog's buttons.
    UseButtons(m_ui->Command1, m_ui->Command2, m_ui->SSCommand13);
    Bind(m_ui->chkMerchant, &config::CartOptionsForm::usePaymentProcessor);
    Bind(m_ui->chkSecure, &config::CartOptionsForm::useSecureServer);
    // Each check box change recomputes which controls are enabled, because what is enabled depends
    // on both boxes together.
    connect(m_ui->chkMerchant, &QCheckBox::toggled, this, &OrderingOptionsDialog::ApplyEnabling);
    connect(m_ui->chkSecure, &QCheckBox::toggled, this, &OrderingOptionsDialog::ApplyEnabling);
    // The sub-dialogs open over this one but edit the same working copy.
    auto over = [this] { return PreferencesSession{this, m_session.draft, m_session.document}; };
    connect(m_ui->cmdInitial, &QPushButton::clicked, this, [this, over] {
        PreferencesSession session = over();
        // The second argument chooses the initial form (true) or the final form (false); the same
        // dialog class serves both.
        EditOrderForm(session, true);
    });
    connect(m_ui->cmdFinal, &QPushButton::clicked, this, [this, over] {
        PreferencesSession session = over();
        EditOrderForm(session, false);
    });
    connect(m_ui->cmdPost, &QPushButton::clicked, this, [this, over] {
        PreferencesSession session = over();
        EditPostOrder(session);
    });
    connect(m_ui->cmdMerchant, &QPushButton::clicked, this, [this, over] {
        PreferencesSession session = over();
        EditMerchant(session);
    });
    connect(m_ui->cmdSecure, &QPushButton::clicked, this, [this, over] {
        PreferencesSession session = over();
        EditSecureService(session);
    });
}

OrderingOptionsDialog::~OrderingOptionsDialog() = default;

void OrderingOptionsDialog::Load(const config::CartOptionsForm& form) {
    // The base Load sets the check boxes from the form. ApplyEnabling is then called directly,
    // because a box whose state does not change emits no toggled signal and the enabling would
    // otherwise not be set.
    FormDialog::Load(form);
    ApplyEnabling();
}

void OrderingOptionsDialog::ApplyEnabling() {
    // The enabling rules live in config::EnablingOf; this method only applies its result to the
    // widgets, each label together with its button.
    const config::CartOptionsEnabling enabling =
        config::EnablingOf({m_ui->chkMerchant->isChecked(), m_ui->chkSecure->isChecked()});
    Ui::OrderingOptionsDialog& ui = *m_ui;
    EnableAll({ui.lblFinalHead, ui.lblFinalDesc, ui.cmdFinal, ui.lblPostHead, ui.lblPostDesc, ui.cmdPost},
              enabling.finalAndPostForms);
    ui.chkMerchant->setEnabled(enabling.merchantBox);
    ui.chkSecure->setEnabled(enabling.secureBox);
    EnableAll({ui.cmdMerchant, ui.lblMerchantDesc}, enabling.merchantButton);
    EnableAll({ui.cmdSecure, ui.lblSecureDesc}, enabling.secureButton);
}

config::CartOptionsForm CartOptionsFrom(const config::PreferencesDraft& draft) {
    // Fields go in the order CartOptionsForm declares them: the payment processor switch first,
    // then the secure server switch.
    return {draft.Bool(Pref::OrderUsePaymentProcessor), draft.Bool(Pref::UseTrivexSecureServer)};
}

bool EditOrderingOptions(PreferencesSession& session) {
    config::CartOptionsForm form = CartOptionsFrom(session.draft);
    // Run shows the dialog with the form loaded and fills the form from it only on OK. A false
    // result returns at once and leaves the draft unchanged.
    if (!FormDialog<config::CartOptionsForm>::Run<OrderingOptionsDialog>(session.owner, form, session))
        return false;
    session.draft.Set(Pref::OrderUsePaymentProcessor, form.usePaymentProcessor);
    session.draft.Set(Pref::UseTrivexSecureServer, form.useSecureServer);
    return true;
}

// ---------------------------------------------------------------------------
// Initial and final order forms

OrderFormListDialog::OrderFormListDialog(QWidget* owner, PreferencesSession& session, bool initialForm)
    : Dialog(owner, QStringLiteral("order-forms")), m_ui(std::make_unique<Ui::OrderFormListDialog>()),
      m_session(session), m_initialForm(initialForm) {
    m_ui->setupUi(this);
    UseButtons(m_ui->Command1, m_ui->Command2, m_ui->SSCommand13);
    // The word is put into the statement label and the fields note, so one dialog layout serves
    // both forms.
    const QString form = initialForm ? QStringLiteral("initial") : QStringLiteral("final");
    setObjectName(initialForm ? QStringLiteral("frmInitialOrder") : QStringLiteral("frmFinalOrder"));
    setWindowTitle(initialForm ? QStringLiteral("Initial Order Form") : QStringLiteral("Final Order Form"));
    m_ui->lblStatement->setText(QStringLiteral("Statement displayed on %1 order form:").arg(form));
    m_ui->lblStatementNote->setText(
        initialForm
            ? QStringLiteral("The information entered here will be displayed on the initial order form.  "
                             "This can be information your customer should read prior to finalizing "
                             "their order.")
            : QStringLiteral("The information specified here will be displayed on the final order form. "
                             "This can be information your customer should read prior to completing "
                             "their order."));
    m_ui->lblFieldsNote->setText(
        QStringLiteral("These settings define what fields are displayed on the %1 order "
                       "form, in what order they are displayed and which fields the "
                       "customer is required to complete.")
            .arg(form));
    SetColumns(m_ui->lstFields,
               {QStringLiteral("Field Name"), QStringLiteral("Required"), QStringLiteral("Field Size"),
                QStringLiteral("Max Length")},
               {Twips(4000), Twips(1000), Twips(1000), Twips(1000)});
    // The statement comes from the draft, while the fields come from the document; Confirm writes
    // each back to where it came from.
    m_ui->txtStatement->setPlainText(
        m_session.draft.Text(initialForm ? Pref::OrderInitialFormStatement : Pref::OrderFormStatement));
    m_fields = config::ReadOrderFields(m_session.document, initialForm);
    // The move buttons follow the current row. MoveButtonsFor takes a 1-based position, so row 0
    // is passed as 1, along with the field count.
    connect(m_ui->lstFields, &QTreeWidget::currentItemChanged, this, [this] {
        const config::MoveButtons move =
            config::MoveButtonsFor(SelectedRow() + 1, static_cast<int>(m_fields.size()));
        m_ui->cmdMoveUp->setEnabled(move.up);
        m_ui->cmdMoveDown->setEnabled(move.down);
    });
    connect(m_ui->cmdMoveUp, &QPushButton::clicked, this, [this] { Move(-1); });
    connect(m_ui->cmdMoveDown, &QPushButton::clicked, this, [this] { Move(1); });
    connect(m_ui->cmdDelete, &QPushButton::clicked, this, &OrderFormListDialog::DeleteField);
    connect(m_ui->cmdAdd, &QPushButton::clicked, this, [this] { EditField(false); });
    connect(m_ui->cmdEdit, &QPushButton::clicked, this, [this] { EditField(true); });
    // A double click opens the clicked row in the same way as Edit, because a double click also
    // makes that row current.
    connect(m_ui->lstFields, &QTreeWidget::itemDoubleClicked, this, [this] { EditField(true); });
    FillListBox();
}

OrderFormListDialog::~OrderFormListDialog() = default;

int OrderFormListDialog::SelectedRow() const {
    // Returns -1 when no row is current, which Move, DeleteField and EditField treat as nothing to
    // act on.
    QTreeWidgetItem* current = m_ui->lstFields->currentItem();
    return current ? m_ui->lstFields->indexOfTopLevelItem(current) : -1;
}

void OrderFormListDialog::FillListBox() {
    QTreeWidget* list = m_ui->lstFields;
    // The list is rebuilt from m_fields each time, so m_fields is the only record of the rows and
    // their order.
    list->clear();
    // An empty list has nothing to edit, delete or move (in both forms).
    const bool any = !m_fields.empty();
    EnableAll({m_ui->cmdDelete, m_ui->cmdMoveUp, m_ui->cmdMoveDown, m_ui->cmdEdit}, any);
    if (!any)
        return;
    // Rows are added in m_fields order, so a row's index in the list is also its index in
    // m_fields.
    for (const store::OrderFormField& field : m_fields) {
        auto* row = new QTreeWidgetItem(list);
        // A group divider shows only its name, in bold with a yellow background across all four
        // columns. Its required flag, size and maximum length are not shown.
        if (field.groupDivider) {
            row->setText(0, field.name.trimmed());
            QFont bold = row->font(0);
            bold.setBold(true);
            row->setFont(0, bold);
            for (int column = 0; column < 4; ++column)
                row->setBackground(column, QColor(0xFF, 0xFF, 0x00));
        } else {
            // Two spaces are added after a regular field's name so it does not run into the next
            // column.
            row->setText(0, field.name.trimmed() + QStringLiteral("  "));
            row->setText(1, field.required ? QStringLiteral("Yes") : QStringLiteral("No"));
            row->setText(2, QString::number(field.size));
            row->setText(3, QString::number(field.maxLength));
        }
    }
    // m_selectedIndex may be past the end after a delete, and the clamp pulls it back: an index of
    // 5 with three fields selects row 2. The list is not empty at this point, so the upper bound
    // is never negative.
    const int selected = std::clamp(m_selectedIndex, 0, static_cast<int>(m_fields.size()) - 1);
    list->setCurrentItem(list->topLevelItem(selected));
    const config::MoveButtons move = config::MoveButtonsFor(selected + 1, static_cast<int>(m_fields.size()));
    m_ui->cmdMoveUp->setEnabled(move.up);
    m_ui->cmdMoveDown->setEnabled(move.down);
}

void OrderFormListDialog::Move(int by) {
    const int row = SelectedRow();
    const int other = row + by;
    // A move that would leave the list does nothing. Moving row 0 up gives other = -1; moving the
    // last row down gives other = size.
    if (row < 0 || other < 0 || other >= static_cast<int>(m_fields.size()))
        return;
    // Moving row 2 up swaps fields 2 and 1 and keeps field 2 selected at its new row 1.
    std::swap(m_fields[static_cast<size_t>(row)], m_fields[static_cast<size_t>(other)]);
    m_selectedIndex = other;
    FillListBox();
}

void OrderFormListDialog::DeleteField() {
    const int row = SelectedRow();
    if (row < 0)
        return;
    const QString text =
        m_initialForm
            ? QStringLiteral("Are you sure you want to delete the selected initial order form field, are "
                             "you sure you wish to do this?")
            : QStringLiteral("Are you sure you want to delete the selected order form field?");
    if (shell::AskQuestion(text, QStringLiteral("Delete Field"), shell::Buttons::YesNo,
                           shell::Icon::Question) != shell::Answer::Yes)
        return;
    // The field is removed only from the working copy. The document changes only if the dialog is
    // confirmed.
    m_fields.erase(m_fields.begin() + row);
    // After a delete the first row is selected, not the row next to the deleted one.
    m_selectedIndex = 0;
    FillListBox();
}

void OrderFormListDialog::EditField(bool existing) {
    const int row = SelectedRow();
    if (existing && row < 0)
        return;
    config::OrderFieldForm form;
    form.existing = existing;
    // The field dialog can ask whether a name is free. The check looks up the document, through
    // config::OrderFieldNameFree.
    form.nameIsFree = [this](const QString& name) {
        return config::OrderFieldNameFree(m_session.document, name);
    };
    if (existing) {
        const store::OrderFormField& field = m_fields[static_cast<size_t>(row)];
        // originalName keeps the name the field had when opened, so the field dialog can tell that
        // a name it already holds is not a new name.
        form.name = form.originalName = field.name.trimmed();
        form.groupDivider = field.groupDivider;
        form.size = QString::number(field.size);
        form.maxLength = QString::number(field.maxLength);
        form.required = field.required;
    } else {
        // A new field starts with the default size and maximum length from config, not blank
        // boxes.
        form.size = QString::number(config::kNewFieldSize);
        form.maxLength = QString::number(config::kNewFieldMaxLength);
    }
    // A cancelled field dialog leaves m_fields and the list as they were.
    if (!FormDialog<config::OrderFieldForm>::Run<OrderFieldDialog>(this, form, m_initialForm))
        return;
    store::OrderFormField edited;
    edited.name = form.name.trimmed();
    edited.groupDivider = form.groupDivider;
    // Both numbers are kept for a group heading too, whatever its boxes hold.
    edited.size = std::clamp<qint64>(static_cast<qint64>(shell::LeadingNumber(form.size)), 0, 255);
    edited.maxLength = std::clamp<qint64>(static_cast<qint64>(shell::LeadingNumber(form.maxLength)), 0, 255);
    edited.required = form.required;
    // Each field records which form it belongs to, from the dialog it was edited in.
    edited.initialForm = m_initialForm;
    if (existing) {
        // An edited field replaces its row in place and stays selected. A new field is added at
        // the end and becomes the selected row.
        m_fields[static_cast<size_t>(row)] = edited;
        m_selectedIndex = row;
    } else {
        m_fields.push_back(edited);
        m_selectedIndex = static_cast<int>(m_fields.size()) - 1;
    }
    FillListBox();
}

bool OrderFormListDialog::Confirm() {
    // The statement is stored without leading or trailing white space, under the initial or final
    // form's own preference.
    m_session.draft.Set(m_initialForm ? Pref::OrderInitialFormStatement : Pref::OrderFormStatement,
                        m_ui->txtStatement->toPlainText().trimmed());
    // Unlike most settings here, the field list goes straight to the document and not to the
    // draft.
    config::WriteOrderFields(m_session.document, m_initialForm, m_fields);
    return true;
}

bool EditOrderForm(PreferencesSession& session, bool initialForm) {
    // Unlike the FormDialog based editors, this dialog reads its own values and saves them in
    // Confirm, so the caller only needs the accept result.
    OrderFormListDialog dialog(session.owner, session, initialForm);
    return dialog.exec() == QDialog::Accepted;
}

// ---------------------------------------------------------------------------
// Post order form

PostOrderDialog::PostOrderDialog(QWidget* owner)
    : FormDialog(owner, QStringLiteral("post-order-form")), m_ui(std::make_unique<Ui::PostOrderDialog>()) {
    m_ui->setupUi(this);
    UseButtons(m_ui->Command1, m_ui->Command2, m_ui->SSCommand13);
    Bind(m_ui->txtStatement, &config::StatementForm::statement);
    // The statement box takes no more than kPostOrderStatementLimit characters; longer text is cut
    // as it is typed or pasted.
    LimitLength(m_ui->txtStatement, config::kPostOrderStatementLimit);
}

PostOrderDialog::~PostOrderDialog() = default;

bool EditPostOrder(PreferencesSession& session) {
    // The form has a single member, filled from the thank-you text that follows a submitted order
    // form.
    config::StatementForm form{session.draft.Text(Pref::OrderFormSubmitThankYou)};
    if (!FormDialog<config::StatementForm>::Run<PostOrderDialog>(session.owner, form))
        return false;
    session.draft.Set(Pref::OrderFormSubmitThankYou, form.statement.trimmed());
    return true;
}

// ---------------------------------------------------------------------------
// Order form field

OrderFieldDialog::OrderFieldDialog(QWidget* owner, bool initialForm)
    : FormDialog(owner), m_ui(std::make_unique<Ui::OrderFieldDialog>()), m_initialForm(initialForm) {
    m_ui->setupUi(this);
    UseButtons(m_ui->Command1, m_ui->Command2);
    Bind(m_ui->txtName, &config::OrderFieldForm::name);
    Bind(m_ui->optGroup, &config::OrderFieldForm::groupDivider);
    Bind(m_ui->txtSize, &config::OrderFieldForm::size);
    Bind(m_ui->txtMaxLength, &config::OrderFieldForm::maxLength);
    Bind(m_ui->chkRequired, &config::OrderFieldForm::required);
    // Only the group option is watched. The field option is assumed to be its paired radio button,
    // so toggling either one fires this signal.
    connect(m_ui->optGroup, &QRadioButton::toggled, this, &OrderFieldDialog::ApplyTypeRule);
}

OrderFieldDialog::~OrderFieldDialog() = default;

void OrderFieldDialog::Load(const config::OrderFieldForm& form) {
    FormDialog::Load(form);
    // The form holds only the group flag, bound to optGroup, so the field option is set here to
    // the opposite value.
    m_ui->optField->setChecked(!form.groupDivider);
    // A new field keeps the title from the dialog layout; only an existing field gets a title
    // naming its form.
    if (form.existing)
        setWindowTitle(m_initialForm ? QStringLiteral("Initial Order Form Field")
                                     : QStringLiteral("Final Order Form Field"));
    ApplyTypeRule();
    m_ui->txtName->setFocus();
}

void OrderFieldDialog::ApplyTypeRule() {
    // A group divider has no size, maximum length or required flag, so those controls are disabled
    // while the group option is checked. Their values are still kept.
    EnableAll({m_ui->lblSize, m_ui->txtSize, m_ui->lblMaxLength, m_ui->txtMaxLength, m_ui->chkRequired},
              !m_ui->optGroup->isChecked());
}

// ---------------------------------------------------------------------------
// Sales tax

SalesTaxDialog::SalesTaxDialog(QWidget* owner, const QStringList& fieldNames)
    : FormDialog(owner, QStringLiteral("sales-tax")), m_ui(std::make_unique<Ui::SalesTaxDialog>()) {
    m_ui->setupUi(this);
    UseButtons(m_ui->Command1, m_ui->Command2, m_ui->SSCommand13);
    // The rate box is also made just wide enough for five zeros plus 12 pixels of margin.
    m_ui->STaxText->setMaxLength(config::kSalesTaxRateLimit);
    m_ui->STaxText->setFixedWidth(m_ui->STaxText->fontMetrics().horizontalAdvance(QStringLiteral("00000")) +
                                  12);
    m_ui->cboField->addItems(fieldNames);
    // Without a regular order form field there is nothing to tax by.
    m_ui->cboField->setEnabled(!fieldNames.isEmpty());
    m_ui->Command1->setEnabled(!fieldNames.isEmpty());
    Bind(m_ui->STaxText, &config::SalesTaxForm::rate);
    Bind(m_ui->Text1, &config::SalesTaxForm::values);
    Bind(m_ui->chkAfterShipping, &config::SalesTaxForm::afterShipping);
    // The field is bound like the other controls, but Load chooses its entry again by name.
    Bind(m_ui->cboField, &config::SalesTaxForm::relatedField);
}

SalesTaxDialog::~SalesTaxDialog() = default;

void SalesTaxDialog::Load(const config::SalesTaxForm& form) {
    FormDialog::Load(form);
    // The stored field by its exact name, else the first one.
    const int found =
        m_ui->cboField->findText(form.relatedField.trimmed(), Qt::MatchExactly | Qt::MatchCaseSensitive);
    // A name not in the list, or an empty one, selects the first field. An empty list gives index
    // 0 as well, and the combo box then shows no entry.
    m_ui->cboField->setCurrentIndex(found >= 0 ? found : 0);
}

config::SalesTaxForm SalesTaxFrom(const config::PreferencesDraft& draft) {
    config::SalesTaxForm form;
    // Up to 15 significant digits with no trailing zeros: 7.25 is shown as "7.25", not "7.250000".
    form.rate = QString::number(draft.Double(Pref::OrderSalesTaxPercentage), 'g', 15);
    // A fixed list of values is used only while the preference is null; an empty but set value is
    // kept as empty.
    form.values = draft.IsNull(Pref::OrderSalesTaxChargeFrom) ? QStringLiteral("MI,Michigan,Mich")
                                                              : draft.Text(Pref::OrderSalesTaxChargeFrom);
    form.relatedField = draft.Text(Pref::OrderSalesTaxRelatedField);
    form.afterShipping = draft.Bool(Pref::OrderTaxAfterShipping);
    return form;
}

bool EditSalesTax(PreferencesSession& session) {
    config::SalesTaxForm form = SalesTaxFrom(session.draft);
    // The document's tax field names go to the dialog's constructor, which fills the drop-down and
    // disables OK when there are none.
    if (!FormDialog<config::SalesTaxForm>::Run<SalesTaxDialog>(session.owner, form,
                                                               config::TaxFieldNames(session.document)))
        return false;
    session.draft.Set(Pref::OrderSalesTaxRelatedField, form.relatedField.trimmed());
    session.draft.Set(Pref::OrderTaxAfterShipping, form.afterShipping);
    // The rate is stored as the number that LeadingNumber reads from the text, not as the text
    // itself.
    session.draft.Set(Pref::OrderSalesTaxPercentage, shell::LeadingNumber(form.rate));
    session.draft.Set(Pref::OrderSalesTaxChargeFrom, form.values.trimmed());
    return true;
}

// ---------------------------------------------------------------------------
// Shipping

ShippingDialog::ShippingDialog(QWidget* owner, PreferencesSession& session)
    : Dialog(owner, QStringLiteral("shipping")), m_ui(std::make_unique<Ui::ShippingDialog>()),
      m_session(session) {
    m_ui->setupUi(this);
    UseButtons(m_ui->Command1, m_ui->Command2, m_ui->SSCommand13);
    SetColumns(m_ui->lstRanges,
               {QStringLiteral("From Value"), QStringLiteral("To Value"), QStringLiteral("Shipping Charge")},
               {Twips(1100), Twips(1100), Twips(1600)});
    // The basis drop-down is chosen by the index that config::ShippingBasisIndex gives for the
    // stored basis text.
    m_ui->cboBasis->addItems(config::ShippingBasisChoices());
    m_ui->cboBasis->setCurrentIndex(
        config::ShippingBasisIndex(m_session.draft.Text(Pref::OrderShippingCalculationMethod)));
    // Choosing a basis takes effect at once, so the list shows its units.
    connect(m_ui->cboBasis, &QComboBox::activated, this, [this](int index) {
        // activated fires only on a choice made by the user, so filling the drop-down above does
        // not write the draft.
        m_session.draft.Set(Pref::OrderShippingCalculationMethod, config::ShippingBasisOf(index));
        FillListBox();
    });
    connect(m_ui->cmdAdd, &QPushButton::clicked, this, [this] { EditRange(false); });
    connect(m_ui->cmdEdit, &QPushButton::clicked, this, [this] { EditRange(true); });
    connect(m_ui->lstRanges, &QTreeWidget::itemDoubleClicked, this, [this] { EditRange(true); });
    connect(m_ui->cmdDelete, &QPushButton::clicked, this, &ShippingDialog::DeleteRange);
    // The ranges are a working copy; the document changes only in Confirm.
    m_ranges = config::ReadShippingRanges(m_session.document);
    FillListBox();
}

ShippingDialog::~ShippingDialog() = default;

config::ShippingUnits ShippingDialog::Units() const {
    config::ShippingUnits units;
    const QString symbol = m_session.draft.Text(Pref::InternationalCurrencySymbol).trimmed();
    // A blank or white-space-only currency symbol is shown as "$".
    units.currencySymbol = symbol.isEmpty() ? QStringLiteral("$") : symbol;
    units.symbolAfterValue = m_session.draft.Bool(Pref::InternationalSymbolAfterValue);
    units.weightUnits = m_session.draft.Text(Pref::InternationalWeightUnits);
    return units;
}

int ShippingDialog::SelectedRow() const {
    QTreeWidgetItem* current = m_ui->lstRanges->currentItem();
    return current ? m_ui->lstRanges->indexOfTopLevelItem(current) : -1;
}

void ShippingDialog::FillListBox() {
    QTreeWidget* list = m_ui->lstRanges;
    list->clear();
    const bool any = !m_ranges.empty();
    EnableAll({m_ui->cmdDelete, m_ui->cmdEdit}, any);
    if (!any)
        return;
    // Each row's text comes from config::ShippingListRow, given the current basis and units.
    const QString basis = m_session.draft.Text(Pref::OrderShippingCalculationMethod);
    const config::ShippingUnits units = Units();
    for (const config::ShippingRange& range : m_ranges)
        new QTreeWidgetItem(list, config::ShippingListRow(range, basis, units));
    // As in the order field list, a stored index past the end is pulled back to the last row.
    list->setCurrentItem(
        list->topLevelItem(std::clamp(m_selectedIndex, 0, static_cast<int>(m_ranges.size()) - 1)));
}

void ShippingDialog::EditRange(bool existing) {
    const int row = SelectedRow();
    if (existing && row < 0)
        return;
    config::ShippingValueForm form;
    // A new range starts from a default-constructed form. An existing one shows its numbers with
    // up to 15 significant digits and its percentage flag.
    if (existing) {
        const config::ShippingRange& range = m_ranges[static_cast<size_t>(row)];
        form = {QString::number(range.low, 'g', 15), QString::number(range.high, 'g', 15),
                QString::number(range.amount, 'g', 15), range.percentage};
    }
    // The units are read again on each open, so the dialog shows the current currency symbol and
    // its position.
    if (!FormDialog<config::ShippingValueForm>::Run<ShippingValueDialog>(this, form, Units()))
        return;
    if (existing) {
        // config::RangeOf turns the accepted texts back into a range for the list.
        m_ranges[static_cast<size_t>(row)] = config::RangeOf(form);
        m_selectedIndex = row;
    } else {
        m_ranges.push_back(config::RangeOf(form));
        m_selectedIndex = static_cast<int>(m_ranges.size()) - 1;
    }
    FillListBox();
}

void ShippingDialog::DeleteRange() {
    const int row = SelectedRow();
    // No selection, or any answer but Yes, leaves the list unchanged.
    if (row < 0 || shell::AskQuestion(
                       QStringLiteral("Are you sure you want to delete the selected shipping information?"),
                       QStringLiteral("Delete Shipping Information"), shell::Buttons::YesNo,
                       shell::Icon::Question) != shell::Answer::Yes)
        return;
    m_ranges.erase(m_ranges.begin() + row);
    m_selectedIndex = 0;
    FillListBox();
}

bool ShippingDialog::Confirm() {
    // The basis was already written when it was chosen; it is written again so the draft matches
    // the drop-down on OK.
    m_session.draft.Set(Pref::OrderShippingCalculationMethod,
                        config::ShippingBasisOf(m_ui->cboBasis->currentIndex()));
    // The ranges go straight to the document, as the order form fields do.
    config::WriteShippingRanges(m_session.document, m_ranges);
    return true;
}

bool EditShipping(PreferencesSession& session) {
    ShippingDialog dialog(session.owner, session);
    return dialog.exec() == QDialog::Accepted;
}

ShippingValueDialog::ShippingValueDialog(QWidget* owner, const config::ShippingUnits& units)
    : FormDialog(owner), m_ui(std::make_unique<Ui::ShippingValueDialog>()), m_units(units) {
    m_ui->setupUi(this);
    UseButtons(m_ui->Command1, m_ui->Command2);
    // Both currency labels get the symbol; ApplyLabelRule decides which one shows.
    m_ui->lblCurrencyLeft->setText(units.currencySymbol);
    m_ui->lblCurrencyRight->setText(units.currencySymbol);
    Bind(m_ui->txtLow, &config::ShippingValueForm::low);
    Bind(m_ui->txtHigh, &config::ShippingValueForm::high);
    Bind(m_ui->txtAmount, &config::ShippingValueForm::amount);
    Bind(m_ui->chkPercentage, &config::ShippingValueForm::percentage);
    connect(m_ui->chkPercentage, &QCheckBox::toggled, this, &ShippingValueDialog::ApplyLabelRule);
    // The lower bound takes digits and the decimal point only, at once.
    connect(m_ui->txtLow, &QLineEdit::textEdited, this, [this](const QString& text) {
        // Whatever config::KeepDigitsAndDots drops is removed at once; if nothing changed the box
        // is left alone, so the caret does not move.
        const QString kept = shell::KeepDigitsAndDots(text);
        if (kept != text)
            m_ui->txtLow->setText(kept);
    });
}

ShippingValueDialog::~ShippingValueDialog() = default;

void ShippingValueDialog::Load(const config::ShippingValueForm& form) {
    FormDialog::Load(form);
    // The labels are set once after loading, since a stored flag equal to the box's default state
    // emits no toggled signal.
    ApplyLabelRule();
}

void ShippingValueDialog::ApplyLabelRule() {
    const bool percentage = m_ui->chkPercentage->isChecked();
    // A percentage charge shows a percent sign and no currency symbol. Otherwise the symbol shows
    // on the left, or on the right when the symbol comes after the value.
    m_ui->lblPercent->setVisible(percentage);
    m_ui->lblCurrencyLeft->setVisible(!percentage && !m_units.symbolAfterValue);
    m_ui->lblCurrencyRight->setVisible(!percentage && m_units.symbolAfterValue);
}

// ---------------------------------------------------------------------------
// Server and CGI

ServerCgiDialog::ServerCgiDialog(QWidget* owner, const config::ServerCgiForm& form, QString keyPath,
                                 QString storeName)
    : Dialog(owner, QStringLiteral("server-preferences")), m_ui(std::make_unique<Ui::ServerCgiDialog>()),
      m_form(form), m_keyPath(std::move(keyPath)), m_storeName(std::move(storeName)) {
    m_ui->setupUi(this);
    UseButtons(m_ui->Command1, m_ui->Command2, m_ui->SSCommand13);
    Ui::ServerCgiDialog& ui = *m_ui;
    ui.cboServerType->addItems(config::ServerTypeChoices());
    ui.cboScriptName->addItems(config::ScriptNameChoices());
    // A server type or script name not in its list gives -1 from findText, and max turns that into
    // the first choice.
    ui.cboServerType->setCurrentIndex(std::max(0, ui.cboServerType->findText(form.serverType)));
    ui.cboScriptName->setCurrentIndex(std::max(0, ui.cboScriptName->findText(form.scriptName)));
    ui.chkForceUpdate->setChecked(form.forceUpdate);
    ui.txtWinCatalog->setText(form.winPathToCatalog);
    ui.txtWinCgi->setText(form.winPathToCgi);
    ui.txtPerl->setText(form.perlPath);
    ui.txtSendmail->setText(form.sendmailPath);
    ui.txtTruePath->setText(form.truePathToCatHtml);
    ui.txtRecordsPath->setText(form.recordsPath);
    ui.txtCertificate->setText(form.certificatePath);
    // A billing key can be created only when there is a key path to write it to.
    ui.cmdCreateKey->setEnabled(!m_keyPath.isEmpty());
    connect(ui.cmdCreateKey, &QPushButton::clicked, this, &ServerCgiDialog::CreateBillingKey);
    // currentIndexChanged fires both on user choices and on changes made in code, so the frames
    // follow any change of server type.
    connect(ui.cboServerType, &QComboBox::currentIndexChanged, this, &ServerCgiDialog::ApplyFrameRule);
    // Called once directly, because setting the index above happens before this connection is
    // made.
    ApplyFrameRule();
    // Done last, once all text is set, so the wrapped notes are measured at their final length.
    FitWrappedNotes(this);
}

ServerCgiDialog::~ServerCgiDialog() = default;

void ServerCgiDialog::ApplyFrameRule() {
    // Any server type other than the Unix one enables the Windows frame.
    const bool unix = m_ui->cboServerType->currentText() == config::kUnixServer;
    m_ui->fraUnix->setEnabled(unix);
    m_ui->fraWindows->setEnabled(!unix);
}

void ServerCgiDialog::CreateBillingKey() {
    // The passphrase is read and the box cleared before the key is made, so the box is empty
    // whether or not creation succeeds.
    const QByteArray passphrase = m_ui->txtKeyPassphrase->text().toUtf8();
    m_ui->txtKeyPassphrase->clear();
    // The qualified name calls the free function below, not this member; its result is not used
    // here.
    ui::CreateBillingKey(m_keyPath, m_storeName, passphrase);
}

bool CreateBillingKey(const QString& keyPath, const QString& storeName, const QByteArray& passphrase) {
    // On failure the failure is shown and false returned; the message about the key files follows
    // only success.
    const shell::Result<QByteArray> created = config::CreateBillingKeyPair(keyPath, storeName, passphrase);
    if (!created) {
        shell::ShowFailure(created.Error());
        return false;
    }
    shell::ShowMessage(
        QStringLiteral(
            "The billing key pair was created. The private key stays on this computer at %1, readable "
            "by you only; keep a copy of it in a safe place, since orders encrypted to it cannot be read "
            "without it.\n\nPublish the certificate %2 to the server, outside the web site, and enter "
            "its full path on the server in \"Full path to the billing certificate on the server\".")
            .arg(QDir::toNativeSeparators(keyPath),
                 QDir::toNativeSeparators(config::BillingCertificatePath(keyPath))),
        QStringLiteral("Billing Key"), shell::Icon::Information);
    return true;
}

bool ServerCgiDialog::Confirm() {
    Ui::ServerCgiDialog& ui = *m_ui;
    // Starting from the stored form keeps the values no control edits, such as the stored type,
    // script name and paths that EditServerAndCgi compares with.
    config::ServerCgiForm form = m_form;
    form.serverType = ui.cboServerType->currentText();
    form.scriptName = ui.cboScriptName->currentText();
    form.forceUpdate = ui.chkForceUpdate->isChecked();
    form.winPathToCatalog = ui.txtWinCatalog->text();
    form.winPathToCgi = ui.txtWinCgi->text();
    form.perlPath = ui.txtPerl->text();
    form.sendmailPath = ui.txtSendmail->text();
    form.truePathToCatHtml = ui.txtTruePath->text();
    form.recordsPath = ui.txtRecordsPath->text();
    form.certificatePath = ui.txtCertificate->text();
    // The form is passed to the checks, which may change it; the script name and force-update flag
    // are shown again from the form afterwards.
    const std::optional<shell::Failure> failure = config::CheckServerCgi(form);
    // What the checks settled shows in the dialog, answered or not.
    ui.cboScriptName->setCurrentText(form.scriptName);
    if (failure) {
        // A question answered No returns to its box without a further message.
        if (failure->message.isEmpty()) {
            // failure->control is a widget's object name. If no child has that name, nothing is
            // focused.
            if (QWidget* control = findChild<QWidget*>(failure->control))
                control->setFocus();
        } else {
            ShowFailure(*failure);
        }
        // Returning false keeps the dialog open, and m_form keeps its earlier values.
        return false;
    }
    ui.chkForceUpdate->setChecked(form.forceUpdate);
    // m_form changes only when the checks pass, so Form() after a cancel still returns the values
    // the dialog opened with.
    m_form = form;
    return true;
}

config::ServerCgiForm ServerCgiFrom(const config::PreferencesDraft& draft) {
    config::ServerCgiForm form;
    const QString type = draft.Text(Pref::ServerType);
    // Empty stored values fall back to the Unix server type and to "stmill.cgi" as script name.
    form.serverType = type.isEmpty() ? config::kUnixServer : type;
    const QString script = draft.Text(Pref::ServerScriptName);
    form.scriptName = script.isEmpty() ? QStringLiteral("stmill.cgi") : script;
    form.forceUpdate = draft.Bool(Pref::ServerForceCGIUpdate);
    form.winPathToCatalog = draft.Text(Pref::ServerNTPathToCatalog);
    form.winPathToCgi = draft.Text(Pref::ServerNTPathToCGI);
    form.perlPath = draft.Text(Pref::PreferencesPerlPath);
    form.sendmailPath = draft.Text(Pref::PreferencesSendmailPath);
    form.truePathToCatHtml = draft.Text(Pref::ServerTruePathToCatHTML);
    form.recordsPath = draft.Text(Pref::ServerOrderRecordsPath);
    form.certificatePath = draft.Text(Pref::ServerBillingCertificate);
    // The stored copies record what the draft held when the dialog opened, so later steps can tell
    // which values the user changed.
    form.storedServerType = form.serverType;
    form.storedScriptName = form.scriptName;
    form.storedPerlPath = form.perlPath;
    form.storedSendmailPath = form.sendmailPath;
    return form;
}

bool EditServerAndCgi(PreferencesSession& session) {
    ServerCgiDialog dialog(session.owner, ServerCgiFrom(session.draft),
                           config::BillingKeyPath(session.document.Path()),
                           session.draft.Text(Pref::StoreName));
    if (dialog.exec() != QDialog::Accepted)
        return false;
    const config::ServerCgiForm& form = dialog.Form();
    config::PreferencesDraft& draft = session.draft;
    // A changed script name also sets the flag that forces item pages to be updated.
    if (form.scriptName != form.storedScriptName)
        draft.Set(Pref::PreferencesForceItemPageUpdate, true);
    draft.Set(Pref::PreferencesPerlPath, form.perlPath);
    draft.Set(Pref::PreferencesSendmailPath, form.sendmailPath);
    draft.Set(Pref::ServerForceCGIUpdate, form.forceUpdate);
    draft.Set(Pref::ServerType, form.serverType);
    draft.Set(Pref::ServerScriptName, form.scriptName);
    draft.Set(Pref::ServerTruePathToCatHTML, form.truePathToCatHtml);
    draft.Set(Pref::ServerOrderRecordsPath, form.recordsPath);
    draft.Set(Pref::ServerBillingCertificate, form.certificatePath);
    // The Windows paths are written only for a Windows server. With any other server type, the
    // draft keeps the Windows paths it already had.
    if (form.serverType == config::kWindowsServer) {
        draft.Set(Pref::ServerNTPathToCatalog, form.winPathToCatalog);
        draft.Set(Pref::ServerNTPathToCGI, form.winPathToCgi);
    }
    return true;
}

// ---------------------------------------------------------------------------
// Secure server

SecureServerDialog::SecureServerDialog(QWidget* owner)
    : FormDialog(owner, QStringLiteral("secure-server")), m_ui(std::make_unique<Ui::SecureServerDialog>()) {
    m_ui->setupUi(this);
    UseButtons(m_ui->Command1, m_ui->Command2, m_ui->SSCommand13);
    Bind(m_ui->txtSecurePath, &config::SecureServerForm::path);
    Bind(m_ui->txtSecureUrl, &config::SecureServerForm::url);
}

SecureServerDialog::~SecureServerDialog() = default;

config::SecureServerForm SecureServerFrom(const config::PreferencesDraft& draft) {
    return {draft.Text(Pref::ServerPathToSecureCGI), draft.Text(Pref::ServerURLToSecureCGI)};
}

bool EditSecurity(PreferencesSession& session) {
    config::SecureServerForm form = SecureServerFrom(session.draft);
    if (!FormDialog<config::SecureServerForm>::Run<SecureServerDialog>(session.owner, form))
        return false;
    // The path and the address are normalised by shell::ServerPathForm and
    // config::SecureAddressForm before they are stored.
    session.draft.Set(Pref::ServerPathToSecureCGI, shell::ServerPathForm(form.path));
    session.draft.Set(Pref::ServerURLToSecureCGI, config::SecureAddressForm(form.url));
    return true;
}

// ---------------------------------------------------------------------------
// Merchant settings

namespace {

// The captions and web site shown for one merchant service; each row's index matches that
// service's index in the processor drop-down.
struct MerchantService {
    const char* versionCaption;
    const char* loginCaption;
    const char* optionalCaption;
    const char* site;
};

// Two rows, in the order config::MerchantServices lists the services.
const MerchantService kServices[] = {
    {"Authorize.Net merchant version:", "Your Authorize.net login name:",
     "Optional HTML form information sent to Authorize.net server:", "https://www.authorize.net/"},
    {"Quick Commerce merchant version:", "Quick Commerce login name:",
     "Optional HTML form information sent to QuickCommerce.net server:", "http://www.quickcommerce.net/"},
};

} // namespace

MerchantDialog::MerchantDialog(QWidget* owner)
    : FormDialog(owner, QStringLiteral("merchant-settings")), m_ui(std::make_unique<Ui::MerchantDialog>()) {
    m_ui->setupUi(this);
    UseButtons(m_ui->Command1, m_ui->Command2, m_ui->SSCommand13);
    m_ui->cboProcessor->addItems(config::MerchantServices());
    m_ui->cboVersion->addItems({QStringLiteral("2.5"), QStringLiteral("3")});
    m_ui->lblLink->setAccessibleName(QStringLiteral("Merchant service web site"));
    m_ui->lblLink->setTextFormat(Qt::RichText);
    m_ui->lblLink->setWordWrap(false);
    // The label is set up to look and act like a link; no underline or colour is set here beyond
    // the anchor markup.
    m_ui->lblLink->setCursor(Qt::PointingHandCursor);
    connect(m_ui->lblLink, &QLabel::linkActivated, this,
            [](const QString& link) { shell::ShellOpen(link, QString()); });
    Bind(m_ui->cboProcessor, &config::MerchantForm::service);
    Bind(m_ui->cboVersion, &config::MerchantForm::version);
    Bind(m_ui->txtLogin, &config::MerchantForm::login);
    Bind(m_ui->txtOptional, &config::MerchantForm::optional);
    Bind(m_ui->txtTransactionKey, &config::MerchantForm::transactionKey);
    // Changing the service swaps every caption and the link at once.
    connect(m_ui->cboProcessor, &QComboBox::currentIndexChanged, this, &MerchantDialog::ShowService);
    connect(m_ui->cboVersion, &QComboBox::currentIndexChanged, this, &MerchantDialog::ApplyVersionRule);
    // The optional form text is cut at kMerchantOptionalLimit characters as it is typed or pasted.
    LimitLength(m_ui->txtOptional, config::kMerchantOptionalLimit);
}

MerchantDialog::~MerchantDialog() = default;

void MerchantDialog::Load(const config::MerchantForm& form) {
    FormDialog::Load(form);
    // Both rules are applied after loading, since a loaded index equal to the current one emits no
    // currentIndexChanged.
    ShowService();
    ApplyVersionRule();
}

void MerchantDialog::ShowService() {
    // The index is kept to the two rows of kServices; -1 for an empty drop-down becomes 0.
    const int index = std::clamp(m_ui->cboProcessor->currentIndex(), 0, 1);
    const MerchantService& service = kServices[index];
    m_ui->fraService->setTitle(m_ui->cboProcessor->currentText());
    m_ui->lblVersion->setText(QString::fromLatin1(service.versionCaption));
    m_ui->lblLogin->setText(QString::fromLatin1(service.loginCaption));
    m_ui->lblOptional->setText(QString::fromLatin1(service.optionalCaption));
    const QString site = QString::fromLatin1(service.site);
    // The site is both the link target and its visible text.
    m_ui->lblLink->setText(QStringLiteral("<a href=\"%1\">%1</a>").arg(site));
}

void MerchantDialog::ApplyVersionRule() {
    // The optional form text applies to any version but "2.5"; with "2.5" it is disabled but keeps
    // its text.
    const bool optional = m_ui->cboVersion->currentText() != QLatin1String("2.5");
    EnableAll({m_ui->lblOptional, m_ui->txtOptional}, optional);
}

config::MerchantForm MerchantFrom(const config::PreferencesDraft& draft) {
    config::MerchantForm form;
    // The service is found by its trimmed stored name. A name not in the list gives -1, which
    // becomes the first service.
    form.service = std::max(0, static_cast<int>(config::MerchantServices().indexOf(
                                   draft.Text(Pref::OrderProcessorToUse).trimmed())));
    const QString version = draft.Text(Pref::AuthorizeNetVersion).trimmed();
    // An empty stored version becomes "3".
    form.version = version.isEmpty() ? QStringLiteral("3") : version;
    form.login = draft.Text(Pref::OrderProcessorLoginName);
    form.optional = draft.Text(Pref::AuthorizeNetOptional);
    form.transactionKey = draft.Text(Pref::OrderProcessorTransactionKey);
    return form;
}

bool EditMerchant(PreferencesSession& session) {
    config::MerchantForm form = MerchantFrom(session.draft);
    if (!FormDialog<config::MerchantForm>::Run<MerchantDialog>(session.owner, form))
        return false;
    // The login warning is shown, but the settings are saved whatever it says.
    if (const std::optional<shell::Failure> warning = config::LoginWarning(form))
        shell::ShowFailure(*warning);
    // The service is stored by name. QStringList::value gives an empty string for an index outside
    // the list.
    session.draft.Set(Pref::OrderProcessorToUse, config::MerchantServices().value(form.service));
    session.draft.Set(Pref::AuthorizeNetVersion, form.version.trimmed());
    session.draft.Set(Pref::OrderProcessorLoginName, form.login.trimmed());
    session.draft.Set(Pref::AuthorizeNetOptional, form.optional.trimmed());
    session.draft.Set(Pref::OrderProcessorTransactionKey, form.transactionKey.trimmed());
    return true;
}

// ---------------------------------------------------------------------------
// Secure order service

SecureServiceDialog::SecureServiceDialog(QWidget* owner)
    : FormDialog(owner, QStringLiteral("secure-service")), m_ui(std::make_unique<Ui::SecureServiceDialog>()) {
    m_ui->setupUi(this);
    UseButtons(m_ui->Command1, m_ui->Command2, m_ui->SSCommand13);
    Bind(m_ui->txtRedirect, &config::SecureServiceForm::redirect);
    Bind(m_ui->chkEncrypt, &config::SecureServiceForm::encrypt);
    Bind(m_ui->chkCards, &config::SecureServiceForm::acceptCards);
    Bind(m_ui->chkChecks, &config::SecureServiceForm::acceptChecks);
}

SecureServiceDialog::~SecureServiceDialog() = default;

config::SecureServiceForm SecureServiceFrom(const config::PreferencesDraft& draft) {
    // Fields go in SecureServiceForm order: redirect, encrypt, accept cards, accept checks.
    return {draft.Text(Pref::OrderTrivexSecureRedirect), draft.Bool(Pref::OrderTrivexEncrypt),
            draft.Bool(Pref::OrderAcceptVisa), draft.Bool(Pref::OrderAcceptChecks)};
}

bool EditSecureService(PreferencesSession& session) {
    config::SecureServiceForm form = SecureServiceFrom(session.draft);
    if (!FormDialog<config::SecureServiceForm>::Run<SecureServiceDialog>(session.owner, form))
        return false;
    // The redirect is stored without leading or trailing white space; the three switches are
    // stored as they are.
    session.draft.Set(Pref::OrderTrivexSecureRedirect, form.redirect.trimmed());
    session.draft.Set(Pref::OrderTrivexEncrypt, form.encrypt);
    session.draft.Set(Pref::OrderAcceptVisa, form.acceptCards);
    session.draft.Set(Pref::OrderAcceptChecks, form.acceptChecks);
    return true;
}

} // namespace storemill::ui
