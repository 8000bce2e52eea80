// QloxPciB's frame conversion through DriverProc: a known frame written into
// the simulated board's recording memory is read back as monochrome, colour
// and raw images in 8 and 16 bits, turned by the orientation the camera
// recorded with. The camera's tone tables are the identity here (neutral
// LUT mode and colour balance).
#include <algorithm>
#include <cstring>
#include <functional>
#include <vector>

#include "modules/pci_rho/tests/rho_fixture.h"

namespace {

using namespace rho_test;

constexpr uint32_t kSide = 512;
constexpr size_t kPixels = size_t{kSide} * kSide;
constexpr uint8_t kGuard = 0xEE;
constexpr size_t kGuardBytes = 64;

// The frame the tests put in memory: no symmetry, so every turn shows, and
// neighbouring pixels differ irregularly, so every mean of the colour
// reconstruction shows.
uint16_t Head(uint32_t x, uint32_t y) { return static_cast<uint16_t>((x * 5 + y * y * 3 + x * y + 7) & 1023); }

class RhoConverters : public QloxPciB {
protected:
    void RecordTurned(int orientation) { RecordFrame(orientation, Head); }

    // Reads frame 1 into a buffer of exactly `bytes` followed by a guard,
    // and checks the guard is untouched.
    std::vector<uint8_t> Read(int msg, bool rawBayer, size_t bytes) {
        std::vector<uint8_t> out(bytes + kGuardBytes, kGuard);
        EXPECT_EQ(Call(msg, 1, 1, rawBayer ? 1 : 0, P(out.data())), 1);
        EXPECT_TRUE(std::all_of(out.begin() + static_cast<ptrdiff_t>(bytes), out.end(),
                                [](uint8_t b) { return b == kGuard; }))
            << "written past the image of " << bytes << " bytes";
        out.resize(bytes);
        return out;
    }
};

uint16_t Word(const std::vector<uint8_t>& b, size_t i) {
    uint16_t w;
    std::memcpy(&w, b.data() + 2 * i, 2);
    return w;
}

// Where input pixel (x, y) of the square frame lands, as (column, row).
struct Turn {
    std::vector<int> codes;
    std::function<std::pair<uint32_t, uint32_t>(uint32_t, uint32_t)> to;
};

TEST_F(RhoConverters, EveryOrientationCodeTurnsTheFrame) {
    constexpr uint32_t L = kSide - 1;
    const Turn turns[] = {
        {{0, 26, 5, 31}, [](uint32_t x, uint32_t y) { return std::pair{x, y}; }},
        {{1, 28}, [](uint32_t x, uint32_t y) { return std::pair{L - y, x}; }},
        {{2, 24}, [](uint32_t x, uint32_t y) { return std::pair{L - x, L - y}; }},
        {{4, 25}, [](uint32_t x, uint32_t y) { return std::pair{y, L - x}; }},
        {{8, 18}, [](uint32_t x, uint32_t y) { return std::pair{L - x, y}; }},
        {{10, 16}, [](uint32_t x, uint32_t y) { return std::pair{x, L - y}; }},
        {{9, 20}, [](uint32_t x, uint32_t y) { return std::pair{y, x}; }},
        {{12, 17}, [](uint32_t x, uint32_t y) { return std::pair{L - y, L - x}; }},
    };
    Plug(Config(1, false));
    Load();
    for (const Turn& t : turns)
        for (int code : t.codes) {
            RecordTurned(code);
            const auto out = Read(DP_TRANSFER_16BIT_FRAME, false, kPixels * 2);
            size_t wrong = 0;
            for (uint32_t y = 0; y < kSide; ++y)
                for (uint32_t x = 0; x < kSide; ++x) {
                    const auto [col, row] = t.to(x, y);
                    wrong += Word(out, size_t{row} * kSide + col) != static_cast<uint16_t>(Head(x, y) << 6);
                }
            EXPECT_EQ(wrong, 0u) << "orientation " << code;
        }
}

// The colour levels the reconstruction gives a pixel of the test frame.
struct Bgr {
    uint32_t blue, green, red;
};

Bgr ColourAt(uint32_t x, uint32_t y) {
    auto V = [](int dx, int dy, uint32_t x0, uint32_t y0) {
        return uint32_t{Head(static_cast<uint32_t>(static_cast<int>(x0) + dx), static_cast<uint32_t>(static_cast<int>(y0) + dy))};
    };
    auto v = [&](int dx, int dy) { return V(dx, dy, x, y); };
    constexpr uint32_t L = kSide - 1;
    const uint32_t self = v(0, 0);
    const uint32_t hor = (v(-1, 0) + v(1, 0)) / 2, ver = (v(0, -1) + v(0, 1)) / 2;
    if (x == 0 && y == 0) return {v(0, 1), self, v(1, 0)};
    if (x == L && y == 0) return {v(-1, 1), (v(-1, 0) + v(0, 1)) / 2, self};
    if (x == 0 && y == L) return {self, (v(0, -1) + v(1, 0)) / 2, v(1, -1)};
    if (x == L && y == L) return {v(-1, 0), self, v(0, -1)};
    if (x == 0 && y % 2 == 1) return {self, v(1, 0), (v(1, -1) + v(1, 1)) / 2};
    if (x == 0) return {ver, (v(1, -1) + self + v(1, 1)) / 3, v(1, 0)};
    if (x == L && y % 2 == 0) return {(v(-1, -1) + v(-1, 1)) / 2, v(-1, 0), self};
    if (x == L) return {v(-1, 0), (v(-1, -1) + self + v(-1, 1)) / 3, ver};
    if (y == 0 && x % 2 == 1) return {(v(-1, 1) + v(1, 1)) / 2, (v(-1, 0) + v(1, 0) + v(0, 1)) / 3, self};
    if (y == 0) return {v(0, 1), self, hor};
    if (y == L && x % 2 == 0) return {self, (v(0, -1) + v(-1, 0) + v(1, 0)) / 3, (v(-1, -1) + v(1, -1)) / 2};
    if (y == L) return {hor, self, v(0, -1)};
    const uint32_t cross = (v(0, -1) + v(-1, 0) + v(1, 0) + v(0, 1)) / 4;
    const uint32_t diag = (v(-1, -1) + v(1, -1) + v(-1, 1) + v(1, 1)) / 4;
    if ((x + y) % 2 == 0) return y % 2 == 0 ? Bgr{ver, self, hor} : Bgr{hor, self, ver};
    return y % 2 == 0 ? Bgr{diag, cross, self} : Bgr{self, cross, diag};
}

TEST_F(RhoConverters, OutputKindsAndDepthsOnTheTestFrame) {
    struct Case {
        bool colourCamera;
        int msg;
        bool rawBayer;
        size_t elementBytes;
        const char* name;
    } cases[] = {
        {false, DP_TRANSFER_FRAME, false, 1, "monochrome 8"},
        {false, DP_TRANSFER_16BIT_FRAME, false, 2, "monochrome 16"},
        {false, DP_TRANSFER_FRAME, true, 1, "raw 8 of a monochrome camera"},
        {true, DP_TRANSFER_16BIT_FRAME, true, 2, "raw 16 of a colour camera"},
        {true, DP_TRANSFER_FRAME, false, 3, "colour 8"},
        {true, DP_TRANSFER_16BIT_FRAME, false, 6, "colour 16"},
    };
    // The pixels checked: corners, side and interior sites of every colour.
    const std::pair<uint32_t, uint32_t> sites[] = {{0, 0}, {511, 0}, {0, 511}, {511, 511}, {0, 1}, {0, 2},
                                                   {511, 2}, {511, 3}, {5, 0}, {6, 0}, {6, 511}, {7, 511},
                                                   {2, 2}, {3, 3}, {3, 2}, {2, 3}, {200, 301}, {301, 200}};
    // Code 9 transposes: input (x, y) lands at (y, x).
    for (int orientation : {0, 9}) {
        for (const Case& c : cases) {
            // A neutral head balance, so the tone tables stay the identity.
            RhoBoardConfig config = Config(1, c.colourCamera);
            config.headInformation.preset0 = {16, 16, 16};
            Plug(config);
            Load();
            RecordTurned(orientation);
            const auto out = Read(c.msg, c.rawBayer, kPixels * c.elementBytes);
            for (const auto& [x, y] : sites) {
                const size_t at = orientation == 9 ? size_t{x} * kSide + y : size_t{y} * kSide + x;
                const uint32_t v = Head(x, y);
                std::vector<uint32_t> want;
                if (c.elementBytes == 1) want = {v >> 2};
                if (c.elementBytes == 2) want = {v << 6};
                const Bgr bgr = ColourAt(x, y);
                if (c.elementBytes == 3) want = {bgr.blue >> 2, bgr.green >> 2, bgr.red >> 2};
                if (c.elementBytes == 6) want = {bgr.blue << 6, bgr.green << 6, bgr.red << 6};
                for (size_t k = 0; k < want.size(); ++k) {
                    const uint32_t got = c.elementBytes % 2 == 0 ? Word(out, at * want.size() + k)
                                                                 : out[at * want.size() + k];
                    EXPECT_EQ(got, want[k]) << c.name << ", orientation " << orientation << ", pixel (" << x << ", "
                                            << y << "), component " << k;
                }
            }
            TearDown();
            SetUp();
        }
    }
}

// Defects from the head's information frame: x | y << 16 on the sensor.
constexpr uint32_t Defect(uint32_t x, uint32_t y) { return y << 16 | x; }

TEST_F(RhoConverters, DefectsOfTheHeadAreCorrectedFromTheirNeighbours) {
    // An interior defect, two side by side, and a corner whose right and
    // lower neighbours are listed too (so it keeps its value).
    const std::vector<uint32_t> defects = {Defect(100, 50), Defect(200, 60), Defect(201, 60),
                                           Defect(0, 0),    Defect(1, 0),    Defect(0, 1)};
    auto mean = [](std::initializer_list<uint32_t> values) {
        uint32_t sum = 0;
        for (uint32_t v : values) sum += v;
        return sum / static_cast<uint32_t>(values.size());
    };
    auto H6 = [](uint32_t x, uint32_t y) { return uint32_t{Head(x, y)} << 6; };
    struct Expect {
        uint32_t x, y, value;
    };
    // Monochrome sensor: the four neighbours, on the 16-bit output.
    const std::vector<Expect> mono = {
        {100, 50, mean({H6(99, 50), H6(101, 50), H6(100, 49), H6(100, 51)})},
        {200, 60, mean({H6(199, 60), H6(200, 59), H6(200, 61)})},
        {201, 60, mean({H6(202, 60), H6(201, 59), H6(201, 61)})},
        {0, 0, H6(0, 0)},
        {5, 5, H6(5, 5)},
    };
    // Colour sensor, raw output: diagonals of a green site (x + y even),
    // two steps away for red and blue; (1, 0) is red, (0, 1) blue.
    const std::vector<Expect> bayer = {
        {100, 50, mean({H6(99, 49), H6(101, 49), H6(99, 51), H6(101, 51)})},
        {201, 60, mean({H6(199, 60), H6(203, 60), H6(201, 58), H6(201, 62)})},
        {0, 0, H6(1, 1)},
        {1, 0, mean({H6(3, 0), H6(1, 2)})},
        {0, 1, mean({H6(2, 1), H6(0, 3)})},
    };
    for (bool colour : {false, true})
        for (int orientation : {0, 1}) {
            RhoBoardConfig config = Config(1, colour);
            config.headInformation.defects = defects;
            Plug(config);
            Load();
            RecordTurned(orientation);
            const auto out = Read(DP_TRANSFER_16BIT_FRAME, colour, kPixels * 2);
            for (const Expect& e : colour ? bayer : mono) {
                const size_t at = orientation == 1 ? size_t{e.x} * kSide + (kSide - 1 - e.y) : size_t{e.y} * kSide + e.x;
                EXPECT_EQ(Word(out, at), e.value) << (colour ? "colour" : "monochrome") << ", orientation "
                                                  << orientation << ", pixel (" << e.x << ", " << e.y << ")";
            }
            TearDown();
            SetUp();
        }
}

}  // namespace
