// The tone tables of a RhoPCI camera: the LUT messages and properties
// served through the shared LUT code on the camera's settings and tables.
// The converters read the tables under the work-buffer lock, so every
// rebuild takes it too and never overlaps a conversion.
#include <mutex>

#include "driver_api/driver_proc.h"
#include "modules/pci_rho/lut/rho_lut.h"
#include "modules/pci_rho/rho_module.h"

namespace qlox_rho {

namespace {

rho_lut::LutCamera LutOf(CameraSlot& slot) {
    CameraSettings& s = slot.settings;
    return rho_lut::LutCamera{
        s.LutMode,
        s.LutPresets,
        s.UserLut,
        s.FreeUserLut,
        s.SensorBitshift,
        {s.ColorBalanceWords[0], s.ColorBalanceWords[1], s.ColorBalanceWords[2]},
        rho_lut::LutTables{{slot.luts8.red, slot.luts8.green, slot.luts8.blue},
                           {slot.luts16.red, slot.luts16.green, slot.luts16.blue}}};
}

}  // namespace

int ComputePciLut(int camera, int32_t index) {
    RhoModule& m = Module();
    std::lock_guard<std::mutex> lock(m.workLock);
    return rho_lut::ComputeLut(LutOf(m.Slot(camera)), index);
}

int LutMessage(int msg, int camera, intptr_t a, intptr_t b, intptr_t c) {
    RhoModule& m = Module();
    std::lock_guard<std::mutex> lock(m.workLock);
    const rho_lut::LutCamera lut = LutOf(m.Slot(camera));
    switch (msg) {
    case DP_GET_LUT:
        return rho_lut::GetLutTable(lut, static_cast<int32_t>(b), reinterpret_cast<uint16_t*>(c));
    case DP_CALC_LUT:
        return rho_lut::CalcLut(lut, static_cast<int32_t>(a));
    case DP_GET_LUT_PARAM:
        return rho_lut::GetLutParam(lut, reinterpret_cast<void*>(b));
    case DP_SET_LUT_PARAM:
        return rho_lut::SetLutParam(lut, static_cast<int32_t>(a), reinterpret_cast<const void*>(b));
    default:
        return DP_RESULT_UNSUPPORTED;
    }
}

// Called under the property lock.
int GetLutProperty(int camera, int32_t id) {
    RhoModule& m = Module();
    std::lock_guard<std::mutex> lock(m.workLock);
    const rho_lut::LutCamera lut = LutOf(m.Slot(camera));
    switch (id) {
    case CP_LUT_MODE:
        return rho_lut::GetLutMode(lut);
    case CP_SENSOR_BITSHIFT:
        return rho_lut::GetSensorBitShift(lut);
    default:
        return DP_RESULT_UNSUPPORTED;
    }
}

int SetLutProperty(int camera, int32_t id, int32_t value) {
    RhoModule& m = Module();
    std::lock_guard<std::mutex> lock(m.workLock);
    const rho_lut::LutCamera lut = LutOf(m.Slot(camera));
    switch (id) {
    case CP_LUT_MODE:
        // A mode that is set answers the camera's number.
        return rho_lut::SetLutMode(lut, value) == 1 ? camera : -1;
    case CP_SENSOR_BITSHIFT:
        return rho_lut::SetSensorBitShift(lut, value);
    default:
        return DP_RESULT_UNSUPPORTED;
    }
}

}  // namespace qlox_rho
