#include "AppearancePage.h"

namespace storemill::ui {

AppearancePage::AppearancePage(PreferencesSession& session, QWidget* parent)
    : QWidget(parent), m_session(session) {}

void AppearancePage::Load() {}
bool AppearancePage::StoreCurrentElement() {
    return true;
}
void AppearancePage::Store() {}
QWidget* AppearancePage::TopMarginBox() const {
    return nullptr;
}
QWidget* AppearancePage::LeftMarginBox() const {
    return nullptr;
}

} // namespace storemill::ui
