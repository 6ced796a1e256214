#pragma once

#include "PreferencesSession.h"

#include "config/Appearance.h"

#include <QColor>
#include <QWidget>

#include <memory>
#include <optional>

namespace Ui {
class AppearancePage;
}

namespace storemill::ui {

// The "Appearance" tab of the catalog preferences dialog: colours, font
// sizes, margins, the template set and its graphic elements, over the
// session's working copy.
class AppearancePage final : public QWidget {
    Q_OBJECT
public:
    AppearancePage(PreferencesSession& session, QWidget* parent = nullptr);
    ~AppearancePage() override;

    // Fills the template list and the controls from the working copy.
    void Load();
    // Keeps the edits of the graphic element on show; false when they were
    // refused (the page has said why and focused the control).
    bool StoreCurrentElement();
    // Copies the controls into the working copy.
    void Store();
    // The boxes a failure of the margin check focuses.
    QWidget* TopMarginBox() const;
    QWidget* LeftMarginBox() const;

    // The colour dialog behind the ">" buttons: the chosen colour, or nothing
    // when it was cancelled. Tests put their own in place; nullptr restores
    // the standard colour dialog.
    using ColorChooser = std::optional<QColor> (*)(QWidget* parent, const QColor& initial);
    static void SetColorChooser(ColorChooser chooser);

protected:
    void showEvent(QShowEvent* event) override;

private:
    void ShowForm();
    void ShowElement(int element);
    bool KeepElement(int element, bool refuseEmpty);
    void ElementChosen(int element);
    void TemplateChosen(int index);
    void ChooseColor(int index);
    void ShowColor(int index);
    void EnableMargins();
    void Browse();
    void DisplayImage(const QString& path);

    PreferencesSession& m_session;
    std::unique_ptr<Ui::AppearancePage> m_ui;
    config::AppearanceForm m_form;
    int m_selectedElement = 0;
    bool m_suppress = false; // the page itself is changing the lists
};

} // namespace storemill::ui
