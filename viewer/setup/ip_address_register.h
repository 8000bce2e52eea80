// The IP Address Register's rules: the register of network-camera
// addresses (IpAddressList.dat), the addresses in use with the detection
// settings (UseIpAddressList.dat), the Gigabit-Ethernet link values in the
// registry that DintNet reads, and the dialog's control states and actions.
// The dialog's window (ip_address_dlg.h) shows this model and passes the
// user's actions in.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "viewer/shell/address_list_file.h"

namespace kdx::viewer {

class MessageBoxService;

constexpr int kMaxRegisteredAddresses = 99;

// Control ids of the dialog (template 256).
enum IpAddressControl : int {
    kIdIpAdd = 1063,
    kIdIpDelete = 1064,
    kIdIpSet = 1065,
    kIdIpToList = 1066,    // "===>": removes the used entry
    kIdIpAddress = 1272,   // the IP-address control
    kIdIpAutoDetect = 1274,
    kIdIpSelect = 1275,
    kIdIpMaxDevice = 1276,
    kIdIpMaxDeviceSpin = 1277,
    kIdIpUsedList = 1278,
    kIdIpRegister = 1279,
    kIdIpFromList = 1280,  // "<===": takes the register row into use
    kIdIpMaxDeviceLabel = 1281,
    kIdIpListLabel = 1282,
    kIdIpTimeoutLabel = 1283,
    kIdIpTimeout = 1284,
    kIdIpTimeoutSpin = 1285,
    kIdIpTimeoutUnit = 1286,
    kIdIpPacketAuto = 1200,
    kIdIpPacketUser = 1201,
    kIdIpPacketSafety = 1202,
    kIdIpPacketSize = 1481,
    kIdIpBaseLabel = 1483,
    kIdIpBaseFourth = 1484,
    kIdIpBaseOctet1 = 1485,
    kIdIpBaseOctet2 = 1486,
    kIdIpBaseOctet3 = 1487,
    kIdIpGroup100 = 1488,
    kIdIpGroup1000 = 1489,
    kIdIpSendPort = 1490,
    kIdIpReceivePort = 1491,
};

// The Gigabit-Ethernet link values of HKCU SOFTWARE\TALVERN\KDX\DINTNET.
struct IpLinkSettings {
    int32_t packetSize = 0;  // 0: automatic
    int32_t sendPort = 0;
    int32_t receivePort = 0;
    int32_t connectMode = 1;  // 0: safety packet size 722
};

// The packet size DintNet is given: 722 in safety mode, otherwise held to
// 500..9000 (0 stays automatic) and rounded down to 58 + 8k.
int32_t NormalisedPacketSize(int32_t packetSize, int32_t connectMode);
// Writes the four values (creating the key); always 1.
int WriteLinkSettings(const IpLinkSettings& link);
// Reads them; 0 (and `link` untouched) when the key cannot be opened.
int ReadLinkSettings(IpLinkSettings& link);

// The register file's content for these addresses (empty for none).
std::string FormatIpAddressList(const std::vector<uint32_t>& addresses);
// Reads the register file's content: false (and no rows) for another
// keyword or a count of 0; at most 99 lines are read.
bool ParseIpAddressList(const std::string& text, std::vector<uint32_t>& addresses);
// UseIpAddressList.dat's content: the signed count, the time-out, the base
// address and at most 64 used addresses.
std::string FormatUseIpAddressList(int32_t signedCount, int32_t timeoutMs, uint32_t baseAddress,
                                   const std::vector<uint32_t>& used);

enum class PacketChoice { Safety, Auto, User };

// What the dialog's edits hold when OK is pressed.
struct IpDialogEntries {
    int32_t maxDevices = 1;
    int32_t timeoutSeconds = 20;
    int32_t baseOctets[3] = {192, 168, 0};
    PacketChoice packet = PacketChoice::Auto;
    int32_t userPacketSize = 0;
    int32_t sendPort = 0;
    int32_t receivePort = 0;
};

class IpAddressRegisterModel {
public:
    struct Row {
        std::string id;    // "00", "01" ...
        std::string text;  // "192. 168. 000. 010"
        uint32_t address = 0;
    };

    explicit IpAddressRegisterModel(std::string appDirectory);

    // --- what the caller does before and after the dialog ---
    // Fills the register from IpAddressList.dat; true when one was read.
    bool LoadIpAddressList();
    // At most 64 addresses are taken; 1.
    int SetUseIpAddressList(const uint32_t* list, int count);
    void SetAutoDetect(int32_t signedCount);
    int32_t GetAutoDetect() const { return autoDetect_ ? maxDevices_ : -maxDevices_; }
    std::vector<uint32_t> GetUseIpAddressList() const;
    int32_t timeoutMs = 20000;
    uint32_t baseAddress = kDefaultNetBaseAddress;

    // --- the dialog ---
    // Reads the link settings and sets the first states; the form fills its
    // controls from the accessors below.
    void InitDialog();
    bool Initialised() const { return initialised_; }
    bool Enabled(int id) const;
    bool AutoDetect() const { return autoDetect_; }
    int32_t MaxDevices() const { return maxDevices_; }
    PacketChoice Packet() const { return packet_; }
    const IpLinkSettings& Link() const { return link_; }
    const std::vector<Row>& Rows() const { return rows_; }
    const std::vector<Row>& Used() const { return used_; }
    int SelectionMark() const { return mark_; }
    int UsedCurrent() const { return usedCurrent_; }
    // The IP-address control: nullopt when blank.
    std::optional<uint32_t> IpControl() const { return ipControl_; }
    void SetIpControl(std::optional<uint32_t> address) { ipControl_ = address; }
    // The row whose ID is being edited after Add, or -1.
    int EditingRow() const { return editingRow_; }
    void EndLabelEdit() { editingRow_ = -1; }

    void SelectMode(bool autoDetect);
    void SelectPacket(PacketChoice choice);
    // The value an edit shows after the user changed it (before the dialog is
    // initialised, unchanged).
    int32_t ClampMaxDevicesEdit(int32_t value) const;
    int32_t ClampTimeoutEdit(int32_t seconds) const;

    void SelectRow(int row);
    void Add();
    void Set();
    void Delete();
    void TakeIntoUse();           // "<==="
    void SelectUsed(int index) { usedCurrent_ = index; }
    void RemoveFromUse();         // "===>"
    void SortByColumn(int column);
    int SortColumn() const { return sortColumn_; }
    bool SortAscending() const { return ascending_; }

    // OK: true when the dialog may close; false after a message (or when
    // nothing may happen yet). Writes both files and the registry.
    bool Ok(const IpDialogEntries& entries, MessageBoxService& boxes);

    // The files' places.
    std::string RegisterPath() const;
    std::string UsePath() const;
    // The files' writers as OK runs them: 1 when written; 0 with
    // `openFailed` set when the file could not be made.
    int SaveIpAddressList(bool& openFailed);
    int SaveUseIpAddressList();

private:
    void SetUsedAddresses(const std::vector<uint32_t>& addresses);
    std::string FreeId() const;

    std::string appDirectory_;
    bool initialised_ = false;
    std::vector<Row> rows_;
    std::vector<Row> used_;
    bool autoDetect_ = true;
    int32_t maxDevices_ = 1;
    IpLinkSettings link_;
    PacketChoice packet_ = PacketChoice::Auto;
    int mark_ = -1;
    int usedCurrent_ = -1;
    std::optional<uint32_t> ipControl_;
    int editingRow_ = -1;
    bool addEnabled_ = true;
    bool setEnabled_ = true;
    bool deleteEnabled_ = false;
    int sortColumn_ = -1;
    bool ascending_ = true;
};

}  // namespace kdx::viewer
