// The fixed tables of the Interface board setup: library error texts, input
// range codes and the sampling frequencies the board's 20 MHz clock divides
// down to.
#include <cstring>
#include <utility>

#include "viewer/analog/interface_setup_dlg.h"

namespace {

// Turns library codes into texts and back, and works out a list of sampling frequencies. The
// lookups scan constant pairs from the top and keep no state between calls. One range table serves
// the text of a code, the code of a text and the menu, so adding or moving a pair there changes
// all three, and its order is the menu order.
constexpr std::pair<uint32_t, const char*> kErrorTexts[] = {
    {0, "AD_ERROR_SUCCESS"},
    {0xC0000001, "AD_ERROR_NOT_DEVICE\n"},
    {0xC0000002, "AD_ERROR_NOT_OPEN\n"},
    {0xC0000003, "AD_ERROR_INVALID_HANDLE\n"},
    {0xC0000004, "AD_ERROR_SUCCESS\n"},
    {0xC0000009, "AD_ERROR_NOT_SUPPORTED\n"},
    {0xC0001001, "AD_ERROR_NOW_SAMPLING\n"},
    {0xC0001002, "AD_ERROR_STOP_SAMPLING\n"},
    {0xC0001003, "AD_ERROR_START_SAMPLING\n"},
    {0xC0001004, "AD_ERROR_SAMPLING_TIMEOUT\n"},
    {0xC0001005, "AD_ERROR_SAMPLING_FREQ\n"},
    {0xC0001021, "AD_ERROR_INVALID_PARAMETER\n"},
    {0xC0001022, "AD_ERROR_ILLEGAL_PARAMETER\n"},
    {0xC0001023, "AD_ERROR_NULL_POINTER\n"},
    {0xC0001024, "AD_ERROR_GET_DATA\n"},
    {0xC0001025, "AD_ERROR_USED_DA\n"},
    {0xC0001041, "AD_ERROR_FILE_OPEN\n"},
    {0xC0001042, "AD_ERROR_FILE_CLOSE\n"},
    {0xC0001043, "AD_ERROR_FILE_READ\n"},
    {0xC0001044, "AD_ERROR_FILE_WRITE\n"},
    {0xC0001061, "AD_ERROR_INVALID_DATA_FORMAT:\n"},
    {0xC0001062, "AD_ERROR_INVALID_AVERAGE_OR_SMOOTHING\n"},
    {0xC0001063, "AD_ERROR_INVALID_SOURCE_DATA\n"},
    {0xC0001081, "AD_ERROR_NOT_ALLOCATE_MEMORY\n"},
    {0xC0001082, "AD_ERROR_NOT_LOAD_DLL\n"},
    {0xC0001083, "AD_ERROR_CALL_DLL\n"},
};

constexpr std::pair<uint32_t, const char*> kRanges[] = {
    {1, "0 to 1V"},         {2, "0 to 2.5V"},          {4, "0 to 5V"},
    {0x10000, "-1 to 1V"}, {0x20000, "-2.5 to 2.5V"}, {0x40000, "-5 to 5V"},
};

constexpr int kBaseClock = 20000000;
constexpr int kLowestFrequency = 1000;

}  // namespace

std::string GetAdErrorText(uint32_t code) {
    for (const auto& [c, text] : kErrorTexts)
        if (c == code) return text;
    return {};
}

// The text must equal a table entry exactly, spaces and signs included. Without a match `code`
// keeps what the caller put in it.
bool InterfaceRangeCode(const std::string& text, uint32_t& code) {
    for (const auto& [c, t] : kRanges)
        if (text == t) {
            code = c;
            return true;
        }
    return false;
}

// An unknown code, 0 included, gives the last range of the table, so unlike the error lookup the
// result is never empty.
const char* InterfaceRangeText(uint32_t code) {
    for (const auto& [c, t] : kRanges)
        if (c == code) return t;
    return "-5 to 5V";
}

// The entry is a position in the table, not a range code: entry 3 gives "-1 to 1V", whose code is
// 0x10000. Outside 0 to 5 the text is empty.
const char* InterfaceRangeMenuText(int entry) {
    return entry >= 0 && entry < static_cast<int>(std::size(kRanges)) ? kRanges[entry].second : "";
}

std::vector<int> InterfaceFrequencyTable() {
    // Divisor 20,000 comes first and gives 1,000. The next that divides evenly is 16,000, giving
    // 1,250, and divisor 1 ends the list at 20,000,000.
    std::vector<int> table;
    // Ascending frequencies are descending divisors.
    for (int d = kBaseClock / kLowestFrequency; d >= 1; --d)
        if (kBaseClock % d == 0) table.push_back(kBaseClock / d);
    return table;
}
