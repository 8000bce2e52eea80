// Numbers in .cih files are in the C locale, whatever locale the process
// runs in: a process with a comma decimal point still writes and reads
// "30.5".
#include <gtest/gtest.h>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "camera_control/files/cih.h"
#include "cih_fixture.h"

namespace {

class CihLocale : public CihFolder {
protected:
    void TearDown() override {
        std::setlocale(LC_ALL, "C");
        CihFolder::TearDown();
    }

    // Switches the process to a locale whose decimal point is a comma. When
    // none is installed, one is compiled into the test folder.
    bool UseCommaLocale() {
        for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8", "fr_FR.utf8"})
            if (std::setlocale(LC_ALL, name) && DecimalPointIsComma())
                return true;
        std::string folder = PathOf("locales");
        std::string command = "localedef -i de_DE -f UTF-8 '" + folder + "/de_DE.UTF-8' >/dev/null 2>&1";
        if (std::system(("mkdir -p '" + folder + "' && " + command).c_str()) != 0)
            return false;
        ::setenv("LOCPATH", folder.c_str(), 1);
        bool ok = std::setlocale(LC_ALL, "de_DE.UTF-8") && DecimalPointIsComma();
        ::unsetenv("LOCPATH");
        return ok;
    }

    static bool DecimalPointIsComma() {
        char text[16];
        std::snprintf(text, sizeof text, "%.1f", 30.5);
        return std::string(text) == "30,5";
    }
};

TEST_F(CihLocale, CommaLocaleWritesAndReadsADecimalPoint) {
    if (!UseCommaLocale())
        GTEST_SKIP() << "no locale with a comma decimal point can be used here";
    CAMERAINFOHEADER saved;
    CihClear(&saved);
    saved.gammaCorrection = 30.5;
    saved.recordRate = 1000000;
    std::string text = SaveText(saved);
    EXPECT_NE(text.find("\r\nGamma Correction : 30.5\r\n"), std::string::npos);
    EXPECT_NE(text.find("\r\nRecord Rate(fps) : 1000000\r\n"), std::string::npos);

    CAMERAINFOHEADER loaded;
    ASSERT_EQ(LoadText("#Camera Information Header\r\nGamma Correction : 30.5\r\n", loaded), 1);
    EXPECT_EQ(loaded.gammaCorrection, 30.5);
}

}  // namespace
