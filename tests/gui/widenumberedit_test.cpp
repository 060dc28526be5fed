// The wide-number edit and the number keys of counter fields, typed into on the offscreen platform.
#include "gui/widenumberedit.h"

#include <QApplication>
#include <QDataWidgetMapper>
#include <QStandardItemModel>
#include <QTest>
#include <QVBoxLayout>
#include <QWidget>
#include <gtest/gtest.h>

#include <memory>

namespace {
// A window with the edit under test and a second field to leave it for.
struct Form
{
    explicit Form(WideNumberEdit::Range range)
    {
        // The window owns the layout and both fields, so the raw pointers below are valid only as
        // long as it lives.
        window = std::make_unique<QWidget>();
        auto *layout = new QVBoxLayout(window.get());
        edit = new WideNumberEdit(range, window.get());
        other = new QLineEdit(window.get());
        layout->addWidget(edit);
        layout->addWidget(other);
        window->show();
        window->activateWindow(); // an X server without a window manager activates nothing itself
        // EXPECT because ASSERT returns from the function, which a constructor does not allow.
        // Focus moves only take effect in an active window, and the tests depend on them.
        EXPECT_TRUE(QTest::qWaitForWindowActive(window.get()));
        edit->setFocus();
    }

    // Types into the emptied field and leaves it with Tab.
    QString typeAndLeave(const char *keys)
    {
        // The previous call left the field with Tab, so focus has to be brought back before it can
        // be left again.
        edit->setFocus();
        edit->selectAll();
        // An explicit Delete is needed for the blank case: with no keys to type, nothing would
        // replace the selected text.
        QTest::keyClick(edit, Qt::Key_Delete);
        QTest::keyClicks(edit, QString::fromLatin1(keys));
        QTest::keyClick(edit, Qt::Key_Tab);
        // Read after the focus has moved on, so it shows the text as corrected on leaving, not as
        // typed.
        return edit->text();
    }

    std::unique_ptr<QWidget> window;
    WideNumberEdit *edit = nullptr;
    QLineEdit *other = nullptr;
};
} // namespace

TEST(WideNumberEdit, TypingKeepsToTheRangeAndBlankMeansItsValue)
{
    Form step({.minimum = 1, .maximum = 999999999999999, .blank = 1});
    EXPECT_EQ(step.typeAndLeave("123456789012345"), QStringLiteral("123456789012345"));
    EXPECT_EQ(step.edit->value(), 123456789012345);
    EXPECT_EQ(step.typeAndLeave("1234567890123456"), QStringLiteral("123456789012345"))
        << "a 16th digit is refused";
    // The letter and the minus are dropped while the digits around them stay.
    EXPECT_EQ(step.typeAndLeave("12a-3"), QStringLiteral("123"));
    EXPECT_EQ(step.typeAndLeave("0"), QStringLiteral("1")) << "below the range: the bound";
    EXPECT_EQ(step.typeAndLeave(""), QStringLiteral("1"));

    Form count({.minimum = 0, .maximum = 100, .blank = 1});
    // The result is 100 and not 15, so the third digit does get in and the value is brought to the
    // bound afterwards.
    EXPECT_EQ(count.typeAndLeave("150"), QStringLiteral("100"));
    EXPECT_EQ(count.typeAndLeave("1000"), QStringLiteral("100"));
    // Here 0 lies inside the range and must stay distinct from a blank field, which becomes 1.
    EXPECT_EQ(count.typeAndLeave("0"), QStringLiteral("0"));
    EXPECT_EQ(count.typeAndLeave(""), QStringLiteral("1"));

    Form length({.minimum = 1, .maximum = 999, .blank = 8});
    EXPECT_EQ(length.typeAndLeave(""), QStringLiteral("8"));
    length.edit->setFocus();
    // Steps from the 8 that the blank field has just been given.
    QTest::keyClick(length.edit, Qt::Key_Up);
    EXPECT_EQ(length.edit->value(), 9);
    length.edit->setValue(999);
    QTest::keyClick(length.edit, Qt::Key_Up);
    EXPECT_EQ(length.edit->value(), 999) << "the arrows stop at the bounds";
    length.edit->setValue(1);
    QTest::keyClick(length.edit, Qt::Key_Down);
    EXPECT_EQ(length.edit->value(), 1);
}

TEST(WideNumberEdit, AMapperWritesAStoredValueBackUnchangedUntilTheUserEditsIt)
{
    QStandardItemModel model(1, 3);
    // Far above the maximum of the field it is mapped to, so clamping on load or on submit would
    // show up.
    model.setData(model.index(0, 0), qint64(9223372036854775807));
    model.setData(model.index(0, 1), qint64(0)); // below the field's range, as an old row may hold
    model.setData(model.index(0, 2), QStringLiteral("abc"));
    Form form({.minimum = 1, .maximum = 999999999999999, .blank = 1});
    auto *outOfRange =
        new WideNumberEdit({.minimum = 1, .maximum = 9999999999, .blank = 1}, form.window.get());
    auto *text = new WideNumberEdit({.minimum = 1, .maximum = 100, .blank = 1}, form.window.get());
    form.window->layout()->addWidget(outOfRange);
    form.window->layout()->addWidget(text);
    QDataWidgetMapper mapper;
    // Nothing reaches the model before submit(), so the test decides when values are written back.
    mapper.setSubmitPolicy(QDataWidgetMapper::ManualSubmit);
    mapper.setModel(&model);
    // No property name is given, so the mapper goes through the widget's user property.
    mapper.addMapping(form.edit, 0);
    mapper.addMapping(outOfRange, 1);
    mapper.addMapping(text, 2);
    // Fills the fields from row 0; until then the mapper has no current row.
    mapper.toFirst();
    EXPECT_EQ(form.edit->text(), QStringLiteral("9223372036854775807"));
    EXPECT_EQ(outOfRange->text(), QStringLiteral("0"));
    EXPECT_EQ(text->text(), QStringLiteral("abc"));

    // Visiting the fields changes nothing.
    for (QWidget *field : {static_cast<QWidget *>(form.edit), static_cast<QWidget *>(outOfRange),
                           static_cast<QWidget *>(text)}) {
        // Leaving with Tab is what corrects typed values in the test above. Here nothing was
        // typed, so the stored 0 must not become 1.
        field->setFocus();
        QTest::keyClick(field, Qt::Key_Tab);
    }
    EXPECT_EQ(outOfRange->text(), QStringLiteral("0"));
    // Submitting writes every mapped field, including those nobody edited, so each must hand back
    // exactly what it was given.
    ASSERT_TRUE(mapper.submit());
    EXPECT_EQ(model.data(model.index(0, 0)).toLongLong(), 9223372036854775807);
    EXPECT_EQ(model.data(model.index(0, 1)).toLongLong(), 0);
    EXPECT_EQ(model.data(model.index(0, 2)).toString(), QStringLiteral("abc"));

    // What the user types is written as a number.
    outOfRange->setFocus();
    outOfRange->selectAll();
    // The first key replaces the selection. The number is the field's maximum and does not fit in
    // 32 bits.
    QTest::keyClicks(outOfRange, QStringLiteral("9999999999"));
    QTest::keyClick(outOfRange, Qt::Key_Tab);
    ASSERT_TRUE(mapper.submit());
    EXPECT_EQ(model.data(model.index(0, 1)), QVariant(qint64(9999999999)));
    // The second submit wrote this untouched field again and must still not have changed it.
    EXPECT_EQ(model.data(model.index(0, 0)).toLongLong(), 9223372036854775807);
}

TEST(NumberKeys, OnlyDigitsAndDotAreTypedButPastesGetThrough)
{
    QWidget window;
    auto *field = new QLineEdit(&window);
    acceptNumberKeysOnly(field);
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    field->setFocus();
    // The letters, the blank and the minus are swallowed, which leaves "12.3".
    QTest::keyClicks(field, QStringLiteral("1a2 .-3x"));
    EXPECT_EQ(field->text(), QStringLiteral("12.3"));
    // Editing keys must still work: Backspace gives "12.", Left steps before the dot and Delete
    // removes it.
    QTest::keyClick(field, Qt::Key_Backspace);
    QTest::keyClick(field, Qt::Key_Left);
    QTest::keyClick(field, Qt::Key_Delete);
    EXPECT_EQ(field->text(), QStringLiteral("12"));
    // Characters from an input method (above code 255) never arrive.
    QInputMethodEvent chinese;
    chinese.setCommitString(QStringLiteral("五"));
    // sendEvent() delivers at once and does not take ownership, so the event can live on the
    // stack.
    QCoreApplication::sendEvent(field, &chinese);
    EXPECT_EQ(field->text(), QStringLiteral("12"));
    // A paste is text, not keys: it reaches the field for the exit check to judge.
    field->selectAll();
    // insert() replaces the selection without any key event, so the minus gets in although typing
    // it is refused.
    field->insert(QStringLiteral("-5"));
    EXPECT_EQ(field->text(), QStringLiteral("-5"));
}
