#pragma once

#include "Dialog.h"
#include "FormBinder.h"

#include <QTabWidget>
#include <QWidget>

#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace storemill::ui {

// One tab of a tabbed form dialog, filling its own slice of the dialog's
// form: through the controls it binds, or its own Load and Store.
template <typename Form> class FormPage : public QWidget, protected FormBinder<Form> {
public:
    using QWidget::QWidget;

    // Copies the form's values into the page's controls.
    virtual void Load(const Form& form) { this->LoadBindings(form); }
    // Copies the page's controls into the form, leaving the rest of it alone.
    virtual void Store(Form& form) const { this->StoreBindings(form); }
};

// A page whose controls come from a Designer form: UiForm is the class that
// uic made of its .ui file (Ui::SomePage), set up on the page as m_ui.
template <typename Form, typename UiForm> class DesignedPage : public FormPage<Form> {
public:
    explicit DesignedPage(QWidget* parent = nullptr) : FormPage<Form>(parent) { m_ui.setupUi(this); }

protected:
    UiForm m_ui;
};

// A dialog over a plain form struct. It copies the form into its controls;
// on OK it copies them back into a copy of the form and checks that with
// Validate(const Form&), declared beside Form. While Validate reports a
// failure the dialog shows it and stays open; the caller's form changes only
// when the dialog is confirmed with valid values.
//
// A concrete dialog sets up its controls in its constructor (its .ui form,
// or pages added with AddPage), binds the controls it has outside pages to
// their fields (or overrides Load and Store for them), and gives itself the
// usual entry point:
//     static bool Edit(QWidget* parent, SomeForm& form) { return Run<SomeDialog>(parent, form); }
template <typename Form> class FormDialog : public Dialog, protected FormBinder<Form> {
public:
    using Dialog::Dialog;

    // A dialog of type D over owner with its controls filled from form, not yet shown.
    template <typename D, typename... Args>
    static std::unique_ptr<D> Create(QWidget* owner, const Form& form, Args&&... args) {
        auto dialog = std::make_unique<D>(owner, std::forward<Args>(args)...);
        FormDialog& base = *dialog;
        base.m_original = form;
        base.Load(form);
        return dialog;
    }

    // Shows a dialog of type D modally over owner for form. True when it was
    // confirmed, form then holding the valid values; false on Cancel, form unchanged.
    template <typename D, typename... Args> static bool Run(QWidget* owner, Form& form, Args&&... args) {
        const std::unique_ptr<D> dialog = Create<D>(owner, form, std::forward<Args>(args)...);
        if (dialog->exec() != QDialog::Accepted)
            return false;
        form = std::move(*static_cast<FormDialog&>(*dialog).m_confirmed);
        return true;
    }

protected:
    // Adds a page as the next tab of Tabs(): the tab index a failure names is
    // the order of AddPage calls.
    void AddPage(FormPage<Form>* page, const QString& title) {
        Tabs()->addTab(page, title);
        m_pages.push_back(page);
    }

    // Copies the form into the pages and the bound controls.
    virtual void Load(const Form& form) {
        for (FormPage<Form>* page : m_pages)
            page->Load(form);
        this->LoadBindings(form);
    }
    // Copies the pages and the bound controls into the form.
    virtual void Store(Form& form) const {
        for (const FormPage<Form>* page : m_pages)
            page->Store(form);
        this->StoreBindings(form);
    }

private:
    bool Confirm() final {
        Form edited = m_original;
        Store(edited);
        if (const std::optional<shell::Failure> failure = Validate(std::as_const(edited))) {
            ShowFailure(*failure);
            return false;
        }
        m_confirmed = std::move(edited);
        return true;
    }

    Form m_original;
    std::optional<Form> m_confirmed;
    std::vector<FormPage<Form>*> m_pages;
};

} // namespace storemill::ui
