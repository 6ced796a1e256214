#pragma once

#include "ui/FormDialog.h"

#include <QString>

#include <optional>

// A tabbed form dialog that exists only to exercise the dialog kit: two
// pages, each with its own .ui form, filling one form.
namespace storemill::test {

struct SampleForm {
    QString name;                          // General tab: txtName
    bool featured = false;                 // General tab: chkFeatured
    QString quantity;                      // Stock tab: txtQuantity, a whole number 1..999
    QString unit = QStringLiteral("each"); // Stock tab: cboUnit
    QString note;                          // Stock tab: txtNote
    int hidden = 7;                        // shown nowhere: the dialog must carry it through
    bool operator==(const SampleForm&) const = default;
};

// The first failure, in tab order.
std::optional<shell::Failure> Validate(const SampleForm& form);

inline const QString kSampleHelpTopic = QStringLiteral("sample");

class SampleDialog final : public ui::FormDialog<SampleForm> {
public:
    explicit SampleDialog(QWidget* owner);
    static bool Edit(QWidget* owner, SampleForm& form) { return Run<SampleDialog>(owner, form); }
};

} // namespace storemill::test
