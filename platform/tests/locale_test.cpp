// The user's locale id from the environment, and the answers of the
// user-interface calls when no services are installed.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "platform/locale.h"
#include "platform/ui_services.h"

namespace {

// Each test starts with the three locale variables unset, so the machine's own locale can't sway a
// result, and TearDown puts them back as they were.
class LocaleTest : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char* var : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
            const char* v = std::getenv(var);
            // The flag tells an unset variable from one set to an empty string, so TearDown can
            // unset the first and restore the second.
            saved_.push_back(v ? std::make_pair(true, std::string(v)) : std::make_pair(false, std::string()));
            unsetenv(var);
        }
    }
    void TearDown() override {
        // The order must match the loop in SetUp, since saved_ is read by index.
        const char* vars[] = {"LC_ALL", "LC_MESSAGES", "LANG"};
        for (size_t i = 0; i < 3; ++i) {
            if (saved_[i].first)
                setenv(vars[i], saved_[i].second.c_str(), 1);
            else
                unsetenv(vars[i]);
        }
    }
    std::vector<std::pair<bool, std::string>> saved_;
};

TEST_F(LocaleTest, FrenchLocalesAndEverythingElse) {
    struct Case {
        const char* lang;
        LCID id;
    };
    // Only the language and region count: fr_BE@euro gives 2060 whatever follows the region.
    // French without a listed region (fr, fr_MC) falls back to 1033, as other languages do.
    const Case cases[] = {
        {"fr_FR.UTF-8", 1036}, {"fr_BE@euro", 2060}, {"fr_CA", 3084}, {"fr_CH.UTF-8", 4108},
        {"fr_LU", 5132},       {"fr", 1033},         {"fr_MC", 1033}, {"en_GB.UTF-8", 1033},
        {"C", 1033},           {"", 1033},           {"de_CH", 1033},
    };
    for (const Case& c : cases) {
        setenv("LANG", c.lang, 1);
        EXPECT_EQ(GetUserDefaultLCID(), c.id) << c.lang;
    }
    unsetenv("LANG");
    EXPECT_EQ(GetUserDefaultLCID(), 1033u);
}

TEST_F(LocaleTest, LcAllWinsOverLcMessagesOverLang) {
    setenv("LANG", "fr_FR.UTF-8", 1);
    // LC_ALL is still unset here, so 2060 rather than LANG's 1036 shows that LC_MESSAGES wins.
    setenv("LC_MESSAGES", "fr_BE.UTF-8", 1);
    EXPECT_EQ(GetUserDefaultLCID(), 2060u);
    setenv("LC_ALL", "en_US.UTF-8", 1);
    EXPECT_EQ(GetUserDefaultLCID(), 1033u);
    setenv("LC_ALL", "", 1);  // empty counts as not set
    EXPECT_EQ(GetUserDefaultLCID(), 2060u);
    EXPECT_TRUE(IsFrenchLocale(5132));
    EXPECT_FALSE(IsFrenchLocale(1033));
}

TEST(UiServicesDefaults, WithoutServicesQuestionsAnswerNo) {
    kdx::ScopedUiServices none(nullptr);
    EXPECT_EQ(MessageBox(0, "x already exists.", "Warning !", MB_YESNO | MB_ICONEXCLAMATION),
              IDNO);
    EXPECT_EQ(MessageBox(0, "Done", "Info", MB_OK), IDOK);
    // No window 42 is made here; without services the answer is still TRUE.
    EXPECT_EQ(IsWindowEnabled(42), TRUE);
    EXPECT_EQ(kdx::GetUiServices(), nullptr);
}

}  // namespace
