// The Detailed Setup sheet's rules without widgets: the page set of each
// device type, the list lookup of the master/slave pass and the gain rule of
// the colour page.
#include <gtest/gtest.h>

#include <iterator>
#include <vector>

#include "viewer/setup/j8_setup_logic.h"
#include "viewer/setup/more_setup_logic.h"
#include "viewer/setup/setup_page_sets.h"
#include "viewer/setup/white_balance_value.h"

namespace {

using namespace kdx::viewer;
using P = SetupPage;

// Each row is a device type code and the exact page list expected for it. In three pairs the
// second code is the first plus 0x1000000, and that adds kColortemp right after the first page:
// 0xFF000A gives kPCI, kGeometric and 0x1FF000A gives kPCI, kColortemp, kGeometric; 267 (0x10B)
// and 0x100010B behave the same way. Codes with no page set, such as 12, 0 and 0xFFFFFFFF, must
// give an empty list.
TEST(SetupPageSets, EachDeviceTypeGetsItsPagesInOrder) {
    struct Case {
        uint32_t type;
        std::vector<SetupPage> pages;
    };
    const Case cases[] = {
        {10, {P::kBSE, P::kGeometric}},
        {267, {P::kB1024, P::kGeometric}},
        {16, {P::kPCI2, P::kPartition, P::kGeometric}},
        {17, {P::kPCI2, P::kColortemp, P::kPartition, P::kGeometric}},
        {19, {P::kRhoPCI, P::kRhoPCILut, P::kPartition, P::kGeometric}},
        {102, {P::kRhoPCILut, P::kPartition, P::kGeometric}},
        {21, {P::kJ8G1, P::kJ8G2, P::kJ8IO, P::kJ8Lut, P::kPartition, P::kGeometric}},
        {22, {P::kLYNG1, P::kJ8G2, P::kJ8IO, P::kJ8Lut, P::kPartition, P::kGeometric}},
        {34, {P::kJ8G1, P::kJ83KG2, P::kJ83KIO, P::kJ8Lut, P::kPartition, P::kGeometric}},
        {41, {P::kSigPCIG1, P::kSigPCIG2, P::kRhoPCILut, P::kPartition, P::kGeometric}},
        {0xFF000A, {P::kPCI, P::kGeometric}},
        {0x1FF000A, {P::kPCI, P::kColortemp, P::kGeometric}},
        {0xFF000B, {P::kTauPCI, P::kPartition, P::kGeometric}},
        {0x1FF000B, {P::kTauPCI, P::kColortemp, P::kPartition, P::kGeometric}},
        {0x100010B, {P::kB1024, P::kColortemp, P::kGeometric}},
        {12, {}},
        {0, {}},
        {0xFFFFFFFF, {}},
    };
    for (const Case& c : cases) {
        // The trace prints the code in decimal, so a failure for 0xFF000A reads 16711690.
        SCOPED_TRACE(c.type);
        EXPECT_EQ(PageSetOf(c.type), c.pages);
    }
}

TEST(SetupPageSets, WhiteBalancePageOfTheColourTypes) {
    struct Case {
        uint32_t type;
        bool has;
        SetupPage page;
    };
    const Case cases[] = {
        {17, true, P::kColortemp},  {0x100000B, true, P::kColortemp}, {0x1FF000B, true, P::kColortemp},
        {18, true, P::kRhoPCILut},  {42, true, P::kRhoPCILut},        {20, true, P::kJ8Lut},
        {34, true, P::kJ8Lut},      {19, false, P::kColortemp},       {16, false, P::kColortemp},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        // Starts on a page that no row expects, so a call that returns true without writing the
        // page fails the comparison below.
        SetupPage page = P::kGeometric;
        EXPECT_EQ(WhiteBalancePageOf(c.type, &page), c.has);
        // In the rows without a white balance page the page column is only a filler and is not
        // compared.
        if (c.has) {
            EXPECT_EQ(page, c.page);
        }
    }
}

// The index into the table is the reading itself. Readings 3 to 5 share entry 4, 6 and 7 share
// entry 6, 8 to 10 share entry 8, and from 11 on, as below 0, no entry is selected.
TEST(SetupPageSets, ChromaReadingSelectsItsEntry) {
    // Item data: 0 Normal, 8 Chroma +1, 6 Chroma +2, 4 Chroma +3; -1 none.
    const int expected[] = {0, 8, 6, 4, 4, 4, 6, 6, 8, 8, 8, -1, -1};
    for (int value = 0; value < static_cast<int>(std::size(expected)); ++value)
        EXPECT_EQ(ChromaItemOf(value), expected[value]) << value;
    EXPECT_EQ(ChromaItemOf(-1), -1);
    EXPECT_EQ(HeadChoiceOf(0), 0);
    EXPECT_EQ(HeadChoiceOf(3), 2);
    EXPECT_EQ(HeadChoiceOf(4), -1);
}

TEST(SetupPageSets, ListIndexKeepsValuesOutsideTheListAndBoundsTheCount) {
    // The slots after the four values are zero, so the searches below cannot meet 250, 300 or 50
    // there by accident.
    int32_t list[kCameraListCapacity] = {50, 100, 250, 500};
    EXPECT_EQ(IndexInList(list, 4, 250), 2);
    EXPECT_EQ(IndexInList(list, 4, 300), 300) << "not in the list: the value itself";
    EXPECT_EQ(IndexInList(list, 2, 250), 250) << "only the counted entries";
    // A negative count means an empty list: 50 sits at index 0, yet it comes back as the value 50.
    EXPECT_EQ(IndexInList(list, -5, 50), 50);
    // A count beyond the list's capacity reads no further than the list.
    list[kCameraListCapacity - 1] = 7;
    // The 7 in the last slot shows both ends of the bound: the search must reach the final entry,
    // and the next line, which finds no 8, must stop there instead of running on to the huge
    // count.
    EXPECT_EQ(IndexInList(list, 1 << 30, 7), kCameraListCapacity - 1);
    EXPECT_EQ(IndexInList(list, 1 << 30, 8), 8);
}

// The return value tells whether the entry differs from the held gain before it is limited to
// 0..63. With 63 held, entering 70 counts as taken although the gain stays 63, while entering 63
// does not.
TEST(SetupPageSets, GainRuleComparesBeforeLimiting) {
    struct Case {
        int held, entered;
        bool taken;
        int after;
    };
    const Case cases[] = {{10, 10, false, 10}, {10, 20, true, 20}, {63, 70, true, 63},
                          {0, -4, true, 0},    {63, 63, false, 63}};
    for (const Case& c : cases) {
        int gain = c.held;
        EXPECT_EQ(TakeGain(c.entered, gain), c.taken) << c.held << " " << c.entered;
        EXPECT_EQ(gain, c.after);
    }
    EXPECT_EQ(WhiteBalanceValue(2, 16, 16, 16), 0x02101010);
    // Unmasked, 0x1FF would carry a bit into the index byte and turn index 2 into 3, giving
    // 0x03FF0001.
    EXPECT_EQ(WhiteBalanceValue(2, 0x1FF, 0, 1), 0x02FF0001) << "each gain masked to 8 bits";
}

}  // namespace
