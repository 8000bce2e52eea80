// Identity numbers of a RhoPCI camera, from the board's EEPROM or from the
// head table, and the model name built from the head's model code, rate
// class and colour kind.
#include <cstring>
#include <mutex>
#include <string>

#include "driver_api/driver_proc.h"
#include "modules/pci_rho/rho_head_data.h"
#include "modules/pci_rho/rho_module.h"

namespace qlox_rho {

namespace {

// A BCD word read as four digits, each nibble at its value (also above 9).
int Bcd(uint32_t word) {
    // Each nibble is weighted by its decimal place: 0x1495 gives 1495, while 0x149A gives 1400 +
    // 90 + 10 = 1500.
    return static_cast<int>((word & 15) + 10 * ((word >> 4) & 15) + 100 * ((word >> 8) & 15) +
                            1000 * ((word >> 12) & 15));
}

enum class Identity { Model, First, Second, Fourth };

// Both sources give the same four numbers but pack them differently, so a change to one switch has
// to be matched in the other.
int IdentityOf(int camera, int32_t source, Identity which) {
    if (source == 0) {
        // Zeroed first, so a word the read leaves unwritten decodes as 0.
        uint16_t words[kEepromIdentityWords] = {};
        ReadEepromIdentity(camera, words);
        switch (which) {
        case Identity::Model: return Bcd(words[1]);
        case Identity::First: return Bcd(words[0]);
        case Identity::Second: return Bcd(words[2]);
        // The fourth number is plain binary, not BCD: 0x0010 gives 16 here, where Bcd would give
        // 10.
        case Identity::Fourth: return words[8];
        }
    }
    if (source == 1) {
        // ReadHeadInformation fills these words at camera open; until then they are zero and so is
        // every number. Two 16-bit values share a word: 0x14950012 in table[3] gives model 1495
        // and first code 12.
        const auto& table = Module().Slot(camera).headTable;
        switch (which) {
        case Identity::Model: return Bcd(table[3] >> 16);
        case Identity::First: return Bcd(table[3] & 0xFFFF);
        case Identity::Second: return Bcd(table[4] >> 16);
        case Identity::Fourth: return static_cast<int>(table[4] & 0xFFFF);
        }
    }
    return 0;
}

}  // namespace

int GetModelCode(int camera, int32_t source) { return IdentityOf(camera, source, Identity::Model); }
int GetIdentityCode1(int camera, int32_t source) { return IdentityOf(camera, source, Identity::First); }
int GetIdentityCode2(int camera, int32_t source) { return IdentityOf(camera, source, Identity::Second); }
int GetIdentityValue4(int camera, int32_t source) { return IdentityOf(camera, source, Identity::Fourth); }

bool IsHeadIdentityProperty(int32_t id) {
    return id == CP_DEVICE_ID_1 || id == CP_DEVICE_ID_2 || id == CP_DEVICE_ID_3 || id == CP_DEVICE_ID_4;
}

int GetHeadIdentityProperty(int camera, int32_t id, int32_t source, bool set) {
    // A write is refused before the lock, so it never waits for one.
    if (set) return DP_RESULT_UNSUPPORTED;
    std::lock_guard<std::recursive_mutex> lock(Module().propertyLock);
    switch (id) {
    case CP_DEVICE_ID_1: return GetModelCode(camera, source);
    case CP_DEVICE_ID_2: return GetIdentityCode1(camera, source);
    case CP_DEVICE_ID_3: return GetIdentityCode2(camera, source);
    case CP_DEVICE_ID_4: return GetIdentityValue4(camera, source);
    default: return DP_RESULT_UNSUPPORTED;
    }
}

int GetPciModelName(int camera, char* name) {
    if (!name) return -1;
    const CameraSlot& slot = Module().Slot(camera);
    if (slot.HardWareType != kColourKind && slot.HardWareType != kMonochromeKind) return -1;
    // Source 1 uses the stored head table and needs no EEPROM read. A table not yet filled gives
    // model 0, which takes the default branch.
    const int model = GetModelCode(camera, 1);
    std::string text;
    switch (model) {
    case 1495: text = "Zentrope QV-310e model 1"; break;
    case 1496: text = "Zentrope QV-310e model 2"; break;
    case 1499: text = "Zentrope QV-310e"; break;
    default: {
        static const char* const kRateClasses[] = {"32K", "16K", "8K", "4K", "2K", "1K", "500"};
        text = (model == 1411 || model == 1412) ? "QUILLOX-RhoPCI I.I. model " : "QUILLOX-RhoPCI model ";
        // The check keeps the index inside the seven entries; a rate class outside them is left
        // out of the name. Model 1411 with class 2 and a colour head gives "QUILLOX-RhoPCI I.I.
        // model 8KC".
        if (slot.MaxfrateType >= 0 && slot.MaxfrateType <= 6) text += kRateClasses[slot.MaxfrateType];
        if (slot.HardWareType == kColourKind) text += "C";
    }
    }
    // The size + 1 carries the closing zero. The longest text, an I.I. model with "32KC", takes 31
    // bytes with it, so longer names must be checked against the caller's 32.
    std::memcpy(name, text.c_str(), text.size() + 1);
    return 1;
}

}  // namespace qlox_rho
