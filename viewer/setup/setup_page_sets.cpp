/*
 * Maps a camera's device type to the setup pages it gets, and each page to its dialog template and
 * tab title. The page sets sit in one table searched in order, while the page with automatic white
 * balance is chosen by a separate switch. A new device type may therefore need an entry in both.
 */
#include "viewer/setup/setup_page_sets.h"

#include <iterator>

namespace kdx::viewer {

namespace {

using P = SetupPage;

struct PageSet {
    uint32_t types[2];  // a second type of 0 means one type only
    std::vector<SetupPage> pages;
};

// The table is built on the first call and shared afterwards; callers get a reference to constant
// data.
const std::vector<PageSet>& PageSets() {
    static const std::vector<PageSet> kSets = {
        {{10, 0}, {P::kBSE, P::kGeometric}},
        {{11, 267}, {P::kB1024, P::kGeometric}},
        {{16, 0}, {P::kPCI2, P::kPartition, P::kGeometric}},
        {{17, 0}, {P::kPCI2, P::kColortemp, P::kPartition, P::kGeometric}},
        {{18, 19}, {P::kRhoPCI, P::kRhoPCILut, P::kPartition, P::kGeometric}},
        {{102, 0}, {P::kRhoPCILut, P::kPartition, P::kGeometric}},
        {{20, 21}, {P::kJ8G1, P::kJ8G2, P::kJ8IO, P::kJ8Lut, P::kPartition, P::kGeometric}},
        {{22, 23}, {P::kLYNG1, P::kJ8G2, P::kJ8IO, P::kJ8Lut, P::kPartition, P::kGeometric}},
        {{33, 34}, {P::kJ8G1, P::kJ83KG2, P::kJ83KIO, P::kJ8Lut, P::kPartition, P::kGeometric}},
        {{41, 42}, {P::kSigPCIG1, P::kSigPCIG2, P::kRhoPCILut, P::kPartition, P::kGeometric}},
        {{0xFF000A, 0}, {P::kPCI, P::kGeometric}},
        {{0x1FF000A, 0}, {P::kPCI, P::kColortemp, P::kGeometric}},
        {{0xFF000B, 0}, {P::kTauPCI, P::kPartition, P::kGeometric}},
        {{0x1FF000B, 0}, {P::kTauPCI, P::kColortemp, P::kPartition, P::kGeometric}},
        {{0x100000B, 0x100010B}, {P::kB1024, P::kColortemp, P::kGeometric}},
    };
    return kSets;
}

}  // namespace

SetupPageInfo PageInfoOf(SetupPage page) {
    // Indexed by the enum value, so the rows must follow the order of SetupPage: kPCI is 5 and
    // finds template 214, "General".
    static constexpr SetupPageInfo kInfo[] = {
        {292, "General"}, {295, "Extra"},   {208, "General"}, {252, "General"}, {254, "Adjust"},
        {214, "General"}, {247, "General"}, {216, "General"}, {217, "General"}, {219, "General"},
        {220, "Extra"},   {231, "I/O"},     {224, "Adjust"},    {238, "General"}, {284, "Extra"},
        {287, "I/O"},       {209, "Color"},   {215, "Image"},   {210, "Partition"},
    };
    // Catches a missing or surplus row as long as kPartition stays the last enumerator. It does
    // not notice two rows that are swapped.
    static_assert(std::size(kInfo) == static_cast<size_t>(SetupPage::kPartition) + 1);
    return kInfo[static_cast<size_t>(page)];
}

std::vector<SetupPage> PageSetOf(uint32_t deviceType) {
    // Type 0 has to be turned away first, because the unused second slot holds 0 and would match
    // the first one-type set.
    if (deviceType == 0) return {};
    for (const PageSet& set : PageSets())
        if (set.types[0] == deviceType || set.types[1] == deviceType) return set.pages;
    return {};
}

// Each page returned here is also part of that type's page set. On false the output is left
// unwritten.
bool WhiteBalancePageOf(uint32_t deviceType, SetupPage* page) {
    SetupPage found;
    switch (deviceType) {
        case 17:
        case 0x100000B:
        case 0x100010B:
        case 0x1FF000A:
        case 0x1FF000B: found = SetupPage::kColortemp; break;
        case 18:
        case 42: found = SetupPage::kRhoPCILut; break;
        case 20:
        case 22:
        case 34: found = SetupPage::kJ8Lut; break;
        default: return false;
    }
    // A null pointer is allowed for callers that only ask whether such a page exists.
    if (page) *page = found;
    return true;
}

}  // namespace kdx::viewer
