/*
 * Builds the properties form for a category or sub category and binds its four controls to the
 * fields of editing::CategoryProperties through FormDialog's Bind, so filling and reading the form
 * are left to the base class. The overridden Load lets the base fill the controls and then runs
 * EnableTexts. Toggling the disable box runs it again, so the "New" box, both text boxes and their
 * labels stay greyed whenever the box is checked.
 */
#include "CatPropertiesDialog.h"

#include "ui_CatPropertiesDialog.h"

namespace storemill::ui {

namespace {

const QString kHelpTopic = QStringLiteral("category-properties");

} // namespace

CatPropertiesDialog::CatPropertiesDialog(QWidget* owner, bool forCategory, const QString& name)
    : FormDialog(owner, kHelpTopic), m_ui(std::make_unique<Ui::CatPropertiesDialog>()) {
    m_ui->setupUi(this);
    UseButtons(m_ui->cmdOK, m_ui->cmdCancel, m_ui->cmdHelp);
    setWindowTitle(name);
    // The frame's caption would take a single "&" as a mnemonic mark.
    QString shown = name;
    // Doubling each ampersand makes the frame show the name as typed; a name such as "A&B" would
    // otherwise show as "AB", with B taken as a mnemonic.
    shown.replace(QLatin1Char('&'), QStringLiteral("&&"));
    m_ui->fraProperties->setTitle(QStringLiteral(" Properties: ") + shown + u' ');
    m_ui->chkDisabled->setText(forCategory
                                   ? QStringLiteral("Temporily disable this category and all associated "
                                                    "subcategories.")
                                   : QStringLiteral("Temporily disable this sub category."));
    m_ui->chkLabelAsNew->setText(forCategory ? QStringLiteral("Label this category as 'New'.")
                                             : QStringLiteral("Label this sub category as 'New'."));
    Bind(m_ui->chkDisabled, &editing::CategoryProperties::disabled);
    Bind(m_ui->chkLabelAsNew, &editing::CategoryProperties::labelAsNew);
    Bind(m_ui->txtDescription, &editing::CategoryProperties::description);
    Bind(m_ui->txtWelcome, &editing::CategoryProperties::welcome);
    connect(m_ui->chkDisabled, &QCheckBox::toggled, this, &CatPropertiesDialog::EnableTexts);
}

CatPropertiesDialog::~CatPropertiesDialog() = default;

void CatPropertiesDialog::Load(const editing::CategoryProperties& form) {
    FormDialog::Load(form);
    // A check box emits toggled only when its state changes, so this call applies the greying even
    // when loading leaves the box as it was.
    EnableTexts();
}

void CatPropertiesDialog::EnableTexts() {
    const bool enabled = !m_ui->chkDisabled->isChecked();
    for (QWidget* widget :
         std::initializer_list<QWidget*>{m_ui->chkLabelAsNew, m_ui->lblDescription, m_ui->txtDescription,
                                         m_ui->lblWelcome, m_ui->txtWelcome})
        widget->setEnabled(enabled);
}

} // namespace storemill::ui
