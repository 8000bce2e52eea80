/*
 * Checks how the address list text is parsed and how the result is packed into words. A table of
 * cases runs through one parameterized test, each entry pairing a text with the settings expected
 * from it, and two helpers build long lists as text and as numbers from the same count. Plain
 * tests then cover reading from disk, the packed words and the form of a single address line.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/support/temp_folder.h"
#include "viewer/shell/address_list_file.h"

namespace {

using kdx::viewer::NetDetectionSettings;
using kdx::viewer::TimeoutCompare;

// Lines "a. b. c. d" for n addresses 10.0.0.1 ...
std::string AddressLines(int n) {
    std::string text;
    // The leading zeros are decimal padding, so 010 is ten, and the last number is left unpadded.
    // For i = 3 the line is 010. 000. 000. 3, which matches 0x0A000003 from Tens.
    for (int i = 1; i <= n; ++i) text += "010. 000. 000. " + std::to_string(i % 256) + "\n";
    return text;
}

struct Case {
    const char* name;
    std::string text;
    // Matters for negative timeouts: -5 compared signed lies below 3000 and becomes 3000, while
    // compared unsigned it is 4294967291 and becomes 30000.
    TimeoutCompare compare;
    int result;
    int32_t maxDevices;
    int32_t timeoutMs;
    uint32_t base;
    std::vector<uint32_t> addresses;
};

std::vector<uint32_t> Tens(int n) {
    std::vector<uint32_t> list;
    for (int i = 1; i <= n; ++i) list.push_back(0x0A000000u | static_cast<uint32_t>(i % 256));
    return list;
}

// Must stay above kCases, whose entries copy it during start-up in order of definition. It reads
// as 2 devices, 5000 ms and base 0xC0A80100.
const std::string kHead = "AutoDetectIpAddress\t2\t5000\tc0a80100\n";

class AddressListFile : public ::testing::TestWithParam<Case> {};

TEST_P(AddressListFile, ReadsAsTheDiscoveryDoes) {
    const Case& c = GetParam();
    NetDetectionSettings settings;
    settings.addressCount = 5;  // left over from before: must not survive
    EXPECT_EQ(kdx::viewer::ParseUseIpAddressList(c.text, settings, c.compare), c.result);
    EXPECT_EQ(settings.maxDevices, c.maxDevices);
    EXPECT_EQ(settings.timeoutMs, c.timeoutMs);
    EXPECT_EQ(settings.baseAddress, c.base);
    // Stops on a wrong count, so the loop compares only entries the parser has reported.
    ASSERT_EQ(settings.addressCount, static_cast<int32_t>(c.addresses.size()));
    for (size_t i = 0; i < c.addresses.size(); ++i) EXPECT_EQ(settings.addresses[i], c.addresses[i]) << i;
}

// Timeouts are held between 3000 and 30000, and at most 64 addresses are taken; a count larger
// than the lines left still succeeds. Where the result is 0, the settings expected are 1, 30000
// and 0xC0A80000 without addresses, even after a good first line as in wrongSecondKeyword.
const Case kCases[] = {
    {"plain", kHead + "UseIpAddressList\t2\n192. 168. 000. 010\r\n010. 001. 002. 003\r\n", TimeoutCompare::Signed, 1,
     2, 5000, 0xC0A80100, {0xC0A8000A, 0x0A010203}},
    {"count100ReadsAt64", kHead + "UseIpAddressList\t100\n" + AddressLines(80), TimeoutCompare::Signed, 1, 2, 5000,
     0xC0A80100, Tens(64)},
    {"countMinus1ReadsToEndOfFile", kHead + "UseIpAddressList\t-1\n" + AddressLines(3), TimeoutCompare::Signed, 1, 2,
     5000, 0xC0A80100, Tens(3)},
    {"countBeyondFileHandsOverWhatWasRead", kHead + "UseIpAddressList\t5\n" + AddressLines(2),
     TimeoutCompare::Signed, 1, 2, 5000, 0xC0A80100, Tens(2)},
    {"timeout1000Becomes3000", "AutoDetectIpAddress\t1\t1000\tc0a80000\nUseIpAddressList\t0\n",
     TimeoutCompare::Signed, 1, 1, 3000, 0xC0A80000, {}},
    {"timeout40000Becomes30000", "AutoDetectIpAddress\t1\t40000\tc0a80000\nUseIpAddressList\t0\n",
     TimeoutCompare::Signed, 1, 1, 30000, 0xC0A80000, {}},
    {"negativeTimeoutAtDiscoveryIs3000", "AutoDetectIpAddress\t1\t-5\tc0a80000\nUseIpAddressList\t0\n",
     TimeoutCompare::Signed, 1, 1, 3000, 0xC0A80000, {}},
    {"negativeTimeoutInTheRegisterIs30000", "AutoDetectIpAddress\t1\t-5\tc0a80000\nUseIpAddressList\t0\n",
     TimeoutCompare::Unsigned, 1, 1, 30000, 0xC0A80000, {}},
    {"maxDevices0Becomes1", "AutoDetectIpAddress\t0\t5000\t0\nUseIpAddressList\t0\n", TimeoutCompare::Signed, 1, 1,
     5000, 0, {}},
    {"negativeMaxDevicesKeepsItsSign", "AutoDetectIpAddress\t-3\t5000\t0\nUseIpAddressList\t0\n",
     TimeoutCompare::Signed, 1, -3, 5000, 0, {}},
    {"wrongFirstKeyword", "AutoDetect\t4\t5000\tc0a80100\nUseIpAddressList\t1\n001. 002. 003. 004\n",
     TimeoutCompare::Signed, 0, 1, 30000, 0xC0A80000, {}},
    {"wrongSecondKeyword", kHead + "UseIpAddresses\t1\n001. 002. 003. 004\n", TimeoutCompare::Signed, 0, 1, 30000,
     0xC0A80000, {}},
    {"firstLineWithoutItsNumbers", "AutoDetectIpAddress\n", TimeoutCompare::Signed, 0, 1, 30000, 0xC0A80000, {}},
    {"empty", "", TimeoutCompare::Signed, 0, 1, 30000, 0xC0A80000, {}},
    {"badLinesAreSkipped",
     kHead + "UseIpAddressList\t5\n256. 000. 000. 001\nhello\n001. 002. 003\n\n009. 008. 007. 006\n",
     TimeoutCompare::Signed, 1, 2, 5000, 0xC0A80100, {0x09080706}},
    {"addressesWithoutSpacesOrPadding", kHead + "UseIpAddressList\t1\n1.2.3.4\n", TimeoutCompare::Signed, 1, 2, 5000,
     0xC0A80100, {0x01020304}},
};

// The name becomes part of the test's name, so it must be unique and use only letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(Cases, AddressListFile, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(AddressListFileOnDisk, AMissingFileChangesNothing) {
    NetDetectionSettings settings;
    // Neither 7 nor 12345 is what a failed parse leaves (1 and 30000), so a reset would show.
    settings.maxDevices = 7;
    settings.timeoutMs = 12345;
    EXPECT_EQ(kdx::viewer::ReadUseIpAddressList("/nonexistent/UseIpAddressList.dat", settings), 0);
    EXPECT_EQ(settings.maxDevices, 7);
    EXPECT_EQ(settings.timeoutMs, 12345);

    kdx::test::TempFolder folder("address-list");
    auto path = folder / "UseIpAddressList.dat";
    {
        // Binary mode writes the line ends exactly as given, and the block closes the stream so
        // the text is on disk before it is read.
        std::ofstream out(path, std::ios::binary);
        out << "AutoDetectIpAddress\t3\t20000\tc0a80000\r\nUseIpAddressList\t1\r\n192. 168. 000. 010\r\n";
    }
    EXPECT_EQ(kdx::viewer::ReadUseIpAddressList(path.string(), settings), 1);
    EXPECT_EQ(settings.maxDevices, 3);
    EXPECT_EQ(settings.addressCount, 1);
    EXPECT_EQ(settings.addresses[0], 0xC0A8000Au);
}

TEST(AddressListFile, TheListWordCarriesTheSignedMaximumAndTheCount) {
    NetDetectionSettings settings;
    settings.maxDevices = -3;
    settings.addressCount = 2;
    settings.addresses[0] = 0xC0A8000A;
    settings.addresses[1] = 0x0A010203;
    settings.addresses[2] = 0xDEADBEEF;  // beyond the count: not sent
    auto words = kdx::viewer::NetDetectionListWords(settings);
    ASSERT_EQ(words.size(), 3u);
    // The maximum fills the upper 16 bits and the count the lower: -3 is 0xFFFD and 2 is 0x0002,
    // so the sign must not spill into the count.
    EXPECT_EQ(words[0], 0xFFFD0002u);
    EXPECT_EQ(static_cast<int16_t>(words[0] >> 16), -3) << "the module reads the mode as signed 16 bits";
    EXPECT_EQ(words[1], 0xC0A8000Au);
    EXPECT_EQ(words[2], 0x0A010203u);

    settings.maxDevices = 1;
    settings.addressCount = 0;
    // With no addresses the list is still one word, the maximum of 1 shifted up by 16 over a count
    // of 0.
    EXPECT_EQ(kdx::viewer::NetDetectionListWords(settings), std::vector<uint32_t>{0x00010000u});
}

TEST(AddressListFile, AddressLineFormRoundTrips) {
    EXPECT_EQ(kdx::viewer::FormatIpAddress(0xC0A8000A), "192. 168. 000. 010");
    uint32_t address = 0;
    ASSERT_TRUE(kdx::viewer::ParseIpAddressLine("192. 168. 000. 010", &address));
    EXPECT_EQ(address, 0xC0A8000Au);
    // Neither -1 nor 1921 fits 0 to 255, so the line is refused rather than cut to eight bits.
    EXPECT_FALSE(kdx::viewer::ParseIpAddressLine("-1. 0. 0. 0", &address));
    EXPECT_FALSE(kdx::viewer::ParseIpAddressLine("1921.168.0.1", &address));
}

}  // namespace
