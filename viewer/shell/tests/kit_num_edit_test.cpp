// The numeric edit driven headless: typed keys go through its filter as the
// user's keys would, and its checks run on the real text.
#include <gtest/gtest.h>

#include <string>

#include <QCoreApplication>
#include <QKeyEvent>

#include "viewer/shell/kit_num_edit.h"
#include "viewer/shell/ui_services.h"

namespace {

void TypeKey(QWidget* w, Qt::Key key, const QString& text = QString()) {
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
    QCoreApplication::sendEvent(w, &press);
}

void TypeText(QWidget* w, const QString& text) {
    for (QChar ch : text) TypeKey(w, static_cast<Qt::Key>(ch.toUpper().unicode()), QString(ch));
}

TEST(NumEditCheck, TableOfTextsAndRanges) {
    struct Case {
        const char* text;
        int lower, upper;
        int whole;    // CheckValue()
        int given;    // CheckValue(text)
        int getInt;
    };
    const Case cases[] = {
        {"5", -2147483647, 2147483647, 0, 0, 5},
        {"-2147483647", -2147483647, 2147483647, 0, 0, -2147483647},
        {"0", 1, 100, 1, 1, 0},
        {"101", 1, 100, 1, 1, 0},
        {"1", 1, 100, 0, 0, 1},
        {"100", 1, 100, 0, 0, 100},
        {"12abc", -2147483647, 2147483647, 2, 0, 0},
        {"12 ", -2147483647, 2147483647, 0, 0, 12},
        {"12 3", -2147483647, 2147483647, 2, 0, 0},
        {"", -2147483647, 2147483647, 2, 2, 0},
        {"abc", -2147483647, 2147483647, 2, 2, 0},
        {"-", -2147483647, 2147483647, 2, 2, 0},
        {"1.5", -2147483647, 2147483647, 2, 0, 0},
        // Beyond int: out of range, never a wrapped value.
        {"4294967297", -2147483647, 2147483647, 1, 1, 0},
        {"99999999999999999999999", 1, 100, 1, 1, 0},
        {"-99999999999999999999999", -2147483647, 2147483647, 1, 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        CKDXNumEdit edit;
        edit.SetRange(c.lower, c.upper);
        edit.setText(QString::fromUtf8(c.text));
        EXPECT_EQ(edit.CheckValue(), c.whole);
        EXPECT_EQ(edit.CheckValue(std::string(c.text)), c.given);
        EXPECT_EQ(edit.GetInt(), c.getInt);
    }
}

TEST(NumEditCheck, FailedCheckShownOnlyWithShowMessage) {
    kdx::viewer::ScriptedMessageBox boxes;
    CKDXNumEdit edit;
    edit.SetMessageBoxes(&boxes);
    edit.SetRange(1, 100);
    edit.setText(QStringLiteral("500"));
    EXPECT_EQ(edit.CheckValue(), 1);
    EXPECT_TRUE(boxes.Boxes().empty());
    edit.SetShowMessage(1);
    EXPECT_EQ(edit.CheckValue(), 1);
    edit.setText(QStringLiteral("x"));
    EXPECT_EQ(edit.CheckValue(), 2);
    edit.setText(QStringLiteral("50"));
    EXPECT_EQ(edit.CheckValue(), 0);
    ASSERT_EQ(boxes.Boxes().size(), 2u);
    EXPECT_EQ(boxes.Boxes()[0].text, "Given value is out of range.\n");
    EXPECT_EQ(boxes.Boxes()[1].text, "Characters must be a number.\n");
    EXPECT_EQ(boxes.Boxes()[0].style & kdx::viewer::MB_ICONMASK, kdx::viewer::MB_ICONERROR);
}

TEST(NumEditCheck, IntAndDoubleText) {
    CKDXNumEdit edit;
    edit.SetInt(-42);
    EXPECT_EQ(edit.text(), QStringLiteral("-42"));
    edit.SetDouble(2.5);
    EXPECT_EQ(edit.text(), QStringLiteral("2.500"));
    EXPECT_DOUBLE_EQ(edit.GetDouble(), 2.5);
}

TEST(NumEditFilter, TypedCharacters) {
    struct Case {
        const char* start;     // text before
        int selFrom, selLen;   // selection (length 0: caret at selFrom)
        const char* typed;
        const char* result;
    };
    const Case cases[] = {
        {"123", 1, 0, "-", "123"},       // '-' in the middle refused
        {"123", 0, 0, "-", "-123"},      // at the start it goes in
        {"123", 3, 0, "a", "123"},       // letters dropped
        {"123", 3, 0, "S", "123"},       // no exception for a capital S
        {"123", 3, 0, "...", "123..."},  // only the selection is examined
        {"1.5", 0, 3, ".", "1.5"},       // a selection holding a '.' refuses another
        {"1.5", 0, 1, ".", "..5"},       // one without a '.' takes it
        {"-12", 0, 1, "-", "-12"},       // a '-' replacing a selected '-'
        {"12", 2, 0, " ", "12"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.start) + " + " + c.typed);
        CKDXNumEdit edit;
        edit.setText(QString::fromUtf8(c.start));
        if (c.selLen > 0)
            edit.setSelection(c.selFrom, c.selLen);
        else
            edit.setCursorPosition(c.selFrom);
        TypeText(&edit, QString::fromUtf8(c.typed));
        EXPECT_EQ(edit.text().toStdString(), c.result);
    }
}

TEST(NumEditFilter, NothingBeforeTheSignUntilItIsDeleted) {
    CKDXNumEdit edit;
    TypeText(&edit, QStringLiteral("123"));
    edit.setCursorPosition(0);
    TypeText(&edit, QStringLiteral("-"));
    EXPECT_EQ(edit.text(), QStringLiteral("-123"));
    EXPECT_TRUE(edit.MinusPresent());
    edit.setCursorPosition(0);
    TypeText(&edit, QStringLiteral("5-"));
    EXPECT_EQ(edit.text(), QStringLiteral("-123"));
    // Delete takes the sign away: digits may go in front again.
    edit.setCursorPosition(0);
    TypeKey(&edit, Qt::Key_Delete);
    EXPECT_FALSE(edit.MinusPresent());
    edit.setCursorPosition(0);
    TypeText(&edit, QStringLiteral("9"));
    EXPECT_EQ(edit.text(), QStringLiteral("9123"));
    // Backspace over a typed sign clears the mark as well.
    edit.setText(QString());
    TypeText(&edit, QStringLiteral("-4"));
    TypeKey(&edit, Qt::Key_Backspace);
    TypeKey(&edit, Qt::Key_Backspace);
    EXPECT_TRUE(edit.text().isEmpty());
    EXPECT_FALSE(edit.MinusPresent());
}

}  // namespace
