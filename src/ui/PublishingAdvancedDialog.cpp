/*
 * Edits the remote publishing settings of a PublishingAdvancedForm. Most controls are tied to form
 * fields through Bind, while the earlier/later and protocol lists are mapped by hand in Load and
 * Store. Toggling the update-changed box or changing the protocol enables or disables the controls
 * that only matter in that case. A browse button fills the SSH key path from a file chooser.
 */
#include "PublishingAdvancedDialog.h"

#include "ui_PublishingAdvancedDialog.h"

#include "shell/Paths.h"
#include "shell/Prompter.h"

#include <QDir>

namespace storemill::ui {

namespace {

const QString kHelpTopic = QStringLiteral("remote-publishing");

} // namespace

PublishingAdvancedDialog::PublishingAdvancedDialog(QWidget* owner)
    : FormDialog(owner, kHelpTopic), m_ui(std::make_unique<Ui::PublishingAdvancedDialog>()) {
    m_ui->setupUi(this);
    UseButtons(m_ui->cmdOK, m_ui->cmdCancel, m_ui->cmdHelp);
    // The items are the numbers 0 to kMaxTolerance in order, so each item's row equals the minutes
    // it shows.
    for (int minutes = 0; minutes <= config::kMaxTolerance; ++minutes)
        m_ui->cboTolerance->addItem(QString::number(minutes));
    m_ui->cboEarlierLater->addItems({QStringLiteral("earlier"), QStringLiteral("later")});
    // Row 0 is FTP and row 1 is SFTP. Load, Store and EnableKeyFile all rely on that order, just
    // as they rely on earlier being row 0 and later row 1.
    m_ui->cboProtocol->addItems({QStringLiteral("FTP"), QStringLiteral("SFTP")});
    // The captions around the two lists read as one sentence each.
    m_ui->cboTolerance->setAccessibleName(QStringLiteral("Minutes tolerance"));
    m_ui->cboEarlierLater->setAccessibleName(QStringLiteral("Earlier or later"));
    m_ui->txtOffset->setAccessibleName(QStringLiteral("Remote timezone hours"));
    Bind(m_ui->chkDeleteUnreferenced, &config::PublishingAdvancedForm::deleteUnreferenced);
    Bind(m_ui->chkUpdateChanged, &config::PublishingAdvancedForm::updateChanged);
    Bind(m_ui->cboTolerance, &config::PublishingAdvancedForm::tolerance);
    Bind(m_ui->txtOffset, &config::PublishingAdvancedForm::offsetHours);
    Bind(m_ui->txtKeyFile, &config::PublishingAdvancedForm::sshKeyFile);
    // At least one connection; the spin box clamps any value outside 1 to kMaxConnections.
    m_ui->spnConnections->setRange(1, config::kMaxConnections);
    m_ui->spnConnections->setAccessibleName(QStringLiteral("Connections at once"));
    Bind(m_ui->spnConnections, &config::PublishingAdvancedForm::connections);
    connect(m_ui->chkUpdateChanged, &QCheckBox::toggled, this, &PublishingAdvancedDialog::EnableTimeControls);
    connect(m_ui->cboProtocol, &QComboBox::currentIndexChanged, this,
            &PublishingAdvancedDialog::EnableKeyFile);
    connect(m_ui->cmdBrowseKey, &QPushButton::clicked, this, &PublishingAdvancedDialog::BrowseKeyFile);
}

PublishingAdvancedDialog::~PublishingAdvancedDialog() = default;

void PublishingAdvancedDialog::Load(const config::PublishingAdvancedForm& form) {
    FormDialog::Load(form);
    m_ui->cboEarlierLater->setCurrentIndex(form.later ? 1 : 0);
    m_ui->cboProtocol->setCurrentIndex(form.sftp ? 1 : 0);
    // These are called directly because toggled and currentIndexChanged fire only on a change; a
    // loaded value equal to the initial one would otherwise leave the enabling stale.
    EnableTimeControls();
    EnableKeyFile();
}

void PublishingAdvancedDialog::Store(config::PublishingAdvancedForm& form) const {
    FormDialog::Store(form);
    form.later = m_ui->cboEarlierLater->currentIndex() == 1;
    form.sftp = m_ui->cboProtocol->currentIndex() == 1;
}

void PublishingAdvancedDialog::EnableTimeControls() {
    const bool enabled = m_ui->chkUpdateChanged->isChecked();
    for (QWidget* widget : std::initializer_list<QWidget*>{
             m_ui->lblAllow, m_ui->cboTolerance, m_ui->lblToleranceEnd, m_ui->lblOffset, m_ui->txtOffset,
             m_ui->lblHours, m_ui->cboEarlierLater, m_ui->lblOffsetEnd})
        widget->setEnabled(enabled);
}

void PublishingAdvancedDialog::EnableKeyFile() {
    const bool sftp = m_ui->cboProtocol->currentIndex() == 1;
    for (QWidget* widget : std::initializer_list<QWidget*>{m_ui->lblKeyFile, m_ui->txtKeyFile,
                                                           m_ui->cmdBrowseKey, m_ui->lblKeyNote})
        widget->setEnabled(sftp);
}

void PublishingAdvancedDialog::BrowseKeyFile() {
    const QString current = m_ui->txtKeyFile->text().trimmed();
    shell::FileDialog dialog;
    dialog.kind = shell::FileDialogKind::Open;
    dialog.title = QStringLiteral("SSH Key File");
    dialog.filter = QStringLiteral("All Files (*)|*");
    // With no key yet, the chooser opens in the home folder's .ssh; otherwise it opens in the
    // current key's folder with its file name filled in.
    dialog.directory =
        current.isEmpty() ? QDir::home().filePath(QStringLiteral(".ssh")) : shell::GetDirectoryPart(current);
    dialog.fileName = shell::GetFilePart(current);
    dialog.mustExist = true;
    // Cancelling the chooser leaves the field as it was.
    if (const std::optional<QString> chosen = shell::Prompt().ChooseFile(dialog))
        m_ui->txtKeyFile->setText(*chosen);
}

} // namespace storemill::ui
