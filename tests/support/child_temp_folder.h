// The temporary folder of the children a test starts (a death test's
// child, this program run again and killed): a folder of the test's own,
// named to them in TMPDIR while the object lives, and removed with
// everything in it when the object goes. What a child ended by exit() or
// killed made there (its fixture's folders, the settings its modules write
// as the process ends) is not left behind.
#pragma once

#include <stdlib.h>

#include <optional>
#include <string>

#include "tests/support/temp_folder.h"

namespace kdx::test {

class ChildTempFolder {
public:
    explicit ChildTempFolder(const std::string& tag = "child") : folder_(tag) {
        if (const char* now = ::getenv("TMPDIR")) before_ = now;
        if (!folder_.Path().empty()) ::setenv("TMPDIR", folder_.Path().c_str(), 1);
    }
    // TMPDIR as it was, then the folder removed.
    ~ChildTempFolder() {
        if (before_) {
            ::setenv("TMPDIR", before_->c_str(), 1);
        } else {
            ::unsetenv("TMPDIR");
        }
    }
    ChildTempFolder(const ChildTempFolder&) = delete;
    ChildTempFolder& operator=(const ChildTempFolder&) = delete;

private:
    TempFolder folder_;
    std::optional<std::string> before_;
};

}  // namespace kdx::test
