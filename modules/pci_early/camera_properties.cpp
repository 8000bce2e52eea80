// The camera properties of the first PCI board module with the camera-mode
// state machine, its value lists and model name.
#include "modules/pci_early/camera_properties.h"

#include <cstring>

#include "driver_api/driver_proc.h"
#include "modules/pci_early/camera_commands.h"
#include "modules/pci_early/early_module.h"
#include "platform/clock.h"

namespace early {

namespace {

// Indexed by the camera's trigger code. The last entry is only a base: TriggerValue adds the frame
// count to it.
constexpr int kTriggerCodes[] = {0, 0x1000000, 0x2000000, 0x3000001, 0x300000A, 0x3000032, 0x4000000};

// One record rate with the shutter speeds it offers and the index in kResolutions of its largest
// size; the smaller sizes after that index are allowed too. The initializer_list does not own its
// numbers: they live as long as kRows because the rows are initialised in place, so do not fill a
// ListRow from a temporary list.
struct ListRow {
    int rate;
    std::initializer_list<int> shutters;
    int firstResolution;
};
// Rows stand in the order of kRecordRates, so the first RateCount entries of either table are the
// rates of a given camera.
const ListRow kRows[] = {
    {30, {30, 60, 125, 250, 500, 1000, 2000, 3000, 5000, 10000, 20000, 40000}, 0},
    {60, {60, 125, 250, 500, 1000, 2000, 3000, 5000, 10000, 20000, 40000}, 0},
    {125, {125, 250, 500, 1000, 2000, 3000, 5000, 10000, 20000, 40000}, 0},
    {250, {250, 500, 1000, 2000, 3000, 5000, 10000, 20000, 30000, 60000}, 0},
    {500, {500, 1000, 2000, 3000, 5000, 10000, 20000, 30000, 60000}, 1},
    {1000, {1000, 2000, 3000, 5000, 10000, 20000, 40000, 60000}, 2},
    {2000, {2000, 3000, 5000, 10000, 20000, 40000, 60000}, 3},
    {3000, {3000, 5000, 10000, 20000, 40000, 65000, 100000}, 4},
    {5000, {5000, 10000, 20000, 40000, 60000, 80000, 120000}, 5},
    {10000, {10000, 20000, 40000, 60000, 80000, 120000}, 6},
};


// Folds the different refusal codes of the camera operations, such as -5 and -14, into a single
// -1.
int Ok(int result) { return result == 1 ? 1 : -1; }

// Indexed by the 1-based device number, unlike the boards array, which takes device - 1.
int& ModeOf(int device) { return Module().cameraMode[device]; }

// Bit 0 or bit 2 of ImageProcessMode means that width and height are exchanged towards the caller;
// a mode of 2 alone does not.
bool Turned(const BoardFrameInfo& r) { return (r.ImageProcessMode & 5) != 0; }

// Works on unsigned values so that the right shift brings in zeros: 512x240 becomes 240x512, and
// swapping twice gives the start value back.
int SwapHalves(int v) { return static_cast<int>((static_cast<uint32_t>(v) << 16) | (static_cast<uint32_t>(v) >> 16)); }

// Length of the usable start of the rate tables: 5 ends at rate 500, 6 at 1000, 7 at 2000. Other
// types, including the start-up default 255, get all ten.
int RateCount(const BoardFrameInfo& r) {
    switch (r.Maxfrate_type) {
    case 5: return 5;
    case 16: return 6;
    case 32: return 7;
    default: return 10;
    }
}

// Mode 0 works on the settings of the recording in memory, and other modes on the live settings.
// The property reads and lists follow the same split.
int RecordRateByMode(int device, const BoardFrameInfo& r) {
    return ModeOf(device) == 0 ? r.MemoryFrameRate : r.LiveFrameRate;
}

const ListRow* RowFor(int device, const BoardFrameInfo& r) {
    const int rate = RecordRateByMode(device, r);
    for (int i = 0; i < RateCount(r); ++i)
        if (kRows[i].rate == rate) return &kRows[i];
    return nullptr;  // a rate outside the camera's rates has no row: empty lists
}

const char* ModelNameOf(const BoardFrameInfo& r) {
    const bool colour = r.ColorSensor == 1;
    switch (r.Maxfrate_type) {
    case 5: return colour ? "QUILLOX-PCI 500C" : "QUILLOX-PCI 500";
    case 16: return colour ? "QUILLOX-PCI 1KC" : "QUILLOX-PCI 1K";
    case 32: return colour ? "QUILLOX-PCI 2KC" : "QUILLOX-PCI 2K";
    default: return colour ? "QUILLOX-PCI 10KC" : "QUILLOX-PCI 10K";
    }
}

// The frame count shares the value with the mode in the top byte, so it must fit in 24 bits: code
// 6 with 100 frames gives 0x4000064.
int TriggerValue(int code, int afterFrames) {
    if (code < 0 || code > 6) return DP_RESULT_UNSUPPORTED;
    return code == 6 ? 0x4000000 + afterFrames : kTriggerCodes[code];
}

// The camera mode after a poll of the camera.
int PollCameraMode(int device) {
    const int b = device - 1;
    int& mode = ModeOf(device);
    // The end of a recording is noticed only here, so the mode stays 4 until somebody polls.
    // AbortCapture then switches the display back on, and GetCaptureArea reads the recorded range
    // and trigger position.
    if (mode == 4) {
        if (GetCaptureEnd(b) == 1) {
            mode = 1;
            AbortCapture(b);
            GetCaptureArea(b);
        }
    } else if (mode == 2 || mode == 8) {
        // Command 188 also answers GetCaptureEnd, which looks at bytes 1-4; here byte 8 tells that
        // recording has begun. One poll advances a single step, so the end is first looked for on
        // the next call.
        if (SendCommand(b, 188)[8] != 0) {
            mode = 4;
            CopyLiveToMemorySettings(b);
        }
    }
    return mode;
}

// Polls first, so the transition starts from the camera's present state and not from the last one
// noted. A value without a case sends nothing more and still answers 1.
int SetCameraMode(int device, int value) {
    const int b = device - 1;
    BoardFrameInfo& r = Module().boards[b];
    const int current = PollCameraMode(device);
    // Only the top byte matters for the choice. Trigger codes 3 to 5 share the top byte 3 and are
    // handled like code 0, since none of the three flags is set.
    const uint32_t top = static_cast<uint32_t>(TriggerValue(r.LiveTriggerMode, 0)) & 0xFF000000u;
    const bool centre = top == 0x1000000, end = top == 0x2000000, manual = top == 0x4000000;
    int& mode = ModeOf(device);
    switch (value) {
    case 0:
        // Sends sync mode 0 to the camera but keeps SyncMode in the record, which lets the change
        // to mode 1 send the chosen mode again.
        if (r.SyncCapable) SendCommand(b, 169);
        mode = 0;
        break;
    case 1:
        if (current == 4 || current == 8) AbortCapture(b);
        if (r.SyncMode != 0 && r.SyncCapable) SetSyncMode(b, r.SyncMode);
        mode = 1;
        break;
    case 2:
        mode = 2;
        // For the centre, end and manual triggers command 176 is held back until mode 4 is
        // requested; for the others it goes out now.
        if (!centre && !end && !manual) SendCommand(b, 176);
        SetEnableCapture(b, 1);
        break;
    case 4:
        if (current == 2) {
            // Centre and manual go to mode 8, and a later poll moves them to 4 once the camera
            // reports recording. End goes to 4 directly. For the remaining triggers 176 was
            // already sent on entering mode 2, so the soft trigger is enough.
            if (centre || manual) {
                SendCommand(b, 176);
                mode = 8;
            } else if (end) {
                SendCommand(b, 176);
                mode = 4;
            } else {
                PutSoftTrigger(b);
                mode = 4;
            }
        } else if (current == 4 || current == 8) {
            PutSoftTrigger(b);
            mode = 4;
        }
        // PutSoftTrigger copies the settings itself, but the branches that send 176 directly do
        // not.
        CopyLiveToMemorySettings(b);
        break;
    default:
        break;
    }
    return 1;
}

}  // namespace

// Reads take the lock as well, because polling the mode or the remaining time sends commands or
// writes to the record. The choice between memory and live settings is made once, on entry.
int GetPciCameraProperty(int device, int id, int extra) {
    PropertyLock lock(true);
    const int b = device - 1;
    BoardFrameInfo& r = Module().boards[b];
    const bool memory = ModeOf(device) == 0;
    switch (id) {
    case CP_DEVICE_VERSION:
        return r.DeviceVersion;
    case CP_CAMERA_STATE:
    case CP_CAMERA_MODE:
        return PollCameraMode(device);
    case CP_RESOLUTION: {
        const int w = memory ? r.MemoryFrameWidth : r.LiveFrameWidth;
        const int h = memory ? r.MemoryFrameHeight : r.LiveFrameHeight;
        return Turned(r) ? (h << 16 | w) : (w << 16 | h);
    }
    // Packs the mode into the top byte and the three gains below it in sixteenths: mode 0 reads
    // 0x00141213, which is 1.25, 1.125 and 1.1875, and mode 1 reads 0x01101215.
    case CP_COLOR_TEMPERATURE: {
        if (r.ColorSensor != 1) return DP_RESULT_UNSUPPORTED;
        int red = 20, green = 18, blue = 19;
        if (r.ColorTempreture == 1) {
            red = 16;
            blue = 21;
        } else if (r.ColorTempreture == 2) {
            red = static_cast<int>(r.UserCalibColorRed * 16);
            green = static_cast<int>(r.UserCalibColorGreen * 16);
            blue = static_cast<int>(r.UserCalibColorBlue * 16);
        }
        return r.ColorTempreture << 24 | (red & 0xFF) << 16 | (green & 0xFF) << 8 | (blue & 0xFF);
    }
    case CP_SHUTTER_SPEED:
        return ShutterValueFromCode(memory ? r.MemoryShutterSpeed : r.LiveShutterSpeed, RecordRateByMode(device, r));
    case CP_RECORD_RATE:
        return RecordRateByMode(device, r);
    case CP_GAIN_LEVEL:
        return r.Gain == 0 ? 1 : r.Gain - 1;
    case CP_TRIGGER_MODE:
        return memory ? TriggerValue(r.MemoryTriggerMode, r.MemoryManualAfterFrame)
                      : TriggerValue(r.LiveTriggerMode, r.LiveManualAfterFrame);
    case CP_RESOLUTION_WIDTH:
        return r.Width;
    case CP_RESOLUTION_HEIGHT:
        return r.Height;
    case CP_MAX_FRAME:
        return r.MemoryFrames;
    case CP_COLOR:
        return r.HardWareType == 5 ? 1 : 0;
    case CP_DEVICE_TYPE:
        return r.HardWareType == 5 ? 0x1FF000A : 0xFF000A;
    case CP_EXTERNAL_SYNC_MODE:
        return r.SyncCapable ? r.SyncMode : DP_RESULT_UNSUPPORTED;
    case CP_GAMMA_CORRECTION:
        // Levels run against the gamma value: 90 is level 1, 70 is level 3 and 40 is level 6. A
        // gamma of 100 reads as 0.
        return r.Gamma >= 40 && r.Gamma <= 90 && r.Gamma % 10 == 0 ? (100 - r.Gamma) / 10 : 0;
    case CP_EXTERNAL_OUT_MODE:
        if (r.CameraGeneration < 2) return DP_RESULT_UNSUPPORTED;
        // The lowest bit is the polarity flag, on a base of 4 for mode 0 and 2 otherwise, so mode
        // 1 with the flag set reads as 3.
        if (extra == 0) return r.ExtOut1Mode == 0 ? 4 + (r.ExtOut1Nega ? 1 : 0) : 2 + (r.ExtOut1Nega ? 1 : 0);
        if (extra == 1) return r.ExtOut2Nega;
        return DP_RESULT_UNSUPPORTED;
    case CP_ENABLE_RESTRICTION_TIME:
        return r.EnableRestrictionTime;
    case CP_RESTRICTION_TIME_1:
        return r.RestrictionLimit;
    case CP_RESTRICTION_TIME_2:
        return GetRestrictionRemaining(b);
    case CP_GEOMETRIC_CONVERT:
        return r.ImageProcessMode;
    default:
        return DP_RESULT_UNSUPPORTED;
    }
}

namespace {

int SetColourTemperature(int b, int value) {
    BoardFrameInfo& r = Module().boards[b];
    if (r.ColorSensor != 1) return DP_RESULT_UNSUPPORTED;
    // The unsigned shift keeps a value with its top bit set from becoming a negative mode, which
    // the test below would let through.
    const int mode = static_cast<int>(static_cast<uint32_t>(value) >> 24);
    // A mode without gains of its own is refused.
    if (mode > 2) return DP_RESULT_UNSUPPORTED;
    r.ColorTempreture = mode;
    double red = 1.25, green = 1.125, blue = 1.1875;
    if (mode == 1) {
        red = 1.0;
        blue = 1.3125;
    } else if (mode == 2) {
        // Gains arrive in sixteenths: 0x02201018 gives red 2.0, green 1.0 and blue 1.5. The user
        // balance is replaced only when all three are at most 63, just under 4.0.
        const int rr = (value >> 16) & 0xFF, gg = (value >> 8) & 0xFF, bb = value & 0xFF;
        red = rr / 16.0;
        green = gg / 16.0;
        blue = bb / 16.0;
        if (rr <= 63 && gg <= 63 && bb <= 63) SetUserCalibColor(b, red, green, blue);
    }
    return Ok(SetCalibColor(b, red, green, blue));
}

}  // namespace

// Values outside a property's set answer DP_RESULT_UNSUPPORTED where the check is made here; a
// refusal by the camera operation itself comes back as -1.
int SetPciCameraProperty(int device, int id, int value, int extra) {
    PropertyLock lock(true);
    const int b = device - 1;
    BoardFrameInfo& r = Module().boards[b];
    const bool memory = ModeOf(device) == 0;
    switch (id) {
    case CP_RESOLUTION: {
        // kResolutions holds only the camera's own orientation, so a turned size has to be swapped
        // back before it is looked up and stored.
        const int resolution = Turned(r) ? SwapHalves(value) : value;
        const int result = SetResolution(b, resolution);
        if (result == 1) {
            if (memory)
                SetMemoryResolution(b, resolution);
            else
                SetLiveResolution(b, resolution);
        }
        return Ok(result);
    }
    case CP_COLOR_TEMPERATURE:
        return SetColourTemperature(b, value);
    case CP_SHUTTER_SPEED: {
        const int code = ShutterCodeFromValue(value);
        const int result = SetShutterSpeed(b, code);
        if (result == 1 && !memory) SetLiveShutterCode(b, code);
        return Ok(result);
    }
    case CP_RECORD_RATE: {
        if (!RateKnown(value)) return DP_RESULT_UNSUPPORTED;
        if (memory) {
            // In mode 0 the rate is raised to at least 250: a request for 60 or 125 sets 250. The
            // live rate and its restriction timer are left alone.
            SetFrameRate(b, value < 250 ? 250 : value);
        } else {
            // Order matters here. SetFrameRate leaves the new rate's largest size in Width and
            // Height, which the live resolution then takes over. StartRestrictionTimer compares
            // against the old LiveFrameRate before replacing it.
            SetFrameRate(b, value);
            StartRestrictionTimer(b, value);
            SetLiveResolution(b, r.Width << 16 | r.Height);
        }
        // The shutter follows the rate.
        const int code = ShutterCodeFromValue(value);
        // Each record rate is also a listed shutter speed, so the rate converts directly: 3000
        // gives code 7, and 30 gives code 0.
        const int result = SetShutterSpeed(b, code);
        if (result == 1 && !memory) SetLiveShutterCode(b, code);
        return Ok(result);
    }
    case CP_GAIN_LEVEL:
        // Levels 0 to 7 stand for camera gains 1 to 8; SetGain refuses the rest.
        return Ok(SetGain(b, value + 1, 0));
    case CP_TRIGGER_MODE: {
        int code = -1, after = extra;
        // Codes 0 to 5 need an exact match and take their frame count from extra. Top byte 4 means
        // code 6 with the count in the low 24 bits, so 0x4000064 gives 100 frames.
        for (int i = 0; i < 6; ++i)
            if (value == kTriggerCodes[i]) code = i;
        if ((static_cast<uint32_t>(value) >> 24) == 4) {
            code = 6;
            after = value & 0xFFFFFF;
        }
        if (code < 0) return DP_RESULT_UNSUPPORTED;
        const int result = SetTriggerMode(b, code, after);
        if (result == 1) SetLiveTriggerMode(b, code, after);
        return Ok(result);
    }
    case CP_CAMERA_MODE:
        return SetCameraMode(device, value);
    case CP_EXTERNAL_SYNC_MODE:
        return r.SyncCapable ? Ok(SetSyncMode(b, value)) : DP_RESULT_UNSUPPORTED;
    case CP_GAMMA_CORRECTION:
        // 0 to 6 are levels, so 3 becomes gamma 70. Larger values are passed on as gamma itself,
        // which makes 70 work as well.
        return Ok(SetGamma(b, value >= 0 && value <= 6 ? 100 - 10 * value : value));
    case CP_EXTERNAL_OUT_MODE: {
        if (r.CameraGeneration < 2) return DP_RESULT_UNSUPPORTED;
        if (extra == 0) {
            if (value < 2 || value > 5) return DP_RESULT_UNSUPPORTED;
            // Undoes the packing of the read: 2 and 3 select mode 1, 4 and 5 mode 0, and odd
            // values set the polarity flag.
            return Ok(SetBoardExternalOut(b, 0, value <= 3 ? 1 : 0, value % 2));
        }
        if (extra == 1 && (value == 0 || value == 1)) return Ok(SetBoardExternalOut(b, 1, 0, value));
        return DP_RESULT_UNSUPPORTED;
    }
    case CP_ENABLE_RESTRICTION_TIME:
        return Ok(SetRestrictionEnable(b, value));
    case CP_GEOMETRIC_CONVERT:
        return SetImageProcessMode(b, value);
    default:
        return DP_RESULT_UNSUPPORTED;
    }
}

std::vector<int> RecordRateList(int device) {
    const BoardFrameInfo& r = Module().boards[device - 1];
    return std::vector<int>(kRecordRates, kRecordRates + RateCount(r));
}

// Depends on the current mode through RowFor, so the list can change when the camera mode does.
// The caller gets its own copy.
std::vector<int> ShutterSpeedList(int device) {
    const ListRow* row = RowFor(device, Module().boards[device - 1]);
    return row ? std::vector<int>(row->shutters) : std::vector<int>();
}

// Runs from the rate's largest size down to the smallest: rate 2000 starts at index 3 and lists
// 256x120, 128x120, 128x80 and 128x34. Turned images list the sizes swapped, the form the
// resolution property accepts.
std::vector<int> ResolutionList(int device) {
    const BoardFrameInfo& r = Module().boards[device - 1];
    const ListRow* row = RowFor(device, r);
    std::vector<int> list;
    if (!row) return list;
    for (int i = row->firstResolution; i < 7; ++i) list.push_back(Turned(r) ? SwapHalves(kResolutions[i]) : kResolutions[i]);
    return list;
}

std::vector<int> TriggerModeList() { return std::vector<int>(kTriggerCodes, kTriggerCodes + 7); }

const char* ModelName(int device) { return ModelNameOf(Module().boards[device - 1]); }

// The lower bound is tested first, so BoardReady is not called with a negative index.
bool DeviceReady(int device) { return device >= 1 && BoardReady(device - 1); }

// Hands out the stored mode itself: reading it does not poll the camera, and assigning to it sends
// no command.
int& CameraModeOf(int device) { return Module().cameraMode[device]; }

}  // namespace early
