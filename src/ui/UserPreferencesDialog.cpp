#include "UserPreferencesDialog.h"

#include "ui_UserPreferencesDialog.h"

#include <QEvent>
#include <QTimer>

namespace storemill::ui {

namespace {

const QString kHelpTopic = QStringLiteral("user-preferences");

} // namespace

UserPreferencesDialog::UserPreferencesDialog(QWidget* owner)
    : FormDialog(owner, kHelpTopic), m_ui(std::make_unique<Ui::UserPreferencesDialog>()) {
    m_ui->setupUi(this);
    UseButtons(m_ui->cmdOK, m_ui->cmdCancel, m_ui->cmdHelp);
    m_ui->cboLogLevel->addItems(config::LoggingLevelChoices());
    // Room for three digits, no more.
    m_ui->txtPruneDays->setFixedWidth(
        m_ui->txtPruneDays->fontMetrics().horizontalAdvance(QStringLiteral("0000")) + 12);
    m_ui->txtPruneDays->installEventFilter(this);
    Bind(m_ui->chkPruneLogs, &config::UserPreferencesForm::autoPruneLog);
    Bind(m_ui->txtPruneDays, &config::UserPreferencesForm::autoPruneLogDays);
    Bind(m_ui->chkToolTips, &config::UserPreferencesForm::showToolTips);
    connect(m_ui->chkPruneLogs, &QCheckBox::toggled, this, &UserPreferencesDialog::EnablePruneDays);
}

UserPreferencesDialog::~UserPreferencesDialog() = default;

void UserPreferencesDialog::Load(const config::UserPreferencesForm& form) {
    FormDialog::Load(form);
    // The settings file may spell the level in any case.
    m_ui->cboLogLevel->setCurrentIndex(
        m_ui->cboLogLevel->findText(form.loggingLevel.trimmed(), Qt::MatchFixedString));
    EnablePruneDays();
}

void UserPreferencesDialog::Store(config::UserPreferencesForm& form) const {
    FormDialog::Store(form);
    // A level the list does not know stays as it was unless one is chosen.
    if (m_ui->cboLogLevel->currentIndex() >= 0)
        form.loggingLevel = m_ui->cboLogLevel->currentText();
}

bool UserPreferencesDialog::eventFilter(QObject* watched, QEvent* event) {
    // Entering the days box selects its text, so a new number replaces it;
    // after the mouse click that placed the cursor.
    if (watched == m_ui->txtPruneDays && event->type() == QEvent::FocusIn)
        QTimer::singleShot(0, m_ui->txtPruneDays, &QLineEdit::selectAll);
    return FormDialog::eventFilter(watched, event);
}

void UserPreferencesDialog::EnablePruneDays() {
    const bool prune = m_ui->chkPruneLogs->isChecked();
    for (QWidget* widget :
         {static_cast<QWidget*>(m_ui->lblPruneDays), static_cast<QWidget*>(m_ui->txtPruneDays),
          static_cast<QWidget*>(m_ui->lblPruneDaysEnd)})
        widget->setEnabled(prune);
}

bool EditUserPreferences(QWidget* owner) {
    shell::UserSettings& settings = shell::Settings();
    config::UserPreferencesForm form = config::UserPreferencesFrom(settings);
    if (!UserPreferencesDialog::Edit(owner, form))
        return false;
    config::ApplyUserPreferences(form, settings);
    shell::GetSaveSettings(QStringLiteral("Save"));
    return true;
}

} // namespace storemill::ui
