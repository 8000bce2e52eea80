// The capability tables as data: every table a camera can be given is
// ordered as the lookups need it, and the rows the cameras are known by
// hold what those cameras offer.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "modules/camera_logic/camera_settings.h"
#include "modules/camera_logic/capability_tables.h"

namespace {

// The width sits in the upper 16 bits, so comparing packed sizes compares widths first and heights
// only on a tie: 128x32 ranks above 128x16, and both rank above 64x32.
constexpr uint32_t Size(uint32_t w, uint32_t h) { return w << 16 | h; }

std::vector<uint32_t> Sizes(const RateCapability& r) {
    return std::vector<uint32_t>(r.resolutions, r.resolutions + r.resolutionCount);
}

// Every field not set here keeps its default, so a case depends on these three values alone.
CameraSettings Flags(uint32_t sensorVariant, uint32_t video, uint32_t headCode = 0) {
    CameraSettings s;
    s.SensorVariant = sensorVariant;
    s.MonitorStandard = video;
    s.HeadCode = headCode;
    return s;
}

TEST(CapabilityTables, EveryTableIsOrderedForTheLookups) {
    struct Case {
        uint32_t kind, firmware, variant, video, headCode;
        // Expected row count. The same kind can differ by firmware and variant: kind 33 has 25
        // rows at 107 and 26 at 108, but 21 at 108 with variant 1.
        size_t records;
    };
    const Case cases[] = {
        {20, 100, 0, 0, 0, 19}, {21, 150, 0, 0, 0, 20}, {20, 200, 0, 0, 0, 21}, {21, 250, 0, 1, 0, 22},
        {33, 107, 0, 0, 0, 25}, {34, 100, 0, 1, 0, 26}, {33, 108, 0, 0, 0, 26}, {34, 200, 0, 1, 0, 27},
        {33, 108, 1, 0, 0, 21}, {34, 108, 1, 1, 0, 22}, {22, 100, 0, 0, 0, 10}, {23, 200, 0, 1, 48, 6},
    };
    for (const Case& c : cases) {
        const auto table = CapabilityTable(c.kind, c.firmware, Flags(c.variant, c.video, c.headCode));
        // A wrong row count ends the whole test here, so later cases are not run.
        ASSERT_EQ(table.size(), c.records) << c.kind << "/" << c.firmware;
        for (size_t i = 0; i < table.size(); ++i) {
            const RateCapability& r = table[i];
            SCOPED_TRACE(testing::Message() << c.kind << "/" << c.firmware << " at " << r.recordRate);
            EXPECT_EQ(r.shutterCount, 0u);
            ASSERT_GT(r.resolutionCount, 0u);
            const auto sizes = Sizes(r);
            // Walking backwards must give ascending values. Equal neighbours would pass this, so
            // the set comparison below rules out duplicates.
            EXPECT_TRUE(std::is_sorted(sizes.rbegin(), sizes.rend())) << "largest first";
            EXPECT_EQ(std::set<uint32_t>(sizes.begin(), sizes.end()).size(), sizes.size());
            // The first row has no slower neighbour, and i - 1 would wrap around at zero.
            if (i == 0) continue;
            EXPECT_LT(table[i - 1].recordRate, r.recordRate);
            // A faster rate never offers a size a slower one does not.
            const auto slower = Sizes(table[i - 1]);
            // Checking neighbours is enough: each row being a subset of the one before makes it a
            // subset of all slower rows.
            for (uint32_t s : sizes) EXPECT_NE(std::find(slower.begin(), slower.end(), s), slower.end());
        }
    }
    // A kind without a table yields an empty one, not the table of a neighbouring kind.
    EXPECT_TRUE(CapabilityTable(35, 200, CameraSettings{}).empty());
}

// Rows ascend by rate, so front() is the slowest row and back() the fastest.
TEST(CapabilityTables, RowsTheCamerasAreKnownBy) {
    const CameraSettings plain = Flags(0, 0);
    // Line 1, first firmware: 17 sizes at 60, two at 100000.
    auto r20a = CapabilityTable(20, 100, plain);
    EXPECT_EQ(r20a.front().resolutionCount, 17u);
    EXPECT_EQ(Sizes(r20a.back()), (std::vector<uint32_t>{Size(128, 32), Size(64, 32)}));
    // From firmware 200: 1024x768 at the slow rates, 128x16 alone at 120000.
    auto r20c = CapabilityTable(21, 200, plain);
    EXPECT_EQ(r20c.front().resolutions[1], Size(1024, 768));
    EXPECT_EQ(Sizes(r20c.back()), (std::vector<uint32_t>{Size(128, 16)}));
    // 12000 is not a row of its own; the lookup moves up to the next rate, 12500.
    EXPECT_EQ(FindRateRecord(r20c, 12000)->recordRate, 12500u);
    // Line 3: the fixed sizes at the lowest rate, 128x16 at 250000.
    auto r33 = CapabilityTable(33, 108, plain);
    const auto fixed = FixedSizeList();
    EXPECT_EQ(Sizes(r33.front()), std::vector<uint32_t>(fixed.begin(), fixed.end()));
    EXPECT_EQ(Sizes(r33.back()), (std::vector<uint32_t>{Size(128, 16)}));
    // Line 2: 20 sizes at 60, the 32-line windows at 32000.
    auto r22 = CapabilityTable(22, 200, plain);
    EXPECT_EQ(r22.front().resolutionCount, 20u);
    EXPECT_EQ(Sizes(r22.back()),
              (std::vector<uint32_t>{Size(512, 32), Size(256, 32), Size(128, 32), Size(64, 32)}));
    // One above the last rate there is nothing to move up to, so the result is null and has to be
    // checked before use.
    EXPECT_EQ(FindRateRecord(r22, 32001), nullptr);
}

TEST(CapabilityTables, Kind33ShutterTables) {
    // Row 35 differs from column to column, so it shows a mixed-up column index that the uniform
    // rows 0, 27, 39 and 40 would hide. It needs one entry per column.
    const uint32_t row35[] = {104000, 101000, 101000, 99000, 102000, 100000, 100000, 100000};
    for (uint32_t column = 0; column < kShutterColumns; ++column) {
        SCOPED_TRACE(column);
        EXPECT_EQ(Kind33Shutter(35, column), row35[column]);
        EXPECT_EQ(Kind33Shutter(0, column), 60u);
        EXPECT_EQ(Kind33Shutter(27, column), 40000u);
        EXPECT_EQ(Kind33Shutter(39, column), 500000u);
        EXPECT_EQ(Kind33Shutter(40, column), 1000000u);
        // Clocks fall as the rate rises: 126 at 500000 and 63 at 1000000 both multiply to 63
        // million.
        EXPECT_EQ(Kind33ShutterClocks(39, column), 126u);
        EXPECT_EQ(Kind33ShutterClocks(40, column), 63u);
        EXPECT_NEAR(Kind33ShutterClocks(0, column), 1058670.0, 1.0);
        EXPECT_NEAR(Kind33ShutterClocks(10, column), 62880.0, 100.0);
        // Faster rows, exposures no longer (whole microseconds).
        for (int row = 1; row < kShutterRows; ++row) {
            EXPECT_GT(Kind33Shutter(row, column), Kind33Shutter(row - 1, column)) << row;
            // Rates must rise strictly, but two neighbouring exposures can come out as the same
            // whole microsecond, so equality is allowed.
            EXPECT_LE(Kind33ShutterMicroseconds(row, column), Kind33ShutterMicroseconds(row - 1, column)) << row;
        }
    }
    EXPECT_EQ(Kind33Shutter(41, 0), 0u) << "no row past the table";
    // An index outside the table gives 0 at either end, which no real row can be mistaken for,
    // since the rates start at 60.
    EXPECT_EQ(Kind33Shutter(-1, 0), 0u);

    const auto k22 = Kind22ShutterTable();
    EXPECT_EQ(k22.size(), 61u);
    EXPECT_TRUE(std::is_sorted(k22.begin(), k22.end()));
    EXPECT_EQ(k22.back(), 272000u);
}

}  // namespace
