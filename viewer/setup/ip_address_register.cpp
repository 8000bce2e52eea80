/*
 * Holds the register, the list of addresses in use and the detection and link settings in memory,
 * and turns them into two text files and a registry key. The caller loads the register and passes
 * in the current settings, InitDialog sets the first states, and the action methods then edit
 * rows_ and used_. Most actions on the register work on the row at mark_, and SelectRow keeps the
 * address control and the button flags in line with it. Ok checks the entries and writes
 * everything out. The Format and Parse functions handle plain text without touching a file, so the
 * file layout can be changed in one place.
 */
#include "viewer/setup/ip_address_register.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <filesystem>
#include <strings.h>

#include "platform/registry.h"
#include "platform/replace_file.h"
#include "viewer/shell/text_scan.h"
#include "viewer/shell/ui_services.h"

namespace kdx::viewer {

namespace {

constexpr char kLinkKey[] = "SOFTWARE\\TALVERN\\KDX\\DINTNET";
constexpr size_t kLineLimit = 255;
// Equal to 58 + 8 * 83, so the rounding in NormalisedPacketSize leaves it as it is.
constexpr int32_t kSafetyPacketSize = 722;

// The lists are text files written in text mode: every line ends in CR LF.
constexpr char kLineEnd[] = "\r\n";

std::string Line(const char* format, ...) __attribute__((format(printf, 1, 2)));
// Text beyond 127 characters is cut off, but the line end is added afterwards and so is never
// lost. The callers pass only short keywords and numbers.
std::string Line(const char* format, ...) {
    char text[128];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    return std::string(text) + kLineEnd;
}

bool WriteFile(const std::string& path, const std::string& content) {
    return ReplaceFileContents(std::filesystem::path(path), content.data(), content.size());
}

}  // namespace

// The limits are applied before the rounding, so the results end slightly below them: 9000 becomes
// 8994 and 500 becomes 498.
int32_t NormalisedPacketSize(int32_t packetSize, int32_t connectMode) {
    int32_t size = packetSize;
    if (connectMode == 0) {
        size = kSafetyPacketSize;
    } else if (size > 9000) {
        size = 9000;
    } else if (size >= 1 && size <= 499) {
        size = 500;
    }
    // 0 must skip the rounding, because it stands for automatic and the formula would turn it into
    // 2. For 1000 the division gives 942 / 8 = 117, and 117 * 8 + 58 = 994.
    if (size != 0) size = ((size - 58) / 8) * 8 + 58;
    return size;
}

int WriteLinkSettings(const IpLinkSettings& link) {
    RegKey key = RegKey::Create(HKEY_CURRENT_USER, kLinkKey);
    if (!key) return 1;  // registry failures are not reported
    // Only the registry receives the rounded size; the caller's link keeps the value it had.
    key.SetDword("PacketSize", static_cast<uint32_t>(NormalisedPacketSize(link.packetSize, link.connectMode)));
    key.SetDword("SendPort", static_cast<uint32_t>(link.sendPort));
    key.SetDword("ReceivePort", static_cast<uint32_t>(link.receivePort));
    key.SetDword("ConnectMode", static_cast<uint32_t>(link.connectMode));
    return 1;
}

// A missing value reads as 0, except ConnectMode, which reads as 1, so an empty key means
// automatic size. Sizes outside the limits become 8994 or 498, the values NormalisedPacketSize
// gives for 9000 and 500. A size written as 498 therefore reads back as 498.
int ReadLinkSettings(IpLinkSettings& link) {
    RegKey key = RegKey::Open(HKEY_CURRENT_USER, kLinkKey);
    if (!key) return 0;
    link.packetSize = static_cast<int32_t>(key.GetDword("PacketSize").value_or(0));
    link.sendPort = static_cast<int32_t>(key.GetDword("SendPort").value_or(0));
    link.receivePort = static_cast<int32_t>(key.GetDword("ReceivePort").value_or(0));
    link.connectMode = static_cast<int32_t>(key.GetDword("ConnectMode").value_or(1));
    if (link.connectMode == 0) {
        link.packetSize = kSafetyPacketSize;
    } else if (link.packetSize > 9000) {
        link.packetSize = 8994;
    } else if (link.packetSize >= 1 && link.packetSize <= 499) {
        link.packetSize = 498;
    }
    return 1;
}

// An empty list gives no header line at all, and ParseIpAddressList returns false for such text.
// The count in the header is the capped one, so it matches the lines that follow.
std::string FormatIpAddressList(const std::vector<uint32_t>& addresses) {
    if (addresses.empty()) return {};
    const size_t count = std::min<size_t>(addresses.size(), kMaxRegisteredAddresses);
    std::string text = Line("%s\t%d", "IpAddressList", static_cast<int>(count));
    for (size_t i = 0; i < count; ++i) text += FormatIpAddress(addresses[i]) + kLineEnd;
    return text;
}

// The output is cleared before any check, so a false return also leaves it empty.
bool ParseIpAddressList(const std::string& text, std::vector<uint32_t>& addresses) {
    addresses.clear();
    TextScanner scan(text);
    auto keyword = scan.Word();
    auto count = scan.Int();
    if (keyword != "IpAddressList" || !count || *count == 0) return false;
    scan.SkipSpace();
    // Taken unsigned: a negative count reads as many lines as a large one.
    const uint32_t lines = std::min<uint32_t>(static_cast<uint32_t>(*count), kMaxRegisteredAddresses);
    // A line that does not parse is skipped but still uses up one of the counted lines: a count of
    // 3 with one bad line gives two addresses. A count of -1 becomes 4294967295 when unsigned and
    // is then cut to 99 lines.
    for (uint32_t i = 0; i < lines && !scan.AtEnd(); ++i) {
        uint32_t address = 0;
        if (ParseIpAddressLine(scan.Line(kLineLimit), &address)) addresses.push_back(address);
    }
    return true;
}

// Writes both header lines even when no address is in use. The base address is in hexadecimal
// without a prefix, so 0xC0A80000 appears as c0a80000.
std::string FormatUseIpAddressList(int32_t signedCount, int32_t timeoutMs, uint32_t baseAddress,
                                   const std::vector<uint32_t>& used) {
    const size_t count = std::min<size_t>(used.size(), kMaxNetAddresses);
    std::string text = Line("%s\t%d\t%d\t%x", "AutoDetectIpAddress", signedCount, timeoutMs, baseAddress);
    text += Line("%s\t%d", "UseIpAddressList", static_cast<int>(count));
    for (size_t i = 0; i < count; ++i) text += FormatIpAddress(used[i]) + kLineEnd;
    return text;
}

IpAddressRegisterModel::IpAddressRegisterModel(std::string appDirectory) : appDirectory_(std::move(appDirectory)) {}

std::string IpAddressRegisterModel::RegisterPath() const {
    return (std::filesystem::path(appDirectory_) / "IpAddressList.dat").string();
}

std::string IpAddressRegisterModel::UsePath() const {
    return (std::filesystem::path(appDirectory_) / "UseIpAddressList.dat").string();
}

// The old rows go first, so a missing or unreadable file leaves an empty register. Ids are not
// stored in the file: they are given out from 00 in file order, and may differ after a save and a
// reload.
bool IpAddressRegisterModel::LoadIpAddressList() {
    rows_.clear();
    auto text = TextScanner::LoadFile(RegisterPath());
    if (!text) return false;
    std::vector<uint32_t> addresses;
    if (!ParseIpAddressList(*text, addresses)) return false;
    char id[8];
    for (size_t i = 0; i < addresses.size(); ++i) {
        std::snprintf(id, sizeof id, "%02d", static_cast<int>(i));
        rows_.push_back(Row{id, FormatIpAddress(addresses[i]), addresses[i]});
    }
    return true;
}

// Used entries carry no id. Repeated addresses in the input are kept; the check for duplicates is
// in TakeIntoUse.
void IpAddressRegisterModel::SetUsedAddresses(const std::vector<uint32_t>& addresses) {
    used_.clear();
    for (uint32_t address : addresses) {
        if (used_.size() >= kMaxNetAddresses) break;
        used_.push_back(Row{{}, FormatIpAddress(address), address});
    }
}

// A null list or a negative count gives an empty used list.
int IpAddressRegisterModel::SetUseIpAddressList(const uint32_t* list, int count) {
    const int n = std::clamp(count, 0, kMaxNetAddresses);
    SetUsedAddresses(list ? std::vector<uint32_t>(list, list + n) : std::vector<uint32_t>{});
    return 1;
}

// Splits the signed count into mode and size: 8 gives automatic with 8, -8 gives the address list
// with 8. 0 counts as not automatic, which is why SaveUseIpAddressList avoids writing it.
void IpAddressRegisterModel::SetAutoDetect(int32_t signedCount) {
    autoDetect_ = signedCount > 0;
    maxDevices_ = signedCount < 0 ? -signedCount : signedCount;
}

std::vector<uint32_t> IpAddressRegisterModel::GetUseIpAddressList() const {
    std::vector<uint32_t> list;
    for (const Row& r : used_) list.push_back(r.address);
    return list;
}

void IpAddressRegisterModel::InitDialog() {
    setEnabled_ = true;
    deleteEnabled_ = false;
    addEnabled_ = rows_.size() < kMaxRegisteredAddresses;
    // On the first run initialised_ is still false, so SelectMode does not reselect a row; the
    // next line marks the first one instead.
    SelectMode(autoDetect_);
    if (!autoDetect_ && !rows_.empty()) SelectRow(0);
    // The result is not needed: if the key cannot be opened, link_ keeps what it holds, at first
    // the automatic setting.
    ReadLinkSettings(link_);
    // Safety mode has to be tested first, because its size of 722 is not 0 and would otherwise
    // pass for a user's size.
    if (link_.connectMode == 0)
        packet_ = PacketChoice::Safety;
    else if (link_.packetSize != 0)
        packet_ = PacketChoice::User;
    else
        packet_ = PacketChoice::Auto;
    // Set last, since the two clamp methods return values unchanged until then.
    initialised_ = true;
}

// An id not listed here is enabled. That includes the time-out's unit label, which still greys in
// address list mode because Qt disables the children of a disabled group box.
bool IpAddressRegisterModel::Enabled(int id) const {
    switch (id) {
    case kIdIpMaxDevice:
    case kIdIpMaxDeviceSpin:
    case kIdIpMaxDeviceLabel:
    case kIdIpTimeoutLabel:
    case kIdIpTimeout:
    case kIdIpTimeoutSpin:
    case kIdIpBaseLabel:
    case kIdIpBaseFourth:
    case kIdIpBaseOctet1:
    case kIdIpBaseOctet2:
    case kIdIpBaseOctet3:
    case kIdIpGroup100:
    case kIdIpGroup1000:
        return autoDetect_;
    case kIdIpToList:
    case kIdIpAddress:
    case kIdIpFromList:
    case kIdIpListLabel:
    case kIdIpRegister:
    case kIdIpUsedList:
        return !autoDetect_;
    case kIdIpAdd:
        // The row limit is tested here as well as in addEnabled_, so an outdated flag cannot
        // enable Add at 99 rows.
        return !autoDetect_ && addEnabled_ && rows_.size() < kMaxRegisteredAddresses;
    case kIdIpSet:
        return !autoDetect_ && setEnabled_;
    case kIdIpDelete:
        return !autoDetect_ && deleteEnabled_;
    case kIdIpPacketSize:
        return packet_ == PacketChoice::User;
    default:
        return true;
    }
}

// Switching to automatic leaves the mark and the flags alone. Switching back selects the marked
// row again, which reloads the address control from it.
void IpAddressRegisterModel::SelectMode(bool autoDetect) {
    autoDetect_ = autoDetect;
    if (autoDetect) return;
    setEnabled_ = true;
    deleteEnabled_ = true;
    addEnabled_ = rows_.size() < kMaxRegisteredAddresses;
    if (initialised_ && mark_ >= 0 && mark_ < static_cast<int>(rows_.size())) SelectRow(mark_);
}

void IpAddressRegisterModel::SelectPacket(PacketChoice choice) { packet_ = choice; }

int32_t IpAddressRegisterModel::ClampMaxDevicesEdit(int32_t value) const {
    if (!initialised_) return value;
    return value > kMaxNetAddresses ? kMaxNetAddresses : value <= 0 ? 1 : value;
}

// 45 becomes 30, and 2 becomes 3.
int32_t IpAddressRegisterModel::ClampTimeoutEdit(int32_t seconds) const {
    if (!initialised_) return seconds;
    return seconds > 30 ? 30 : seconds <= 2 ? 3 : seconds;
}

// An index out of range changes nothing. Otherwise the row's address replaces the one in
// ipControl_, so a caller that needs the typed address must read it before calling this.
void IpAddressRegisterModel::SelectRow(int row) {
    if (row < 0 || row >= static_cast<int>(rows_.size())) return;
    mark_ = row;
    ipControl_ = rows_[static_cast<size_t>(row)].address;
    const bool hasText = !rows_[static_cast<size_t>(row)].text.empty();
    addEnabled_ = hasText && rows_.size() < kMaxRegisteredAddresses;
    setEnabled_ = hasText && !rows_.empty();
    deleteEnabled_ = true;
}

// Gives the lowest free id from 01, so the id of a deleted row is used again: with 00, 01 and 03
// present the result is 02. Add calls this with fewer than 99 rows, so at least one of the 99
// candidates is free and the empty result is not reached from there.
std::string IpAddressRegisterModel::FreeId() const {
    char id[8];
    for (int n = 1; n <= kMaxRegisteredAddresses; ++n) {
        std::snprintf(id, sizeof id, "%02d", n);
        const bool shown = std::any_of(rows_.begin(), rows_.end(), [&](const Row& r) { return r.id == id; });
        if (!shown) return id;
    }
    return {};
}

// The new row goes to the end whatever the current sort order, and becomes the marked one.
// editingRow_ tells the window which label to open for editing.
void IpAddressRegisterModel::Add() {
    if (rows_.size() >= kMaxRegisteredAddresses) return;
    const uint32_t address = ipControl_.value_or(0);
    rows_.push_back(Row{FreeId(), FormatIpAddress(address), address});
    const int row = static_cast<int>(rows_.size()) - 1;
    SelectRow(row);
    editingRow_ = row;
    setEnabled_ = true;
    deleteEnabled_ = true;
}

// Changes the marked row in place: its id and position stay, and an entry already copied to the
// used list keeps the old address.
void IpAddressRegisterModel::Set() {
    if (mark_ < 0 || mark_ >= static_cast<int>(rows_.size())) return;
    Row& r = rows_[static_cast<size_t>(mark_)];
    r.address = ipControl_.value_or(0);
    r.text = FormatIpAddress(r.address);
}

void IpAddressRegisterModel::Delete() {
    if (mark_ < 0 || mark_ >= static_cast<int>(rows_.size())) return;
    rows_.erase(rows_.begin() + mark_);
    // This blank state lasts only when the register has become empty; otherwise the SelectRow call
    // below fills the address and sets the flags again.
    ipControl_.reset();
    setEnabled_ = false;
    deleteEnabled_ = false;
    if (rows_.empty()) {
        mark_ = -1;
        return;
    }
    // The following row moves up into the freed index and becomes the marked one. After deleting
    // the last of three rows, min(2, 1) marks row 1.
    SelectRow(std::min(mark_, static_cast<int>(rows_.size()) - 1));
}

void IpAddressRegisterModel::TakeIntoUse() {
    if (mark_ < 0 || mark_ >= static_cast<int>(rows_.size())) return;
    const Row& r = rows_[static_cast<size_t>(mark_)];
    const bool present = std::any_of(used_.begin(), used_.end(), [&](const Row& u) { return u.text == r.text; });
    if (used_.size() < kMaxNetAddresses && !present) used_.push_back(Row{{}, r.text, r.address});
    // The mark moves on even when the address was already present or the used list was full, so
    // repeated clicks walk down the register and stop at the last row.
    SelectRow(std::min(mark_ + 1, static_cast<int>(rows_.size()) - 1));
}

// SelectUsed stores its index unchecked, so the range is tested here. The register itself is not
// changed.
void IpAddressRegisterModel::RemoveFromUse() {
    if (usedCurrent_ < 0 || usedCurrent_ >= static_cast<int>(used_.size())) return;
    used_.erase(used_.begin() + usedCurrent_);
    usedCurrent_ = used_.empty() ? -1 : std::min(usedCurrent_, static_cast<int>(used_.size()) - 1);
}

// A new column starts ascending, and a second click on the same column reverses it. The address
// column is compared as formatted text, not as a number. The order set here is also the order in
// which the rows are saved.
void IpAddressRegisterModel::SortByColumn(int column) {
    if (column != 0 && column != 1) return;
    if (column == sortColumn_) {
        ascending_ = !ascending_;
    } else {
        sortColumn_ = column;
        ascending_ = true;
    }
    const Row* marked = mark_ >= 0 && mark_ < static_cast<int>(rows_.size()) ? &rows_[static_cast<size_t>(mark_)] : nullptr;
    // The id is copied because sorting moves other rows into the place the pointer refers to;
    // afterwards the pointer serves only as a test for null.
    const std::string markedId = marked ? marked->id : std::string();
    auto key = [column](const Row& r) -> const std::string& { return column == 0 ? r.id : r.text; };
    std::stable_sort(rows_.begin(), rows_.end(), [&](const Row& a, const Row& b) {
        const int c = strcasecmp(key(a).c_str(), key(b).c_str());
        // Descending uses c > 0 rather than the negated ascending test, since equal rows must
        // compare false both ways for the sort to be valid.
        return ascending_ ? c < 0 : c > 0;
    });
    // Finds the marked row again by its id, which works because ids are distinct within the
    // register.
    if (marked) {
        for (size_t i = 0; i < rows_.size(); ++i)
            if (rows_[i].id == markedId) mark_ = static_cast<int>(i);
    }
}

// 0 means either a failed write or an empty register, and openFailed tells them apart. An empty
// register still replaces the file, with empty content.
int IpAddressRegisterModel::SaveIpAddressList(bool& openFailed) {
    openFailed = false;
    std::vector<uint32_t> addresses;
    for (const Row& r : rows_) addresses.push_back(r.address);
    if (!WriteFile(RegisterPath(), FormatIpAddressList(addresses))) {
        openFailed = true;
        return 0;
    }
    return addresses.empty() ? 0 : 1;
}

int IpAddressRegisterModel::SaveUseIpAddressList() {
    // A count of 0 has no sign, so automatic mode would be lost when the file is read; 1 or -1
    // keeps it.
    if (maxDevices_ == 0) maxDevices_ = 1;
    timeoutMs = std::clamp(timeoutMs, 3000, 30000);
    if (!WriteFile(UsePath(), FormatUseIpAddressList(GetAutoDetect(), timeoutMs, baseAddress, GetUseIpAddressList())))
        return 0;
    // The entries go back into the used list as written.
    SetUsedAddresses(GetUseIpAddressList());
    return 1;
}

// The missing address check comes before any write. The register file, the used list and the
// registry then follow in that order, and a failure stops the later ones without undoing the
// earlier. The count and time-out stay in the model even when the dialog is kept open.
bool IpAddressRegisterModel::Ok(const IpDialogEntries& entries, MessageBoxService& boxes) {
    maxDevices_ = entries.maxDevices;
    timeoutMs = entries.timeoutSeconds * 1000;
    if (!autoDetect_ && used_.empty()) {
        boxes.Show("Please set the IP address.", "KDX", MB_OK);
        return false;
    }
    switch (entries.packet) {
    case PacketChoice::Auto:
        link_.packetSize = 0;
        link_.connectMode = 1;
        break;
    case PacketChoice::Safety:
        link_.packetSize = kSafetyPacketSize;
        link_.connectMode = 0;
        break;
    case PacketChoice::User:
        // A stored size of 498 is raised to 500 here and rounded to 498 again when written, so
        // pressing OK repeatedly does not shift it.
        link_.packetSize = std::clamp(entries.userPacketSize, 500, 9000);
        link_.connectMode = 1;
        break;
    }
    link_.sendPort = entries.sendPort;
    link_.receivePort = entries.receivePort;
    // Each octet is held to 0..255 so that none spills into its neighbour.
    auto octet = [&](int i) { return static_cast<uint32_t>(std::clamp(entries.baseOctets[i], 0, 255)); };
    // The lowest byte stays 0: 192, 168 and 0 give 0xC0A80000.
    baseAddress = octet(0) << 24 | octet(1) << 16 | octet(2) << 8;
    bool openFailed = false;
    // A result of 0 alone is no error, because an empty register is allowed in automatic mode or
    // when the used list has entries.
    if (SaveIpAddressList(openFailed) == 0 && openFailed) {
        boxes.Show("File save error.", "KDX", MB_OK);
        return false;
    }
    if (SaveUseIpAddressList() == 0) {
        boxes.Show("File save error.", "KDX", MB_OK);
        return false;
    }
    WriteLinkSettings(link_);
    return true;
}

}  // namespace kdx::viewer
