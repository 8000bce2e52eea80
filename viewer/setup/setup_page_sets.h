// The pages of the Detailed Setup sheet: which pages a camera's device type
// gets, in which order, with their dialog templates and tab titles.
#pragma once

#include <cstdint>
#include <vector>

namespace kdx::viewer {

enum class SetupPage : int {
    kSigPCIG1,
    kSigPCIG2,
    kTauPCI,
    kRhoPCI,
    kRhoPCILut,
    kPCI,
    kPCI2,
    kB1024,
    kBSE,
    kJ8G1,
    kJ8G2,
    kJ8IO,
    kJ8Lut,
    kLYNG1,
    kJ83KG2,
    kJ83KIO,
    kColortemp,
    kGeometric,
    kPartition,
};

struct SetupPageInfo {
    int templateId;
    const char* title;
};

// Dialog template and tab title of a page.
SetupPageInfo PageInfoOf(SetupPage page);

// The page set of a device type, in the order the sheet adds its pages;
// empty for a device type without a sheet.
std::vector<SetupPage> PageSetOf(uint32_t deviceType);

// The page that offers automatic white balance for the device type and is
// asked after the sheet closes whether its Auto button was used; false when
// the type has none.
bool WhiteBalancePageOf(uint32_t deviceType, SetupPage* page);

}  // namespace kdx::viewer
