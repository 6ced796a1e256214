/*
 * Tests that the GUI prompter turns a shell message into a QMessageBox, and that each key the user
 * presses comes back as the expected answer. The data function lists the rows: an icon and button
 * set, plus any default the message asks for, together with the box icon, the buttons and the
 * answers expected for Enter and for Escape. Each row is run twice, once pressing Return and once
 * Escape. A handler registered with OnModalDialog inspects the box and presses the key, and the
 * answer that Ask returns is then compared. A second test checks that CR LF line breaks become
 * plain newlines in the box text.
 */
#include "UiTestSupport.h"

#include "ui/GuiPrompter.h"

#include <QMessageBox>
#include <QTest>

#include <optional>

using namespace storemill;
using namespace storemill::test;
using shell::Answer;
using shell::Buttons;
using shell::Icon;

// These declarations let QTest data columns and QFETCH carry the shell enums and the optional
// default answer.
Q_DECLARE_METATYPE(shell::Icon)
Q_DECLARE_METATYPE(shell::Buttons)
Q_DECLARE_METATYPE(shell::Answer)
Q_DECLARE_METATYPE(std::optional<shell::Answer>)

class GuiPrompterTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // The message box shows the message's text, title, icon and buttons; Enter
    // takes the default, which for a question that destroys data is No.
    void showsTheMessageAsItsBox_data() {
        QTest::addColumn<Icon>("icon");
        QTest::addColumn<Buttons>("buttons");
        QTest::addColumn<std::optional<Answer>>("requested");
        QTest::addColumn<QMessageBox::Icon>("shownIcon");
        QTest::addColumn<QMessageBox::StandardButtons>("shownButtons");
        QTest::addColumn<Answer>("onEnter");
        QTest::addColumn<Answer>("onEscape");
        // An empty optional means the message asks for no default, so the prompter picks one from
        // the icon and the buttons.
        const std::optional<Answer> none;
        QTest::newRow("refusal") << Icon::Warning << Buttons::Ok << none << QMessageBox::Warning
                                 << QMessageBox::StandardButtons(QMessageBox::Ok) << Answer::Ok << Answer::Ok;
        QTest::newRow("notice") << Icon::Information << Buttons::Ok << none << QMessageBox::Information
                                << QMessageBox::StandardButtons(QMessageBox::Ok) << Answer::Ok << Answer::Ok;
        QTest::newRow("choice") << Icon::Question << Buttons::YesNo << none << QMessageBox::Question
                                << (QMessageBox::Yes | QMessageBox::No) << Answer::Yes << Answer::No;
        // A Stop icon is shown as Critical, and its default becomes No, so Enter here answers No
        // rather than Yes.
        QTest::newRow("destroying question")
            << Icon::Stop << Buttons::YesNo << none << QMessageBox::Critical
            << (QMessageBox::Yes | QMessageBox::No) << Answer::No << Answer::No;
        // When Cancel is among the buttons, Escape answers Cancel, while Enter still takes the No
        // default.
        QTest::newRow("destroying question with cancel")
            << Icon::Stop << Buttons::YesNoCancel << none << QMessageBox::Critical
            << (QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel) << Answer::No << Answer::Cancel;
        // A default the message asks for wins over the Stop rule, so Enter answers Yes while
        // Escape still answers No.
        QTest::newRow("default asked for")
            << Icon::Stop << Buttons::YesNo << std::optional(Answer::Yes) << QMessageBox::Critical
            << (QMessageBox::Yes | QMessageBox::No) << Answer::Yes << Answer::No;
        QTest::newRow("retry") << Icon::Warning << Buttons::RetryCancel << none << QMessageBox::Warning
                               << (QMessageBox::Retry | QMessageBox::Cancel) << Answer::Retry
                               << Answer::Cancel;
    }
    void showsTheMessageAsItsBox() {
        QFETCH(Icon, icon);
        QFETCH(Buttons, buttons);
        QFETCH(std::optional<Answer>, requested);
        QFETCH(QMessageBox::Icon, shownIcon);
        QFETCH(QMessageBox::StandardButtons, shownButtons);
        QFETCH(Answer, onEnter);
        QFETCH(Answer, onEscape);
        // A visible owner lets the test check that SetParent made it the box's parent widget.
        QWidget owner;
        owner.setGeometry(100, 100, 600, 400);
        owner.show();
        ui::GuiPrompter prompter;
        prompter.SetParent(&owner);
        // The quotes, the ampersand and the angle brackets would change if the text were read as
        // rich text, so comparing the text exactly shows it stays plain.
        const shell::Message message{QStringLiteral("Delete the category \"Pots & <Pans>\"?"),
                                     QStringLiteral("Confirm Delete"),
                                     icon,
                                     buttons,
                                     requested,
                                     std::nullopt};

        for (const bool escape : {false, true}) {
            // The handler must be registered before Ask, because Ask does not return until the box
            // is closed by the key click inside the handler.
            OnModalDialog([&](QDialog& dialog) {
                auto* box = qobject_cast<QMessageBox*>(&dialog);
                QVERIFY(box);
                QCOMPARE(box->parentWidget(), &owner);
                QCOMPARE(box->windowTitle(), QStringLiteral("Confirm Delete"));
                QCOMPARE(box->text(), QStringLiteral("Delete the category \"Pots & <Pans>\"?"));
                QCOMPARE(box->textFormat(), Qt::PlainText);
                QCOMPARE(box->icon(), shownIcon);
                QCOMPARE(box->standardButtons(), shownButtons);
                QTest::keyClick(box, escape ? Qt::Key_Escape : Qt::Key_Return);
            });
            QCOMPARE(prompter.Ask(message), escape ? onEscape : onEnter);
        }
    }

    // Texts write their line breaks CR LF; the box breaks the lines there.
    void lineBreaksBecomeLinesOfTheBox() {
        // This prompter has no parent set, so the box opens on its own.
        ui::GuiPrompter prompter;
        OnModalDialog([](QDialog& dialog) {
            // Each CR LF pair becomes a single newline, and the empty middle line is kept.
            QCOMPARE(qobject_cast<QMessageBox*>(&dialog)->text(), QStringLiteral("First line\n\nThird line"));
            QTest::keyClick(&dialog, Qt::Key_Return);
        });
        QCOMPARE(prompter.Ask(shell::Message{QStringLiteral("First line\r\n\r\nThird line"),
                                             QStringLiteral("Invalid Name"), Icon::Warning, Buttons::Ok,
                                             std::nullopt, std::nullopt}),
                 Answer::Ok);
    }
};

QTEST_MAIN(GuiPrompterTest)
#include "GuiPrompterTest.moc"
