/*
 * Checks the progress dialog's state and the font holder without showing a window. The state
 * object turns position and range into a percent text, reports whether that text changed, and
 * remembers a cancel request. The font holder's setters hand back the value they replace.
 */
#include <gtest/gtest.h>

#include <climits>

#include "viewer/shell/font_holder.h"
#include "viewer/shell/setup_progress.h"

namespace {

using kdx::viewer::ProgressPercentText;
using kdx::viewer::SetupProgressState;

TEST(SetupProgress, PercentText) {
    struct {
        int pos, lower, upper;
        // Positions past the upper end wrap round: 150 in 0..100 shows 50% and 200 shows 0%, while
        // the end itself shows 100%. An empty range gives 0% instead of dividing by zero.
        // INT_MIN..INT_MAX is wider than an int, so the sum needs a larger type.
        const char* text;
    } cases[] = {
        {50, 0, 100, "50%"},   {100, 0, 100, "100%"}, {0, 0, 100, "0%"},     {3, 0, 4, "75%"},
        {150, 0, 100, "50%"},  {200, 0, 100, "0%"},   {5, 5, 5, "0%"},       {7, 5, 5, "0%"},
        {20, 10, 30, "50%"},   {INT_MAX, 0, INT_MAX, "100%"}, {INT_MAX, INT_MIN, INT_MAX, "100%"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ProgressPercentText(c.pos, c.lower, c.upper), c.text) << c.pos << " in " << c.lower << ".." << c.upper;
}

TEST(SetupProgress, TextChangesOnlyWhenItDiffersAndCancelOnlySetsTheFlag) {
    SetupProgressState dialog;
    EXPECT_EQ(dialog.TemplateId(), 124);
    EXPECT_EQ(SetupProgressState(200).TemplateId(), 200);
    EXPECT_EQ(dialog.PercentText(), " 0 %");
    EXPECT_EQ(dialog.Step(), 10);
    bool changed = false;
    // SetPos returns the previous position, and `changed` concerns the text.
    EXPECT_EQ(dialog.SetPos(50, &changed), 0);
    EXPECT_TRUE(changed);
    EXPECT_EQ(dialog.PercentText(), "50%");
    EXPECT_EQ(dialog.SetPos(50, &changed), 50);
    EXPECT_FALSE(changed);
    dialog.SetRange(0, 0);
    dialog.SetPos(9, &changed);
    EXPECT_EQ(dialog.PercentText(), "0%");

    dialog.OnOK();
    EXPECT_FALSE(dialog.CancelRequested()) << "Stop does nothing by itself";
    dialog.OnCancel();
    EXPECT_TRUE(dialog.CancelRequested());
}

TEST(FontHolder, SettersReturnTheOldValue) {
    CKDXFontHolder font("MS UI Gothic");
    EXPECT_STREQ(font.LogFont().lfFaceName, "MS UI Gothic");
    EXPECT_EQ(font.SetHeight(10), 16);
    EXPECT_EQ(font.LogFont().lfHeight, 10);
    EXPECT_EQ(font.SetWidth(7), 0);
    EXPECT_EQ(font.GetWidth(), 7);
    EXPECT_FALSE(font.SetBold(TRUE));
    EXPECT_EQ(font.LogFont().lfWeight, 700);
    EXPECT_TRUE(font.SetBold(FALSE));
    EXPECT_EQ(font.SetWeight(500), 400);
    // The result tells whether the font was bold before the call, judged by weight: 400 is not,
    // 500 is.
    EXPECT_TRUE(font.SetBold(FALSE)) << "500 counts as bold";
    EXPECT_EQ(font.SetItalic(1), 0);
    EXPECT_EQ(font.SetUnderline(1), 0);

    CKDXFontHolder longFace("A face name much longer than the thirty-one characters a font takes");
    EXPECT_EQ(std::string(longFace.LogFont().lfFaceName).size(), 31u);
}

}  // namespace
