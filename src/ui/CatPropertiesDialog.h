#pragma once

#include "FormDialog.h"

#include "editing/CategoryOps.h"

#include <memory>

namespace Ui {
class CatPropertiesDialog;
}

namespace storemill::ui {

// The properties of a category or sub category (CatProperties): its
// description, welcome message and two flags. A disabled one keeps its texts
// and "New" mark but shows them greyed out.
class CatPropertiesDialog final : public FormDialog<editing::CategoryProperties> {
    Q_OBJECT
public:
    // forCategory: a category (else a sub category) named name.
    CatPropertiesDialog(QWidget* owner, bool forCategory, const QString& name);
    ~CatPropertiesDialog() override;

    static bool Edit(QWidget* owner, bool forCategory, const QString& name,
                     editing::CategoryProperties& form) {
        return Run<CatPropertiesDialog>(owner, form, forCategory, name);
    }

protected:
    void Load(const editing::CategoryProperties& form) override;

private:
    void EnableTexts();

    std::unique_ptr<Ui::CatPropertiesDialog> m_ui;
};

} // namespace storemill::ui
