/*
 * Checks which locale number the environment yields and which texts the label table then holds.
 * The table is shared by the whole process, so each test that reads it fills it first.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

#include "viewer/shell/ui_labels.h"

namespace {

// Sets an environment variable for the life of the object.
class ScopedEnv {
public:
    // A null value removes the variable. The old value is copied at once, because the setenv below
    // may invalidate the pointer from getenv.
    ScopedEnv(const char* name, const char* value) : name_(name) {
        if (const char* old = std::getenv(name)) old_ = old;
        if (value)
            setenv(name, value, 1);
        else
            unsetenv(name);
    }
    ~ScopedEnv() {
        if (old_)
            setenv(name_, old_->c_str(), 1);
        else
            unsetenv(name_);
    }

private:
    // Only the pointer is kept, so the name must outlive the object, as a literal does.
    const char* name_;
    std::optional<std::string> old_;
};

// LC_ALL counts before LC_MESSAGES and that before LANG; an empty one is passed over. Endings such
// as .UTF-8 or @euro do not matter, and "fr" without a country falls back to 1033.
TEST(UiLabels, LocaleIdsFromTheEnvironment) {
    struct {
        const char* lcAll;
        const char* lcMessages;
        const char* lang;
        uint32_t lcid;
    } cases[] = {
        {nullptr, nullptr, "fr_FR.UTF-8", 1036},
        {nullptr, nullptr, "fr_BE", 2060},
        {nullptr, "fr_CA.UTF-8", "en_US.UTF-8", 3084},
        {"fr_CH.ISO-8859-1", "en_US", "en_US", 4108},
        {"", nullptr, "fr_LU@euro", 5132},
        {nullptr, nullptr, "de_DE.UTF-8", 1033},
        {nullptr, nullptr, "fr", 1033},
        {"en_GB.UTF-8", nullptr, "fr_FR", 1033},
        {nullptr, nullptr, nullptr, 1033},
    };
    for (const auto& c : cases) {
        // All three are set or removed for each case, so the machine's own locale cannot leak in;
        // they are restored before the next case.
        ScopedEnv all("LC_ALL", c.lcAll), messages("LC_MESSAGES", c.lcMessages), lang("LANG", c.lang);
        EXPECT_EQ(kdx::viewer::KdxLocaleId(), c.lcid) << (c.lang ? c.lang : "-");
    }
}

TEST(UiLabels, FrenchCanadianGetsFrenchForTheFirst24Only) {
    kdx::viewer::FillUiLabelTable(3084);
    EXPECT_STREQ(UiLabel(UI_FPS), "i/s");
    EXPECT_STREQ(UiLabel(UI_DEFAULT), " Par Défaut");
    EXPECT_STREQ(UiLabel(UI_VIEWER_NO_INFORMATION), "Information Séquence No.%03d");
    EXPECT_STREQ(UiLabel(UI_SAVE), "Sauver");
    EXPECT_STREQ(UiLabel(UI_EVENT), "Event") << "entry 25 stays English";
    EXPECT_STREQ(UiLabel(UI_RED), "Red") << "graph colours stay English";

    // Filling again must overwrite the French texts.
    kdx::viewer::FillUiLabelTable(1033);
    EXPECT_STREQ(UiLabel(UI_FPS), "fps");
    EXPECT_STREQ(UiLabel(UI_DEFAULT), " default");
    EXPECT_STREQ(UiLabel(UI_SAVE), "Save");
}

TEST(UiLabels, TheTableKeepsItsPositionsAndSpellings) {
    SetUiLabelsEnglish();
    EXPECT_STREQ(UiLabelTable[0], "fps");
    EXPECT_STREQ(UiLabelTable[4], "Start");
    EXPECT_STREQ(UiLabelTable[8], "Random");
    EXPECT_STREQ(UiLabelTable[18], "Viewer Infomation");
    EXPECT_STREQ(UiLabelTable[40], "Sloap");
    EXPECT_STREQ(UiLabelTable[58], "Parple");
    EXPECT_STREQ(UiLabelTable[63], "More Color");
    EXPECT_STREQ(UiLabelTable[74], "Setup");
    for (const char* text : UiLabelTable) ASSERT_NE(text, nullptr);
}

}  // namespace
