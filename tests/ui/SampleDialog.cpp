/*
 * Builds a small tabbed dialog from two designer forms and checks the form it edits. Each page
 * binds its widgets to SampleForm fields through Bind. The constructor adds both pages to a tabbed
 * FormDialog. Validate returns the first problem it finds, general fields before stock fields, as
 * a Failure that names the control to return to.
 */
#include "SampleDialog.h"

#include "ui_SampleGeneralPage.h"
#include "ui_SampleStockPage.h"

namespace storemill::test {

namespace {

class GeneralPage final : public ui::DesignedPage<SampleForm, Ui::SampleGeneralPage> {
public:
    explicit GeneralPage(QWidget* parent) : DesignedPage(parent) {
        Bind(m_ui.txtName, &SampleForm::name);
        Bind(m_ui.chkFeatured, &SampleForm::featured);
    }
};

class StockPage final : public ui::DesignedPage<SampleForm, Ui::SampleStockPage> {
public:
    explicit StockPage(QWidget* parent) : DesignedPage(parent) {
        // The unit items are added before the Bind below, so the box already holds "each", the
        // form's default unit, when it is bound.
        m_ui.cboUnit->addItems({QStringLiteral("each"), QStringLiteral("dozen"), QStringLiteral("pair")});
        Bind(m_ui.txtQuantity, &SampleForm::quantity);
        Bind(m_ui.cboUnit, &SampleForm::unit);
        Bind(m_ui.txtNote, &SampleForm::note);
    }
};

} // namespace

std::optional<shell::Failure> Validate(const SampleForm& form) {
    if (form.name.trimmed().isEmpty())
        return shell::Failure{QStringLiteral("Please enter a name."), QStringLiteral("Missing Name"),
                              shell::Icon::Warning, 0, QStringLiteral("txtName")};
    bool number = false;
    // Trimming lets " 12 " pass. Text such as "" or "7.6" fails to convert and leaves number
    // false. "1000" converts but fails the upper bound.
    const int quantity = form.quantity.trimmed().toInt(&number);
    if (!number || quantity < 1 || quantity > 999)
        return shell::Failure{QStringLiteral("The quantity must be a whole number from 1 to 999."),
                              QStringLiteral("Invalid Quantity"), shell::Icon::Stop, 1,
                              QStringLiteral("txtQuantity")};
    return std::nullopt;
}

SampleDialog::SampleDialog(QWidget* owner) : FormDialog(owner, kSampleHelpTopic) {
    setObjectName(QStringLiteral("frmSample"));
    setWindowTitle(QStringLiteral("Sample Settings"));
    UseTabbedLayout();
    AddPage(new GeneralPage(this), QStringLiteral("&General"));
    AddPage(new StockPage(this), QStringLiteral("&Stock"));
}

} // namespace storemill::test
