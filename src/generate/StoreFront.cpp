// The store front page, the search forms and the two order-form pages.

#include "Generator.h"
#include "PageFiles.h"
#include "PageMarkup.h"
#include "TextConvert.h"

#include "shell/Log.h"
#include "shell/Settings.h"
#include "shell/Text.h"
#include "store/Queries.h"

#include <QFile>
#include <QFileInfo>

#include <cstdlib>

namespace storemill::generate {

namespace {

// The "0#" form: at least two digits.
QString TwoDigits(qint64 number) {
    // The digits come from the absolute value, so the sign never counts toward the two: 3 gives
    // "03", -3 gives "-03", 12 stays "12" and 123 stays "123".
    QString digits = QString::number(std::llabs(number));
    if (digits.size() < 2)
        digits.prepend(u'0');
    return number < 0 ? u'-' + digits : digits;
}

// Each line is followed by kCrLf, the last one included, and the whole text is returned as UTF-8.
// An empty list gives an empty array.
QByteArray Lines(const QStringList& lines) {
    QString text;
    for (const QString& line : lines)
        text += line + kCrLf;
    return text.toUtf8();
}

} // namespace

// ---------------------------------------------------------------------------
// Search forms

void Generator::BuildSearchForms() {
    const RunPreferences& r = m_prefs;
    // A search form appears only when ordering and the search form are both switched on. Otherwise
    // the full form is emptied, so the pages that take it get nothing.
    if (!(r.orderEnabled && r.displaySearchForm)) {
        m_fullSearchForm.clear();
        return;
    }
    // With the vertical layout, "<BR>" stacks the statement, the box and the button. Otherwise the
    // separator is empty and all three stay on one line.
    const QString s = r.searchFormVertical ? QStringLiteral("<BR>") : QString();
    const QString statement = PlainAttributeText(r.searchFormStatement);
    // The aria-label uses the statement made plain for an attribute, or "Search" when that is
    // empty. The visible text further on uses the trimmed statement as written.
    const QString label = statement.isEmpty() ? QStringLiteral("Search") : statement;
    // The body carries no opening FORM tag; each branch below puts its own FORM with its action in
    // front. The body already ends with "</FORM>".
    const QString body =
        QStringLiteral("<Font Face=\"Arial, Helvetica\" Size=\"") + r.textDescriptionSize +
        QStringLiteral("\">") + r.searchFormStatement.trimmed() + QStringLiteral(" </FONT>") + s +
        QStringLiteral("<INPUT TYPE=\"HIDDEN\" NAME=\"search_request_button\" value=\"Search\">"
                       "<INPUT TYPE=\"text\" NAME=\"keywords\" SIZE=\"10\" MAXLENGTH=\"40\" aria-label=\"") +
        label + QStringLiteral("\"> ") + s +
        QStringLiteral("<INPUT TYPE=\"submit\" NAME=\"search_request_button\" VALUE=\"Search\">"
                       "</FORM>");
    // A preview has no server behind it, so a placeholder results page is written instead. The
    // form posts to it by a relative address. This branch returns before the compact form is set.
    if (m_options.preview) {
        WriteFileAtomically(
            m_storeDirectory + QStringLiteral("searchresults") + m_extension,
            Lines(
                {QStringLiteral("<HTML><HEAD><TITLE>Search Results</TITLE></HEAD><BODY BGCOLOR=\"#FFFFFF\">"),
                 QStringLiteral("<Font Face=\"Arial, Helvetica\" Size=\"5\">Search Results</FONT><P>"),
                 QStringLiteral(
                     "<Font Face=\"Arial, Helvetica\">The search feature requires that you publish "
                     "your catalog to a web server.<P>Once your catalog is published to a web "
                     "server, the search results will be displayed here.</FONT>"),
                 QStringLiteral("</BODY></HTML>")}));
        // The page lies beside the store front page, which refers to it from
        // where it stands.
        m_fullSearchForm = QStringLiteral("<FORM METHOD=\"post\" ACTION=\"./searchresults") + m_extension +
                           QStringLiteral("\">") + body;
        return;
    }
    // A published run posts both forms to the order action URL. The compact form leaves out the
    // statement text and the vertical breaks and is kept in the run's outcome.
    m_fullSearchForm =
        QStringLiteral("<FORM METHOD=\"post\" ACTION=\"") + m_orderActionUrl + QStringLiteral("\">") + body;
    m_outcome.compactSearchForm =
        QStringLiteral("<FORM METHOD=\"post\" ACTION=\"") + m_orderActionUrl + QStringLiteral("\">") +
        QStringLiteral("<INPUT TYPE=\"HIDDEN\" NAME=\"search_request_button\" value=\"Search\">"
                       "<INPUT TYPE=\"text\" NAME=\"keywords\" SIZE=\"10\" MAXLENGTH=\"40\" aria-label=\"") +
        label +
        QStringLiteral("\"> <INPUT TYPE=\"submit\" NAME=\"search_request_button\" VALUE=\"Search\"></FORM>");
}

// ---------------------------------------------------------------------------
// Order-form pages

QString Generator::OrderFormFieldList(bool initialForm, const QString& labelSize) {
    // Reads the initial or the final form's fields with no filtering. Each row becomes either a
    // heading bar or a labelled input, in the order the query returns them.
    const store::RecordSet rows = m_db.Query(store::OrderFormFields(
        initialForm ? store::OrderForm::Initial : store::OrderForm::Final, store::OrderFieldFilter::All));
    QString list;
    for (const store::Row& row : rows) {
        const QString name = row.Text(QStringLiteral("name"));
        // A group divider gives only a navy bar holding its name and no input. That is why the
        // loop moves on at once.
        if (row.Bool(QStringLiteral("group divider"))) {
            list += QStringLiteral(
                        "<P><TABLE WIDTH=\"100%\" BORDER=\"2\" CELLSPACING=\"0\" CELLPADDING=\"5\"><TR><TD "
                        "BGCOLOR=\"#000080\"><FONT FACE=\"Arial,Helvetica\" Color=\"#FFFFFF\"><B>") +
                    name + QStringLiteral("</B></FONT></TD></TR></TABLE>") + kCrLf;
            continue;
        }
        list += QStringLiteral("<BR><FONT FACE=\"Arial,Helvetica\" SIZE=\"") + labelSize +
                QStringLiteral("\">") + name + QStringLiteral(":</FONT>") + kCrLf;
        // A required field gets a red asterisk after its label, and an aria-required attribute on
        // its input further on.
        if (row.Bool(QStringLiteral("required")))
            list += QStringLiteral("<font face=\"Arial, Helvetica\" Size=\"") + labelSize +
                    QStringLiteral("\" Color=\"#FF0000\">*</FONT>");
        const QString fieldName = row.Text(QStringLiteral("field name"));
        const FieldInput input = OrderFieldInput(fieldName);
        // A type of "text" is written as "TEXT", and any other type as given. The name is the
        // two-digit order, "_" and the encoded field name, so order 3 with field email gives
        // "03_email". The autocomplete attribute is added only when it is not empty.
        list +=
            QStringLiteral("<BR><INPUT TYPE=\"") +
            (input.type == u"text" ? QStringLiteral("TEXT") : input.type) + QStringLiteral("\" NAME=\"") +
            TwoDigits(row.Int(QStringLiteral("order"))) + u'_' + HtmlEncode(fieldName) +
            QStringLiteral("\" SIZE=\"") + QString::number(row.Int(QStringLiteral("size"))) +
            QStringLiteral("\" MAXLENGTH=\"") + QString::number(row.Int(QStringLiteral("max length"))) +
            QStringLiteral("\" aria-label=\"") + PlainAttributeText(name) + u'"' +
            (input.autocomplete.isEmpty() ? QString()
                                          : QStringLiteral(" autocomplete=\"") + input.autocomplete + u'"') +
            (row.Bool(QStringLiteral("required")) ? QStringLiteral(" aria-required=\"true\"") : QString()) +
            QStringLiteral(">") + kCrLf;
    }
    return list;
}

bool Generator::BuildOrderFormPages() {
    const RunPreferences& r = m_prefs;
    shell::WriteLog(QStringLiteral("Checking order form page..."), shell::LogLevel::Terse);
    // Both forms open in the window or frame named by the initial-order-form target setting.
    const QString target = shell::Settings().initialOrderFormTarget;
    QString action;
    // In a preview, the initial form posts to the local final order form page, which chains the
    // two pages together. A published run posts to the secure CGI address when it is not blank,
    // else to the catalog CGI address, followed by the script name in either case.
    if (m_options.preview) {
        action = QStringLiteral("<FORM ACTION=\"./orderform") + m_extension +
                 QStringLiteral("\" Method=\"POST\" Target=\"") + target + QStringLiteral("\">");
    } else {
        const QString url =
            r.serverUrlToSecureCgi.trimmed().isEmpty() ? r.serverUrlToCatalogCgi : r.serverUrlToSecureCgi;
        action = QStringLiteral("<FORM ACTION=\"") + url + r.serverScriptName +
                 QStringLiteral("\" Method=\"POST\" Target=\"") + target + QStringLiteral("\">");
    }

    // The initial order form.
    const QString initialSkeleton = m_themeDirectory + QStringLiteral("initialorderform.dat");
    const QString initialPage = m_storeDirectory + QStringLiteral("initialorderform") + m_extension;
    // A missing initial skeleton is logged and reported as a warning. The run goes on only if an
    // initial page written earlier still exists; otherwise it answers false.
    if (!QFileInfo(initialSkeleton).isFile()) {
        shell::WriteLog(QStringLiteral("Initial order form template dat file missing (") + initialSkeleton +
                            QStringLiteral(") please check catalog preferences"),
                        shell::LogLevel::ErrorsOnly);
        Report(
            QStringLiteral("Unable to locate the initial order form template file, please check your catalog "
                           "preferences."),
            QStringLiteral("Missing Template File"), shell::Icon::Warning);
        if (!QFileInfo(initialPage).isFile())
            return false;
    } else {
        shell::WriteLog(QStringLiteral("Creating initial order form HTML file"), shell::LogLevel::Verbose);
        // The page starts with the banner text, then the skeleton with the page language applied.
        // The markers are replaced in order after that.
        QString text = PageBannerText() + WithPageLanguage(ReadTextFile(initialSkeleton), r.language);
        const QString fields = OrderFormFieldList(true, r.textLabelSize);
        text = shell::ReplaceText(text, QStringLiteral("<!-- Initial Order Form Action -->"), action);
        text = shell::ReplaceText(text, QStringLiteral("<!-- Initial Order Statement -->"),
                                  QStringLiteral("<font face=\"arial, helvetica\" SIZE=\"") +
                                      r.textDescriptionSize + QStringLiteral("\">") +
                                      TextToHtml(r.orderInitialFormStatement) + QStringLiteral("</FONT>"));
        text = shell::ReplaceText(text, QStringLiteral("<!-- Initial Order Fields -->"), fields);
        // This marker is matched without its angle brackets. Where the skeleton holds it as a full
        // comment, the "<" and ">" stay around the text put in its place.
        text = shell::ReplaceText(text, QStringLiteral("!-- Proceed With Order --"), r.proceedWithOrderText);
        // The text is written with a closing CR LF as UTF-8, replacing the file as a whole.
        WriteFileAtomically(initialPage, (text + kCrLf).toUtf8());
    }

    // The final order form.
    const QString finalSkeleton = m_themeDirectory + QStringLiteral("orderform.dat");
    const QString finalPage = m_storeDirectory + QStringLiteral("orderform") + m_extension;
    // A missing final skeleton is reported the same way. The answer is then whether an older final
    // page is still on disk, and no preview completion page is written.
    if (!QFileInfo(finalSkeleton).isFile()) {
        shell::WriteLog(QStringLiteral("Order form template dat file missing (") + finalSkeleton +
                            QStringLiteral(") please check catalog preferences"),
                        shell::LogLevel::ErrorsOnly);
        Report(QStringLiteral(
                   "Unable to locate template order form file, please check your catalog preferences."),
               QStringLiteral("Missing Template File"), shell::Icon::Warning);
        return QFileInfo(finalPage).isFile();
    }
    shell::WriteLog(QStringLiteral("Creating final order form HTML file"), shell::LogLevel::Verbose);
    QString text = PageBannerText() + WithPageLanguage(ReadTextFile(finalSkeleton), r.language);
    // The final form's labels use the description text size. The initial form's labels use the
    // label size.
    const QString fields = OrderFormFieldList(false, r.textDescriptionSize);
    // A preview writes a local page with the thank-you text and points the final form at it, so a
    // previewed order ends on the local disk. Otherwise the final form shares the initial form's
    // action.
    if (m_options.preview) {
        WriteFileAtomically(
            m_storeDirectory + QStringLiteral("ordercomplete") + m_extension,
            Lines(
                {QStringLiteral("<HTML><HEAD><TITLE>Order Complete</TITLE></HEAD><BODY BGCOLOR=\"#FFFFFF\">"),
                 QStringLiteral("<Font Face=\"Arial, Helvetica\">") + TextToHtml(r.orderFormSubmitThankYou) +
                     QStringLiteral("</FONT>"),
                 QStringLiteral("</BODY></HTML>")}));
        text = shell::ReplaceText(text, QStringLiteral("<!-- Order Form Action -->"),
                                  QStringLiteral("<FORM ACTION=\"./ordercomplete") + m_extension +
                                      QStringLiteral("\" Method=\"POST\">"));
    } else {
        text = shell::ReplaceText(text, QStringLiteral("<!-- Order Form Action -->"), action);
    }
    text = shell::ReplaceText(text, QStringLiteral("<!-- Order Statement -->"),
                              QStringLiteral("<font face=\"arial, helvetica\" SIZE=\"") +
                                  r.textDescriptionSize + QStringLiteral("\">") +
                                  TextToHtml(r.orderFormStatement) + QStringLiteral("</FONT>"));
    text = shell::ReplaceText(text, QStringLiteral("<!-- Order Fields -->"), fields);
    text = shell::ReplaceText(text, QStringLiteral("!-- Submit Order --"), r.submitOrderText);
    WriteFileAtomically(finalPage, (text + kCrLf).toUtf8());
    return true;
}

// ---------------------------------------------------------------------------
// The frame of the order scripts' own pages

// The cart, messages, confirmation and search results that the order scripts
// write come in the store's own category page skeleton: its header,
// navigation and stylesheet around markers the scripts fill in. The scripts
// answer from the CGI address, so every picture is addressed absolutely.
void Generator::WriteScriptPageFrame() {
    const RunPreferences& r = m_prefs;
    // When pages are served by the script, the store name links back through the script with an
    // empty cart_id and the front file name as the page. Otherwise it links to the front page's
    // absolute catalog address.
    const QString front =
        m_scriptServed ? QString(r.serverScriptName + QStringLiteral("?cart_id=&page=") + m_frontFileName)
                       : QString(m_catalogBaseUrl + m_frontFileName);
    // If the category skeleton already holds the page heading tag, slot 4 leaves the heading out
    // so that it is not shown twice. Slot 9 gets the heading either way.
    const bool ownHeading = m_catPage.Text().contains(kPageHeadingTag);
    const QString heading = PageHeading(QStringLiteral("%%script_heading%%"));
    // Ten slots, as for every page. Slot 7 is never set here; slot 5 is set only when ordering is
    // on, and slot 8 only when there is a favicon. The %%...%% placeholders are left in for the
    // scripts to fill.
    std::vector<std::optional<QString>> values(10);
    values[0] = QStringLiteral("<meta name=\"robots\" content=\"noindex\">") + kCrLf +
                QStringLiteral("<TITLE>%%script_title%%</TITLE>");
    values[1] = BodyTag(PageKind::Category);
    values[2] = QString();
    values[3] = HeaderGraphic(PageKind::Category, r.popupCategoryHeader);
    values[4] = (ownHeading ? QString() : heading) + QStringLiteral("%%script_content%%");
    if (r.orderEnabled)
        values[5] = m_navRoot;
    values[6] = QStringLiteral("<font face=\"arial, helvetica\" SIZE=\"") + r.textLabelSize +
                QStringLiteral("\"><a href=\"") + front + QStringLiteral("\">") + r.storeName +
                QStringLiteral("</a></FONT>");
    if (m_hasFavicon)
        values[8] = QStringLiteral("<link rel=\"icon\" type=\"image/png\" href=\"") + m_catalogBaseUrl +
                    QStringLiteral("favicon.png\">");
    values[9] = heading;
    // Outside script serving, every double-quoted "images/… reference is made absolute:
    // "images/logo.gif" becomes the catalog base URL followed by images/logo.gif. The scripts
    // answer from the CGI address, where a relative path would not find the picture.
    QString page = QString::fromUtf8(Page(m_catPage, values, PageKind::Category));
    if (!m_scriptServed) {
        // Store pages address their pictures from the store directory.
        page.replace(QStringLiteral("\"images/"), u'"' + m_catalogBaseUrl + QStringLiteral("images/"));
    }
    // The scripts read it from beside themselves, by this name.
    WritePageComparingInMemory(m_storeDirectory + QStringLiteral("cgi-bin/stmill_page.html"),
                               QStringLiteral("Order script page frame "), page.toUtf8());
}

// ---------------------------------------------------------------------------
// The store front page

void Generator::BuildStoreFront() {
    // An aborted run writes no front page.
    if (m_abort)
        return;
    // Without the page skeletons, neither the front page nor the category pages can be built, so
    // the run stops with a path/file access error.
    if (!m_skeletonsRead)
        throw RunError(kErrorPathFileAccess,
                       QStringLiteral("Path/File access error (the page skeletons of ") + m_themeDirectory +
                           QStringLiteral(" could not be read)"));
    const RunPreferences& r = m_prefs;

    // One category's entry up to its description, and the category's pages
    // right after it; false when the run was aborted meanwhile.
    QString list;
    // Opens the category's link with PageLink, which the "</A>" after the name closes. It adds the
    // new icon when the category is marked as new. The description is added only when the
    // preference is on and the description is not empty.
    const auto entry = [&](const CategoryRow& c) {
        list += QStringLiteral("<font face=\"arial, helvetica\" SIZE=\"") + r.textLabelSize +
                QStringLiteral("\"><B>");
        list += kCrLf + PageLink(QStringLiteral("cat") + QString::number(c.counter) + m_extension);
        list += kCrLf + c.name + QStringLiteral("</A></B></FONT>");
        if (c.labelAsNew)
            list += NewIcon(PageKind::Front);
        if (r.storefrontCatDescription && !c.description.isEmpty())
            list += kCrLf + QStringLiteral("<BR><font face=\"arial, helvetica\" SIZE=\"") +
                    r.textDescriptionSize + QStringLiteral("\">") + TextToHtml(c.description) +
                    QStringLiteral("</font>");
    };
    // Each category's own pages are built right after its front page entry. A failure is handed to
    // HandleCurrentException, and the loop goes on unless that left the run aborted. Stopping
    // returns before the front page is written.
    const auto generate = [&](const CategoryRow& c) {
        try {
            GenerateCategoryPage(c);
        } catch (const std::exception&) {
            // "Yes" goes on with the next category; this one's remaining pages are skipped.
            HandleCurrentException();
        }
        return !m_abort;
    };

    const qsizetype count = static_cast<qsizetype>(m_categories.size());
    // In the table layout, 3 columns give a width of 100/3 = 33.33, which rounds to 33%. 8 columns
    // give 12.5, which rounds half-even to 12%. With 7 categories and 3 columns there are 2 full
    // rows, and the 1 leftover cell is added after them, before "</TABLE>".
    if (r.categoryDisplayFormat == u"Table") {
        const qint64 columns = r.numberOfColumns;
        // Zero columns is reported as a division by zero before any division is made.
        if (columns == 0)
            throw RunError(kErrorDivisionByZero, QStringLiteral("Division by zero"));
        const QString width = QString::number(shell::RoundHalfEven(100.0 / static_cast<double>(columns)));
        const qint64 fullRows = count / columns;
        const qint64 remainder = count % columns;
        const auto cell = [&](const CategoryRow& c) {
            list += kCrLf + QStringLiteral("<TD WIDTH=\"") + width + QStringLiteral("%\" VALIGN=\"TOP\">");
            if (!r.storefrontCatDescription)
                list += QStringLiteral("<P ALIGN=CENTER>");
            entry(c);
            list += QStringLiteral("</TD>");
            return generate(c);
        };
        list +=
            kCrLf + QStringLiteral("<TABLE WIDTH=\"100%\" BORDER=\"1\" CELLSPACING=\"0\" CELLPADDING=\"2\">");
        qsizetype next = 0;
        for (qint64 row = 0; row < fullRows; ++row) {
            list += kCrLf + QStringLiteral("<TR>");
            for (qint64 column = 0; column < columns && next < count; ++column) {
                if (!cell(m_categories[static_cast<size_t>(next++)]))
                    return;
            }
            list += kCrLf + QStringLiteral("</TR>");
        }
        for (qint64 k = 0; k < remainder && next < count; ++k) {
            if (!cell(m_categories[static_cast<size_t>(next++)]))
                return;
        }
        list += kCrLf + QStringLiteral("</TABLE>");
    } else if (r.categoryDisplayFormat == u"List") {
        for (const CategoryRow& c : m_categories) {
            list += kCrLf;
            entry(c);
            list += kCrLf + QStringLiteral("<P>");
            if (!generate(c))
                return;
        }
        list += kCrLf + QStringLiteral("<BR CLEAR=\"ALL\">");
    }

    // The footer badge row is appended whatever the layout, even when the list is empty.
    list +=
        QStringLiteral(
            "<BR CLEAR=\"ALL\"><TABLE WIDTH=\"100%\" BORDER=\"0\" CELLSPACING=\"0\" CELLPADDING=\"2\"><TR>"
            "<TD ALIGN=\"RIGHT\">") +
        kCrLf + FooterBadgeLink(PageKind::Front) + QStringLiteral("</TD></TR></TABLE>");

    // Slot 2 holds the welcome message only when one is set. Slot 6 gets the front navigation only
    // when ordering is on, and slot 7 gets the front file name only when cookies are used.
    std::vector<std::optional<QString>> values(10);
    values[0] = m_metaBlock + QStringLiteral("<TITLE>") + r.storeName + QStringLiteral("</TITLE>");
    values[1] = BodyTag(PageKind::Front);
    if (r.welcomeMessage)
        values[2] = QStringLiteral("<font face=\"arial, helvetica\" SIZE=\"") + r.textDescriptionSize +
                    QStringLiteral("\">") + TextToHtml(*r.welcomeMessage) + QStringLiteral("</FONT>");
    values[3] = HeaderGraphic(PageKind::Front, r.popupStorefrontHeader);
    values[4] = m_fullSearchForm;
    values[5] = list;
    if (r.orderEnabled)
        values[6] = m_navFront;
    if (r.orderUseCookies)
        values[7] = m_frontFileName;
    values[8] =
        HeadExtras(PageKind::Front, m_frontFileName, r.storeName, r.metaDescription, QString(), QString());
    values[9] = PageHeading(r.storeName);
    const QByteArray page = Page(m_indexPage, values, PageKind::Front);
    // The page goes to the preferences' HTML file. It is compared in memory with what is there,
    // and the result is counted with the run's pages.
    CountPage(WritePageComparingInMemory(r.htmlFile, QStringLiteral("Initial catalog page "), page, false,
                                         Manifest()));
}

} // namespace storemill::generate
