#pragma once

#include "PreferencesSession.h"

#include <QWidget>

namespace storemill::ui {

// The "Appearance" tab of the catalog preferences dialog: colours, font
// sizes, margins, the template set and its graphic elements, over the
// session's working copy.
class AppearancePage final : public QWidget {
public:
    AppearancePage(PreferencesSession& session, QWidget* parent = nullptr);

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

private:
    PreferencesSession& m_session;
};

} // namespace storemill::ui
