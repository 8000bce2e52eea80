// The camera's tone tables: the LUT messages and properties served through
// the shared LUT code on the camera's settings and tables. Every caller
// holds the module's busy flag, so a rebuild never overlaps a frame
// conversion, which holds it too.
#include "driver_api/driver_proc.h"
#include "modules/pci_rho/lut/rho_lut.h"
#include "modules/pci_sig/sig_module.h"

namespace qlox_sig {

namespace {

template <class T>
std::span<T> Table(std::vector<T>& t) {
    return {t.data(), t.size()};
}

rho_lut::LutCamera LutOf(CameraSlot& slot) {
    CameraSettings& s = slot.settings;
    return rho_lut::LutCamera{
        s.LutMode,
        slot.lutPresets,
        s.UserLut,
        s.FreeUserLut,
        s.SensorBitshift,
        {s.colourBalance[0], s.colourBalance[1], s.colourBalance[2]},
        rho_lut::LutTables{{Table(slot.luts8[0]), Table(slot.luts8[1]), Table(slot.luts8[2])},
                           {Table(slot.luts16[0]), Table(slot.luts16[1]), Table(slot.luts16[2])}}};
}

}  // namespace

int ComputeLut(int camera) {
    CameraSlot& slot = Module().Slot(camera);
    return rho_lut::ComputeLut(LutOf(slot), slot.settings.LutMode);
}

int LutMessage(int camera, int msg, intptr_t a, intptr_t b, intptr_t c) {
    PropertyBusy busy;
    const rho_lut::LutCamera lut = LutOf(Module().Slot(camera));
    switch (msg) {
    case DP_GET_LUT: return rho_lut::GetLutTable(lut, static_cast<int32_t>(b), reinterpret_cast<uint16_t*>(c));
    case DP_CALC_LUT: return rho_lut::CalcLut(lut, static_cast<int32_t>(a));
    case DP_GET_LUT_PARAM: return rho_lut::GetLutParam(lut, reinterpret_cast<void*>(b));
    case DP_SET_LUT_PARAM:
        return rho_lut::SetLutParam(lut, static_cast<int32_t>(a), reinterpret_cast<const void*>(b));
    default: return DP_RESULT_UNSUPPORTED;
    }
}

int GetLutProperty(int camera, int32_t id) {
    const rho_lut::LutCamera lut = LutOf(Module().Slot(camera));
    switch (id) {
    case CP_LUT_MODE: return rho_lut::GetLutMode(lut);
    case CP_SENSOR_BITSHIFT: return rho_lut::GetSensorBitShift(lut);
    default: return DP_RESULT_UNSUPPORTED;
    }
}

int SetLutProperty(int camera, int32_t id, int32_t value) {
    CameraSlot& slot = Module().Slot(camera);
    const rho_lut::LutCamera lut = LutOf(slot);
    switch (id) {
    case CP_LUT_MODE:
        // A mode that is set answers the camera's number.
        return rho_lut::SetLutMode(lut, value) == 1 ? camera : -1;
    case CP_SENSOR_BITSHIFT: {
        const int result = rho_lut::SetSensorBitShift(lut, value);
        if (result == 1) slot.live.SensorBitshift = value;
        return result;
    }
    default: return DP_RESULT_UNSUPPORTED;
    }
}

}  // namespace qlox_sig
