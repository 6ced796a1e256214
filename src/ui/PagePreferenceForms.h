#pragma once

#include "FormDialog.h"

#include "config/PagePreferences.h"

#include <memory>

namespace Ui {
class MetaTagsDialog;
class InitialPageDialog;
class CategoryPagesDialog;
class ItemPagesDialog;
class ImageSettingsDialog;
class InternationalDialog;
} // namespace Ui

// The dialogs behind the buttons of the catalog preferences' "&Preferences"
// tab, each over its form. PagePreferenceDialogs.h opens them over the
// preferences' working copy.
namespace storemill::ui {

// prefMETA: the pages' meta description and keywords.
class MetaTagsDialog final : public FormDialog<config::MetaTagsForm> {
    Q_OBJECT
public:
    explicit MetaTagsDialog(QWidget* owner);
    ~MetaTagsDialog() override;

private:
    std::unique_ptr<Ui::MetaTagsDialog> m_ui;
};

// prefInitialPage: the store front page. Without online ordering the search
// form's settings cannot be changed.
class InitialPageDialog final : public FormDialog<config::InitialPageForm> {
    Q_OBJECT
public:
    InitialPageDialog(QWidget* owner, bool orderingEnabled);
    ~InitialPageDialog() override;

protected:
    void Load(const config::InitialPageForm& form) override;

private:
    void ShowColumns();
    void EnableSearch();

    std::unique_ptr<Ui::InitialPageDialog> m_ui;
    bool m_orderingEnabled;
};

// prefCategory: category and sub category pages.
class CategoryPagesDialog final : public FormDialog<config::CategoryPagesForm> {
    Q_OBJECT
public:
    explicit CategoryPagesDialog(QWidget* owner);
    ~CategoryPagesDialog() override;

protected:
    void Load(const config::CategoryPagesForm& form) override;

private:
    void ShowColumns();
    void EnableThumbnailSize();

    std::unique_ptr<Ui::CategoryPagesDialog> m_ui;
};

// prefItem: item pages.
class ItemPagesDialog final : public FormDialog<config::ItemPagesForm> {
    Q_OBJECT
public:
    explicit ItemPagesDialog(QWidget* owner);
    ~ItemPagesDialog() override;

protected:
    void Load(const config::ItemPagesForm& form) override;

private:
    void EnableImageSize();

    std::unique_ptr<Ui::ItemPagesDialog> m_ui;
};

// prefImage: stored image quality, resampling of imported images and the
// image editor; Browse starts in startDirectory (the catalog's).
class ImageSettingsDialog final : public FormDialog<config::ImageSettingsForm> {
    Q_OBJECT
public:
    ImageSettingsDialog(QWidget* owner, QString startDirectory);
    ~ImageSettingsDialog() override;

protected:
    void Load(const config::ImageSettingsForm& form) override;

private:
    void EnableImportSize();
    void BrowseForEditor();

    std::unique_ptr<Ui::ImageSettingsDialog> m_ui;
    QString m_startDirectory;
};

// PrefInternational: currency, weight unit and the texts of the cart and
// order forms (LangText0 .. LangText20).
class InternationalDialog final : public FormDialog<config::InternationalForm> {
    Q_OBJECT
public:
    explicit InternationalDialog(QWidget* owner);
    ~InternationalDialog() override;

    void accept() override;

protected:
    void Load(const config::InternationalForm& form) override;
    void Store(config::InternationalForm& form) const override;

private:
    std::unique_ptr<Ui::InternationalDialog> m_ui;
};

} // namespace storemill::ui
