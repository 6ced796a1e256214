/*
 * Edits a working copy of the catalog's appearance settings, held in m_form, and shows it through
 * the tab's controls. Load builds m_form from the session draft and theme directory and fills the
 * controls; Store copies the controls back and applies m_form to the draft. The graphic element
 * list shows one element at a time: ShowElement puts its stored graphic and popup text into the
 * boxes and records it as m_selectedElement, and KeepElement writes the boxes back before another
 * element, or Store, takes over. DisplayImage previews the graphic in the box, tiled for
 * background elements and shrunk to fit for the rest.
 */
#include "AppearancePage.h"

#include "ItemImageView.h"

#include "ui_AppearancePage.h"

#include "shell/AppState.h"
#include "shell/Paths.h"
#include "shell/Prompter.h"
#include "store/CatalogDocument.h"
#include "store/TemplateSet.h"

#include <QColorDialog>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPainter>
#include <QSignalBlocker>

namespace storemill::ui {

namespace {

// Returns nothing when the dialog was cancelled, which QColorDialog reports as an invalid colour.
std::optional<QColor> ChooseWithColorDialog(QWidget* parent, const QColor& initial) {
    const QColor chosen = QColorDialog::getColor(initial, parent);
    if (!chosen.isValid())
        return std::nullopt;
    return chosen;
}

// Shared by every page rather than held per instance, so SetColorChooser replaces it for all of
// them at once.
AppearancePage::ColorChooser g_colorChooser = ChooseWithColorDialog;

// Colours are kept as one long with red in the lowest byte, green in the next and blue in the
// third: 0x0000FF gives pure red, 0xFF0000 pure blue.
QColor ToQColor(long colour) {
    return QColor(static_cast<int>(colour & 0xFF), static_cast<int>((colour >> 8) & 0xFF),
                  static_cast<int>((colour >> 16) & 0xFF));
}

// Inverse of ToQColor, ignoring alpha: red 10, green 20, blue 30 gives 10 + 5120 + 1966080 =
// 1971210.
long FromQColor(const QColor& colour) {
    return colour.red() + 256L * colour.green() + 65536L * colour.blue();
}

// The background elements are shown tiled, as a browser lays them behind a page.
bool IsBackground(int element) {
    return element == 1 || element == 3 || element == 5 || element == 7;
}

} // namespace

AppearancePage::AppearancePage(PreferencesSession& session, QWidget* parent)
    : QWidget(parent), m_session(session), m_ui(std::make_unique<Ui::AppearancePage>()) {
    m_ui->setupUi(this);
    m_ui->cboTitleSize->addItems(config::TitleSizeChoices());
    m_ui->cboTextSize->addItems(config::TextSizeChoices());
    for (const config::GraphicElement& element : config::GraphicElements())
        m_ui->cboElement->addItem(QString::fromLatin1(element.caption));
    m_ui->txtTopMargin->setMaxLength(10);
    m_ui->txtLeftMargin->setMaxLength(10);

    // In the order of the colour indexes in m_form.colors; ShowColor lists its swatches in the
    // same order, so button i and swatch i edit and show the same colour.
    QPushButton* const colorButtons[config::kPageColorCount] = {m_ui->cmdBackground, m_ui->cmdTextColor,
                                                                m_ui->cmdLinkColor, m_ui->cmdVisitedColor,
                                                                m_ui->cmdActiveColor};
    for (int i = 0; i < config::kPageColorCount; ++i)
        connect(colorButtons[i], &QPushButton::clicked, this, [this, i] { ChooseColor(i); });
    connect(m_ui->chkTopMargin, &QCheckBox::toggled, this, &AppearancePage::EnableMargins);
    connect(m_ui->chkLeftMargin, &QCheckBox::toggled, this, &AppearancePage::EnableMargins);
    // Fires after the combo has already moved to the new entry; ElementChosen may move it back.
    connect(m_ui->cboElement, &QComboBox::currentIndexChanged, this, &AppearancePage::ElementChosen);
    connect(m_ui->Combo2, &QComboBox::currentIndexChanged, this, &AppearancePage::TemplateChosen);
    connect(m_ui->cmdBrowseGraphic, &QPushButton::clicked, this, &AppearancePage::Browse);
}

AppearancePage::~AppearancePage() = default;

void AppearancePage::SetColorChooser(ColorChooser chooser) {
    g_colorChooser = chooser ? chooser : ChooseWithColorDialog;
}

void AppearancePage::Load() {
    m_form = config::AppearanceFrom(m_session.draft, m_session.document.ThemeDirectory());
    {
        // Without the blocker, clearing and refilling the list would run TemplateChosen, whose
        // SwitchTemplate call would change the form just read. A template name not in the list
        // leaves the combo with no selection, since findText gives -1.
        const QSignalBlocker blocker(m_ui->Combo2);
        m_ui->Combo2->clear();
        m_ui->Combo2->addItems(store::FillTemplateList());
        m_ui->Combo2->setCurrentIndex(m_ui->Combo2->findText(store::TemplateNameOf(m_form.themeDirectory)));
    }
    const QStringList titles = config::TitleSizeChoices();
    const QStringList texts = config::TextSizeChoices();
    m_ui->cboTitleSize->setCurrentIndex(config::FontSizeIndex(m_form.titleSize, titles));
    m_ui->cboTextSize->setCurrentIndex(config::FontSizeIndex(m_form.textSize, texts));
    ShowForm();
}

void AppearancePage::ShowForm() {
    for (int i = 0; i < config::kPageColorCount; ++i)
        ShowColor(i);
    m_ui->chkTopMargin->setChecked(m_form.useTopMargin);
    m_ui->txtTopMargin->setText(m_form.topMargin);
    m_ui->chkLeftMargin->setChecked(m_form.useLeftMargin);
    m_ui->txtLeftMargin->setText(m_form.leftMargin);
    EnableMargins();
    {
        // Blocked so that ElementChosen does not keep the boxes into the element that was on show;
        // ShowElement(0) below does the display itself, which also covers the case where index 0
        // was already current and no signal would come.
        const QSignalBlocker blocker(m_ui->cboElement);
        m_ui->cboElement->setCurrentIndex(0);
    }
    ShowElement(0);
}

void AppearancePage::ShowElement(int element) {
    const auto index = static_cast<size_t>(element);
    m_ui->txtGraphic->setText(config::GraphicPath(m_form.graphics[index], m_form.themeDirectory));
    const bool hasPopup = config::GraphicElements()[index].popup.has_value();
    // Elements without a popup show an empty, disabled box, and KeepElement never writes their
    // popup text.
    m_ui->txtPopup->setText(hasPopup ? m_form.popups[index] : QString());
    m_ui->txtPopup->setEnabled(hasPopup);
    m_ui->lblPopup->setEnabled(hasPopup);
    // Recorded last: KeepElement and the tiling choice in DisplayImage read this to know which
    // element the boxes belong to.
    m_selectedElement = element;
}

bool AppearancePage::KeepElement(int element, bool refuseEmpty) {
    const QString graphic = m_ui->txtGraphic->text();
    // Only the refusing mode validates; Store passes false, so its copy never shows a message and
    // keeps whatever is typed.
    if (refuseEmpty) {
        if (const std::optional<shell::Failure> failure = config::ValidateElementGraphic(element, graphic)) {
            shell::ShowFailure(*failure);
            m_ui->txtGraphic->setFocus(Qt::OtherFocusReason);
            return false;
        }
    }
    const auto index = static_cast<size_t>(element);
    m_form.graphics[index] = graphic;
    if (config::GraphicElements()[index].popup)
        m_form.popups[index] = m_ui->txtPopup->text();
    return true;
}

void AppearancePage::ElementChosen(int element) {
    // m_suppress is set while this method itself moves the combo back; a negative index comes from
    // an emptied list.
    if (m_suppress || element < 0)
        return;
    if (!KeepElement(m_selectedElement, true)) {
        // The refused element stays selected: the combo is put back to it without rerunning this
        // method, and its text stays in the box for correction.
        m_suppress = true;
        m_ui->cboElement->setCurrentIndex(m_selectedElement);
        m_suppress = false;
        return;
    }
    // ShowElement must come first so that DisplayImage sees the new element when choosing between
    // tiling and scaling.
    ShowElement(element);
    DisplayImage(m_ui->txtGraphic->text().trimmed());
}

bool AppearancePage::StoreCurrentElement() {
    return KeepElement(m_selectedElement, true);
}

void AppearancePage::TemplateChosen(int index) {
    if (index < 0)
        return;
    // Replaces the form's values for the chosen template set; ShowForm then redisplays everything
    // and returns to element 0.
    config::SwitchTemplate(m_form, store::TemplateDirectoryOf(m_ui->Combo2->itemText(index)));
    ShowForm();
    DisplayImage(m_ui->txtGraphic->text().trimmed());
}

void AppearancePage::Store() {
    KeepElement(m_selectedElement, false);
    // Only the first character of the chosen size text is kept.
    m_form.titleSize = m_ui->cboTitleSize->currentText().left(1);
    m_form.textSize = m_ui->cboTextSize->currentText().left(1);
    m_form.useTopMargin = m_ui->chkTopMargin->isChecked();
    m_form.topMargin = m_ui->txtTopMargin->text();
    m_form.useLeftMargin = m_ui->chkLeftMargin->isChecked();
    m_form.leftMargin = m_ui->txtLeftMargin->text();
    config::ApplyAppearance(m_form, m_session.draft);
}

QWidget* AppearancePage::TopMarginBox() const {
    return m_ui->txtTopMargin;
}

QWidget* AppearancePage::LeftMarginBox() const {
    return m_ui->txtLeftMargin;
}

void AppearancePage::ChooseColor(int index) {
    const auto i = static_cast<size_t>(index);
    // The chooser opens on the current colour; cancelling leaves it unchanged.
    if (const std::optional<QColor> chosen = g_colorChooser(this, ToQColor(m_form.colors[i]))) {
        m_form.colors[i] = FromQColor(*chosen);
        ShowColor(index);
    }
}

void AppearancePage::ShowColor(int index) {
    QFrame* const swatches[config::kPageColorCount] = {m_ui->picBackground, m_ui->picTextColor,
                                                       m_ui->picLinkColor, m_ui->picVisitedColor,
                                                       m_ui->picActiveColor};
    QPalette palette = swatches[index]->palette();
    // The swatch shows the colour through its Window palette role.
    palette.setColor(QPalette::Window, ToQColor(m_form.colors[static_cast<size_t>(index)]));
    swatches[index]->setPalette(palette);
}

void AppearancePage::EnableMargins() {
    const bool top = m_ui->chkTopMargin->isChecked();
    m_ui->txtTopMargin->setEnabled(top);
    m_ui->lblTopPixels->setEnabled(top);
    const bool left = m_ui->chkLeftMargin->isChecked();
    m_ui->txtLeftMargin->setEnabled(left);
    m_ui->lblLeftPixels->setEnabled(left);
}

void AppearancePage::Browse() {
    const QString current = m_ui->txtGraphic->text().trimmed();
    const QString directory = shell::GetDirectoryPart(current);
    shell::FileDialog dialog;
    dialog.kind = shell::FileDialogKind::Open;
    // Names here are matched in their own letter case, so each pattern comes in both.
    dialog.filter =
        QStringLiteral("Image Files (*.jpg *.png *.gif *.JPG *.PNG *.GIF)|*.jpg;*.png;*.gif;*.JPG;*.PNG;"
                       "*.GIF|JPEG (*.jpg *.JPG)|*.jpg;*.JPG|PNG (*.png *.PNG)|*.png;*.PNG|GIF (*.gif "
                       "*.GIF)|*.gif;*.GIF");
    // Starts in the folder of the current graphic, or in the application folder when the box has
    // no folder part or that folder is not an existing directory.
    dialog.directory = !directory.isEmpty() && QFileInfo(directory).isDir() ? directory : shell::App().appDir;
    dialog.mustExist = true;
    const std::optional<QString> chosen = shell::Prompt().ChooseFile(dialog);
    // Cancelling or choosing a blank name leaves the box and preview as they were.
    if (!chosen || chosen->trimmed().isEmpty())
        return;
    m_ui->txtGraphic->setText(chosen->trimmed());
    DisplayImage(chosen->trimmed());
}

void AppearancePage::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // The preview is redrawn each time the page appears, at the label's size at that moment.
    DisplayImage(m_ui->txtGraphic->text().trimmed());
}

void AppearancePage::DisplayImage(const QString& path) {
    QLabel* preview = m_ui->picPreview;
    // Cleared first, so every early return below leaves the preview empty.
    preview->clear();
    // A path ending in a separator names only a folder and is skipped without a message.
    if (path.isEmpty() || path.endsWith(u'/') || path.endsWith(u'\\'))
        return;
    if (!QFileInfo(path).isFile()) {
        shell::ShowMessage(QStringLiteral("The specified graphic file ") + path +
                               QStringLiteral(" was not found, please update the location of this file."),
                           QStringLiteral("Missing Graphic File"), shell::Icon::Warning);
        return;
    }
    QFile file(path);
    // A file that cannot be opened gives a null image and so the same message as one that cannot
    // be decoded.
    const QImage image = file.open(QIODevice::ReadOnly) ? DecodeImage(file.readAll()) : QImage();
    if (image.isNull()) {
        shell::ShowMessage(
            QStringLiteral("Error displaying preview image for (") + path +
                QStringLiteral(
                    ").  If this graphic displays properly in your browser you can continue to use it "
                    "with no problem, however, a preview of this image is not possible.  To enable a "
                    "preview of this image please ensure your graphic is save in the GIF 89A format."),
            QStringLiteral("Unable to preview graphic"), shell::Icon::Warning);
        return;
    }
    const QSize area = preview->contentsRect().size();
    if (IsBackground(m_selectedElement)) {
        QPixmap tiled(area);
        QPainter painter(&tiled);
        // The image brush repeats the picture from the top-left corner across the whole area,
        // covering the pixmap completely.
        painter.fillRect(tiled.rect(), QBrush(image));
        preview->setPixmap(tiled);
        return;
    }
    // Wider or taller than the area: scaled down to fit it, proportions kept.
    QImage shown = image;
    // Smaller images keep their own size; a 400×200 image in a 200×200 area is shown at 200×100.
    if (image.width() > area.width() || image.height() > area.height())
        shown = image.scaled(area, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    preview->setPixmap(QPixmap::fromImage(shown));
}

} // namespace storemill::ui
