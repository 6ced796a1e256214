#pragma once

#include <QAbstractButton>
#include <QAbstractSlider>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSpinBox>

#include <functional>
#include <vector>

namespace storemill::ui {

// Ties controls to fields of a form, so that a dialog or page copies its
// form in and out without code of its own. Values pass unchanged (texts are
// not trimmed): what the form makes of them is for Validate and the caller.
template <typename Form> class FormBinder {
public:
    void Bind(QLineEdit* edit, QString Form::*field) {
        Add(edit, field, &QLineEdit::text, &QLineEdit::setText);
    }
    void Bind(QPlainTextEdit* edit, QString Form::*field) {
        Add(edit, field, &QPlainTextEdit::toPlainText, &QPlainTextEdit::setPlainText);
    }
    // Check boxes and option buttons.
    void Bind(QAbstractButton* button, bool Form::*field) {
        Add(button, field, &QAbstractButton::isChecked, &QAbstractButton::setChecked);
    }
    // The index of the chosen entry (-1: none).
    void Bind(QComboBox* combo, int Form::*field) {
        Add(combo, field, &QComboBox::currentIndex, &QComboBox::setCurrentIndex);
    }
    // The text of the chosen entry, or of the edit box of an editable list.
    void Bind(QComboBox* combo, QString Form::*field) {
        Add(combo, field, &QComboBox::currentText, &QComboBox::setCurrentText);
    }
    void Bind(QSpinBox* box, int Form::*field) { Add(box, field, &QSpinBox::value, &QSpinBox::setValue); }
    void Bind(QAbstractSlider* slider, int Form::*field) {
        Add(slider, field, &QAbstractSlider::value, &QAbstractSlider::setValue);
    }

    void LoadBindings(const Form& form) const {
        for (const Binding& binding : m_bindings)
            binding.load(form);
    }
    void StoreBindings(Form& form) const {
        for (const Binding& binding : m_bindings)
            binding.store(form);
    }

private:
    struct Binding {
        std::function<void(const Form&)> load;
        std::function<void(Form&)> store;
    };
    template <typename Widget, typename Value, typename Get, typename Set>
    void Add(Widget* widget, Value Form::*field, Get get, Set set) {
        m_bindings.push_back({[=](const Form& form) { (widget->*set)(form.*field); },
                              [=](Form& form) { form.*field = (widget->*get)(); }});
    }

    std::vector<Binding> m_bindings;
};

} // namespace storemill::ui
