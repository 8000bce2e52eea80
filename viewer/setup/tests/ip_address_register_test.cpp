// The IP Address Register's files, registry values and register editing.
#include "viewer/setup/ip_address_register.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

#include "platform/registry.h"
#include "tests/support/temp_folder.h"
#include "viewer/shell/ui_services.h"

namespace kdx::viewer {
namespace {

constexpr uint32_t Ip(uint32_t a, uint32_t b, uint32_t c, uint32_t d) { return a << 24 | b << 16 | c << 8 | d; }

// Binary mode keeps the carriage returns, which the tests compare. A file that cannot be opened
// gives an empty string, the same as an empty file, so existence has to be checked separately.
std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

class IpRegister : public ::testing::Test {
protected:
    // The registry folder is set before the model is made, so whatever the model does with the
    // registry lands in the temporary folder.
    void SetUp() override {
        ::setenv("KDX_REGISTRY_DIR", (dir_ / "registry").c_str(), 1);
        model_ = std::make_unique<IpAddressRegisterModel>(dir_.Path().string());
    }
    // Points at a folder name this fixture does not create, so code running after the test does
    // not find the values it stored.
    void TearDown() override { ::setenv("KDX_REGISTRY_DIR", (dir_ / "gone").c_str(), 1); }

    void WriteRegister(int count) {
        std::vector<uint32_t> addresses;
        for (int i = 0; i < count; ++i) addresses.push_back(Ip(10, 0, static_cast<uint32_t>(i / 250), static_cast<uint32_t>(i % 250 + 1)));
        std::ofstream(model_->RegisterPath(), std::ios::binary) << FormatIpAddressList(addresses);
    }
    std::vector<std::string> Ids() const {
        std::vector<std::string> ids;
        for (const auto& r : model_->Rows()) ids.push_back(r.id);
        return ids;
    }

    // Declared before the model, so it is destroyed after it.
    kdx::test::TempFolder dir_{"ipreg"};
    std::unique_ptr<IpAddressRegisterModel> model_;
    ScriptedMessageBox boxes_;
};

TEST(IpRegisterLink, PacketSizeIsHeldAndRoundedToTheFrameForm) {
    // The nonzero results all leave 2 when divided by 8, so 1500 comes down to 1498 and 500 to
    // 498. Mode 1 holds sizes between 498 and 8994, while mode 0 stops at 722. Zero passes through
    // instead of being raised to 498.
    struct Case {
        int32_t size, mode, expected;
    } cases[] = {{1500, 1, 1498}, {10000, 1, 8994}, {100, 1, 498}, {722, 0, 722},  {0, 1, 0},
                 {9000, 1, 8994}, {500, 1, 498},   {722, 1, 722}, {1500, 0, 722}, {58, 1, 498}};
    for (const Case& c : cases) EXPECT_EQ(NormalisedPacketSize(c.size, c.mode), c.expected) << c.size << "/" << c.mode;
}

TEST_F(IpRegister, LinkSettingsGoToTheTransportKeyAndAreHeldWhenRead) {
    IpLinkSettings link;
    EXPECT_EQ(ReadLinkSettings(link), 0);  // no key yet: defaults stay
    EXPECT_EQ(link.connectMode, 1);

    // The size is normalised on the way out as well: 1500 goes in and 1498 is stored.
    EXPECT_EQ(WriteLinkSettings({1500, 3000, 3001, 1}), 1);
    RegKey key = RegKey::Open(HKEY_CURRENT_USER, "SOFTWARE\\Talvern\\KDX\\DINTNET", KEY_ALL_ACCESS);
    ASSERT_TRUE(key);
    EXPECT_EQ(key.GetDword("PacketSize"), 1498u);
    EXPECT_EQ(key.GetDword("SendPort"), 3000u);
    EXPECT_EQ(key.GetDword("ReceivePort"), 3001u);
    EXPECT_EQ(key.GetDword("ConnectMode"), 1u);

    // These values are put into the key directly, past the writer, so the reader has to apply the
    // limits itself. The stored mode picks the limit: 4000 in mode 0 reads as 722.
    struct Case {
        uint32_t stored, mode;
        int32_t read;
    } cases[] = {{100000, 1, 8994}, {100, 1, 498}, {4000, 0, 722}, {0, 1, 0}, {1498, 1, 1498}};
    for (const Case& c : cases) {
        key.SetDword("PacketSize", c.stored);
        key.SetDword("ConnectMode", c.mode);
        ASSERT_EQ(ReadLinkSettings(link), 1);
        EXPECT_EQ(link.packetSize, c.read) << c.stored;
    }
    key.DeleteValue("ConnectMode");
    key.DeleteValue("PacketSize");
    ASSERT_EQ(ReadLinkSettings(link), 1);
    EXPECT_EQ(link.connectMode, 1);
    // The struct still held 1498 from the last case, so 0 shows that a missing value is reset and
    // not left as it was.
    EXPECT_EQ(link.packetSize, 0);
}

TEST_F(IpRegister, FilesAreWrittenInTextModeAndReadBack) {
    // The sign carries the mode and the magnitude the device limit: -5 means detection off with a
    // limit of 5. The timeout of 100000 is held to 30000 when the file is written.
    model_->SetAutoDetect(-5);
    model_->timeoutMs = 100000;
    model_->baseAddress = Ip(192, 168, 1, 0);
    const uint32_t used[] = {Ip(192, 168, 0, 10), Ip(10, 1, 2, 3)};
    model_->SetUseIpAddressList(used, 2);
    ASSERT_EQ(model_->SaveUseIpAddressList(), 1);
    EXPECT_EQ(ReadAll(model_->UsePath()),
              "AutoDetectIpAddress\t-5\t30000\tc0a80100\r\nUseIpAddressList\t2\r\n"
              "192. 168. 000. 010\r\n010. 001. 002. 003\r\n");
    NetDetectionSettings net;
    ASSERT_EQ(ReadUseIpAddressList(model_->UsePath(), net, TimeoutCompare::Unsigned), 1);
    EXPECT_EQ(net.maxDevices, -5);
    EXPECT_EQ(net.addressCount, 2);
    EXPECT_EQ(net.addresses[0], used[0]);
    EXPECT_EQ(net.baseAddress, Ip(192, 168, 1, 0));

    WriteRegister(3);
    EXPECT_EQ(ReadAll(model_->RegisterPath()).substr(0, 16), "IpAddressList\t3\r");
    ASSERT_TRUE(model_->LoadIpAddressList());
    EXPECT_EQ(Ids(), (std::vector<std::string>{"00", "01", "02"}));
    EXPECT_EQ(model_->Rows()[2].address, Ip(10, 0, 0, 3));

    // An empty register leaves an empty file and is not an error.
    while (!model_->Rows().empty()) {
        model_->SelectRow(0);
        model_->Delete();
    }
    // Starts as true so that the false checked below must come from the call; the return value 0
    // alone does not tell an empty register from a failed open.
    bool openFailed = true;
    EXPECT_EQ(model_->SaveIpAddressList(openFailed), 0);
    EXPECT_FALSE(openFailed);
    EXPECT_TRUE(std::filesystem::exists(model_->RegisterPath()));
    EXPECT_EQ(std::filesystem::file_size(model_->RegisterPath()), 0u);
    EXPECT_FALSE(model_->LoadIpAddressList());
}

TEST_F(IpRegister, ReadersHoldCountsToTheirLimits) {
    // A register file announcing 150 addresses gives 99 rows; a count of 0
    // or another keyword gives none.
    std::string text = "IpAddressList\t150\n";
    for (int i = 0; i < 150; ++i) text += "010. 000. 000. 001\n";
    std::vector<uint32_t> addresses;
    EXPECT_TRUE(ParseIpAddressList(text, addresses));
    EXPECT_EQ(addresses.size(), 99u);
    EXPECT_FALSE(ParseIpAddressList("IpAddressList\t0\n", addresses));
    EXPECT_FALSE(ParseIpAddressList("Other\t2\n010. 000. 000. 001\n", addresses));
    // The vector held 99 addresses from the first parse, so a refused text also clears the output.
    EXPECT_TRUE(addresses.empty());
    // The register never writes more than 99 lines, the use list 64.
    std::vector<uint32_t> many(120, Ip(1, 2, 3, 4));
    const std::string reg = FormatIpAddressList(many);
    // One heading line and 99 addresses; the use list below has two heading lines and 64
    // addresses.
    EXPECT_EQ(std::count(reg.begin(), reg.end(), '\n'), 100);
    const std::string use = FormatUseIpAddressList(1, 20000, kDefaultNetBaseAddress, many);
    EXPECT_EQ(std::count(use.begin(), use.end(), '\n'), 66);

    // Stored detection values as the dialog reads them.
    struct Case {
        const char* first;
        int32_t maxDevices, timeout;
    } cases[] = {{"AutoDetectIpAddress\t0\t20000\tc0a80000", 1, 20000},
                 {"AutoDetectIpAddress\t-5\t1000\tc0a80000", -5, 3000},
                 {"AutoDetectIpAddress\t3\t100000\tc0a80000", 3, 30000}};
    // A limit of 0 becomes 1, a negative one keeps its sign, and the timeout is held between 3000
    // and 30000 ms.
    for (const Case& c : cases) {
        NetDetectionSettings net;
        ASSERT_EQ(ParseUseIpAddressList(std::string(c.first) + "\r\nUseIpAddressList\t0\r\n", net,
                                        TimeoutCompare::Unsigned),
                  1);
        EXPECT_EQ(net.maxDevices, c.maxDevices) << c.first;
        EXPECT_EQ(net.timeoutMs, c.timeout) << c.first;
    }
}

TEST_F(IpRegister, AddedRowsTakeTheSmallestFreeNumberAndNeverPass99) {
    WriteRegister(3);
    ASSERT_TRUE(model_->LoadIpAddressList());
    model_->SetAutoDetect(-1);
    model_->InitDialog();
    EXPECT_EQ(model_->SelectionMark(), 0);  // the first row is selected with detection off
    model_->SetIpControl(Ip(192, 168, 0, 20));
    model_->Add();
    EXPECT_EQ(Ids(), (std::vector<std::string>{"00", "01", "02", "03"}));
    EXPECT_EQ(model_->EditingRow(), 3);
    EXPECT_EQ(model_->Rows()[3].text, "192. 168. 000. 020");
    model_->SelectRow(1);
    model_->Delete();
    EXPECT_EQ(model_->SelectionMark(), 1);  // the row now at that place
    EXPECT_EQ(model_->IpControl(), model_->Rows()[1].address);
    // After the deletion the numbers are 00, 02 and 03, so the new row takes 01 but still goes to
    // the end of the list.
    model_->Add();
    EXPECT_EQ(model_->Rows().back().id, "01");

    // A full register: Add stays off in every state.
    WriteRegister(99);
    ASSERT_TRUE(model_->LoadIpAddressList());
    model_->InitDialog();
    EXPECT_FALSE(model_->Enabled(kIdIpAdd));
    model_->SelectMode(true);
    EXPECT_FALSE(model_->Enabled(kIdIpAdd));
    model_->SelectMode(false);
    EXPECT_FALSE(model_->Enabled(kIdIpAdd));
    model_->SelectRow(5);
    EXPECT_FALSE(model_->Enabled(kIdIpAdd));
    // Called although its button is off: the limit is kept by Add itself, not just by the disabled
    // control.
    model_->Add();
    EXPECT_EQ(model_->Rows().size(), 99u);
    model_->Delete();
    model_->Add();
    EXPECT_EQ(model_->Rows().size(), 99u);
    EXPECT_FALSE(model_->Enabled(kIdIpAdd));
}

TEST_F(IpRegister, ModeSwitchEnablesOneSideAndUsedListTakesNoDuplicates) {
    WriteRegister(2);
    ASSERT_TRUE(model_->LoadIpAddressList());
    model_->InitDialog();  // detection on by default
    for (int id : {kIdIpMaxDevice, kIdIpTimeout, kIdIpBaseOctet1, kIdIpGroup1000}) EXPECT_TRUE(model_->Enabled(id));
    for (int id : {kIdIpRegister, kIdIpUsedList, kIdIpAdd, kIdIpSet, kIdIpDelete, kIdIpFromList})
        EXPECT_FALSE(model_->Enabled(id)) << id;
    model_->SelectMode(false);
    for (int id : {kIdIpMaxDevice, kIdIpTimeout, kIdIpBaseOctet1}) EXPECT_FALSE(model_->Enabled(id));
    for (int id : {kIdIpRegister, kIdIpUsedList, kIdIpAdd, kIdIpSet, kIdIpDelete, kIdIpFromList})
        EXPECT_TRUE(model_->Enabled(id)) << id;

    model_->SelectRow(0);
    model_->TakeIntoUse();
    EXPECT_EQ(model_->SelectionMark(), 1);
    model_->SelectRow(0);
    // The used list stays at one entry, but the selection still moves on to row 1, which is why
    // the next call needs no SelectRow.
    model_->TakeIntoUse();  // already in use
    ASSERT_EQ(model_->Used().size(), 1u);
    model_->TakeIntoUse();  // row 1
    model_->TakeIntoUse();  // stays on the last row: already in use
    EXPECT_EQ(model_->Used().size(), 2u);
    model_->SelectUsed(1);
    model_->RemoveFromUse();
    EXPECT_EQ(model_->UsedCurrent(), 0);
    EXPECT_EQ(model_->GetUseIpAddressList(), (std::vector<uint32_t>{Ip(10, 0, 0, 1)}));

    // Sorting by address text, then the same column again reverses it.
    model_->SortByColumn(1);
    EXPECT_TRUE(model_->SortAscending());
    model_->SortByColumn(1);
    EXPECT_FALSE(model_->SortAscending());
    EXPECT_EQ(model_->Rows()[0].address, Ip(10, 0, 0, 2));
}

TEST_F(IpRegister, OkChecksTheUsedListAndWritesFilesAndRegistry) {
    // With detection off the used list must not be empty, so the first Ok is refused.
    model_->SetAutoDetect(-2);
    model_->InitDialog();
    IpDialogEntries entries;
    entries.maxDevices = 5;
    entries.timeoutSeconds = 10;
    entries.packet = PacketChoice::User;
    entries.userPacketSize = 100;
    EXPECT_FALSE(model_->Ok(entries, boxes_));
    ASSERT_EQ(boxes_.Boxes().size(), 1u);
    EXPECT_EQ(boxes_.Boxes()[0].text, "Please set the IP address.");

    const uint32_t used[] = {Ip(192, 168, 0, 10)};
    model_->SetUseIpAddressList(used, 1);
    entries.baseOctets[0] = 300;  // held to 255, no spill into the neighbour
    ASSERT_TRUE(model_->Ok(entries, boxes_));
    EXPECT_EQ(model_->GetAutoDetect(), -5);
    EXPECT_EQ(model_->baseAddress, Ip(255, 168, 0, 0));
    // The mode's sign is kept and the limit comes from the entries, giving -5; 10 seconds become
    // 10000 ms. The 36 characters end one digit before the end of the address ffa80000.
    EXPECT_EQ(ReadAll(model_->UsePath()).substr(0, 36), "AutoDetectIpAddress\t-5\t10000\tffa8000");
    EXPECT_EQ(std::filesystem::file_size(model_->RegisterPath()), 0u);
    IpLinkSettings link;
    ASSERT_EQ(ReadLinkSettings(link), 1);
    EXPECT_EQ(link.packetSize, 498);

    // A folder that cannot be written: "File save error." and nothing closes.
    IpAddressRegisterModel nowhere((dir_ / "missing" / "folder").string());
    // Detection is on here, so the empty used list is no reason to refuse and the failed save is
    // what stops Ok.
    nowhere.SetAutoDetect(1);
    nowhere.InitDialog();
    EXPECT_FALSE(nowhere.Ok(entries, boxes_));
    EXPECT_EQ(boxes_.Boxes().back().text, "File save error.");
}

}  // namespace
}  // namespace kdx::viewer
