/*
 * Drives the cameras on the boards by command records and keeps each board's BoardFrameInfo in
 * step with what its camera was told. A command setter checks its value where the set is limited,
 * sends the command and writes the value to the record; the colour and Live or Memory setters
 * change the record alone. The record holds the current settings, the Live ones for the next
 * recording and the Memory ones for the last, and starting a capture copies Live to Memory. Rate
 * and size depend on each other, so a change of either passes through LimitResolutionForRate.
 * SetBoardDefaults has to run before StartBoardCamera.
 */
#include "modules/pci_early/camera_commands.h"

#include <algorithm>
#include <cstring>

#include "modules/pci_early/board_access.h"
#include "modules/pci_early/playback_bookkeeping.h"
#include "platform/clock.h"
#include "platform/thread_messages.h"

namespace early {

namespace {

BoardFrameInfo& Rec(int b) { return Module().boards[b]; }

// Assembles a reply field sent most significant byte first; at is the index of its first byte, so
// at + 3 must still lie inside the record.
uint32_t Bytes32(const Record& r, size_t at) {
    return uint32_t{r[at]} << 24 | uint32_t{r[at + 1]} << 16 | uint32_t{r[at + 2]} << 8 | r[at + 3];
}
uint32_t Bytes24(const Record& r, size_t at) { return uint32_t{r[at]} << 16 | uint32_t{r[at + 1]} << 8 | r[at + 2]; }


// Whole seconds of the system tick count; the restriction timer works with differences of this
// value, not with a time of day.
int NowSeconds() { return static_cast<int>(GetTickCount() / 1000); }

// Takes at most one message and returns at once when the queue is empty. The window procedure runs
// inside this call, so the caller's own code can be entered again from here.
void DispatchOnePendingMessage() {
    MSG msg{};
    if (PeekMessage(&msg, 0, 0, 0, PM_REMOVE)) DispatchMessage(&msg);
}

}  // namespace

// The board transfers number boards from 1, hence b + 1. The reply has to be read after the
// command it answers, and it starts zeroed, so bytes the transfer does not fill read as 0.
Record SendCommandBytes(int b, const Record& command) {
    Record reply{};
    SendBoardCommand(command.data(), b + 1);
    ReadBoardReply(reply.data(), b + 1);
    return reply;
}

// A rate of 1000 is 0x3E8 and goes out as 0, 0, 3, 232 in bytes 1-4; the rest of the record stays
// zero.
Record SendCommand(int b, uint8_t code, uint32_t parameter) {
    Record c{};
    c[0] = code;
    c[1] = static_cast<uint8_t>(parameter >> 24);
    c[2] = static_cast<uint8_t>(parameter >> 16);
    c[3] = static_cast<uint8_t>(parameter >> 8);
    c[4] = static_cast<uint8_t>(parameter);
    return SendCommandBytes(b, c);
}

bool RateKnown(int rate) {
    for (int r : kRecordRates)
        if (r == rate) return true;
    return false;
}

// Has to agree with the caps in LimitResolutionForRate: 1000 gives 256x240 here and is capped at
// 256 by 240 there. A change to one table needs the same change in the other. The rates up to 250
// take the full 512x480.
int LargestResolutionForRate(int rate) {
    switch (rate) {
    case 500: return kResolutions[1];
    case 1000: return kResolutions[2];
    case 2000: return kResolutions[3];
    case 3000: return kResolutions[4];
    case 5000: return kResolutions[5];
    case 10000: return kResolutions[6];
    default: return kResolutions[0];
    }
}

int ResolutionCode(int resolution) {
    for (int i = 0; i < 7; ++i)
        if (kResolutions[i] == resolution) return i;
    return -1;
}

// Codes 11 to 13 stand for different speeds depending on the record rate: code 12 is 65000 at rate
// 3000 and 60000 otherwise. Code 0 and codes without a case read as 30.
int ShutterValueFromCode(int code, int rate) {
    switch (code) {
    case 1: return 60;
    case 2: return 125;
    case 3: return 250;
    case 4: return 500;
    case 5: return 1000;
    case 6: return 2000;
    case 7: return 3000;
    case 8: return 5000;
    case 9: return 10000;
    case 10: return 20000;
    case 11: return rate == 250 || rate == 500 ? 30000 : 40000;
    case 12: return rate == 3000 ? 65000 : 60000;
    case 13: return rate == 3000 ? 100000 : 80000;
    case 14: return 120000;
    default: return 30;
    }
}

// Reverse of ShutterValueFromCode without needing the rate, because both speeds of a shared code
// lead back to it: 30000 and 40000 are both 11. A value not listed becomes code 0, the code for
// 30, and is not reported as an error.
int ShutterCodeFromValue(int value) {
    switch (value) {
    case 60: return 1;
    case 125: return 2;
    case 250: return 3;
    case 500: return 4;
    case 1000: return 5;
    case 2000: return 6;
    case 3000: return 7;
    case 5000: return 8;
    case 10000: return 9;
    case 20000: return 10;
    case 30000: case 40000: return 11;
    case 60000: case 65000: return 12;
    case 80000: case 100000: return 13;
    case 120000: return 14;
    default: return 0;
    }
}

// HardWareType decides the row layout in UpdateImageGeometry, CameraGeneration the form of command
// 169, and Maxfrate_type how many record rates are offered. They therefore have to be read before
// the settings that depend on them are sent.
void IdentifyCamera(int b) {
    const Record r = SendCommand(b, 128, 0x11223300);
    Rec(b).HardWareType = r[4];
    if (r[4] == 5) Rec(b).ColorSensor = 1;
    Rec(b).Maxfrate_type = r[12];
    Rec(b).CameraGeneration = r[8];
}

void ReadDeviceVersion(int b) { Rec(b).DeviceVersion = SendCommand(b, 129)[4]; }

void ReadMemoryInfo(int b) {
    const Record r = SendCommand(b, 136);
    Rec(b).MemoryInfo = static_cast<int32_t>(Bytes32(r, 1));
    // Bytes 6-8 of the reply hold the frame count less one: 0, 0, 249 means 250 frames.
    Rec(b).MemoryFrames = static_cast<int32_t>(Bytes24(r, 6) + 1);
}

void ReadSyncCapability(int b) { Rec(b).SyncCapable = SendCommand(b, 137)[8] != 1; }

// Asks the camera afresh and leaves MemoryFrames in the record as it was.
int GetMaxFrameSize(int b) { return static_cast<int>(Bytes24(SendCommand(b, 136), 6) + 1); }

// A new rate also resets the size to the largest one the rate allows, so a caller wanting a
// smaller size must set it afterwards. FrameRate is stored before the limit check because
// LimitResolutionForRate reads it from the record.
int SetFrameRate(int b, int rate) {
    if (!RateKnown(rate)) return kValueRefused;
    SendCommand(b, 166, static_cast<uint32_t>(rate));
    Rec(b).FrameRate = rate;
    LimitResolutionForRate(b);
    return SetResolution(b, LargestResolutionForRate(rate));
}

// Width and Height must be stored before UpdateImageGeometry, which computes the row and image
// length from them. The closing limit check can send a smaller size: 512x480 at rate 1000 goes out
// as code 0 and is followed by 256x240 as code 2. The result is still 1, so the size in force is
// the one in Width and Height.
int SetResolution(int b, int resolution) {
    const int code = ResolutionCode(resolution);
    if (code < 0) return kValueRefused;
    SendCommand(b, 174, static_cast<uint32_t>(code));
    Rec(b).Width = resolution >> 16;
    Rec(b).Height = resolution & 0xFFFF;
    UpdateImageGeometry(b);
    LimitResolutionForRate(b);
    return 1;
}

int SetDisplaySize(int b, int resolution) {
    if (ResolutionCode(resolution) < 0) return kValueRefused;
    SendCommand(b, 174, static_cast<uint32_t>(resolution));
    return 1;
}

int SetShutterSpeed(int b, int code) {
    if (code < 0 || code > 15) return kValueRefused;
    SendCommand(b, 165, static_cast<uint32_t>(code));
    Rec(b).ShutterCode = code;
    return 1;
}

// Gain and mode travel in separate bytes, 4 and 2, so the record is built by hand instead of
// through SendCommand's single parameter.
int SetGain(int b, int gain, int mode) {
    if (gain < 1 || gain > 8 || (mode != 0 && mode != 1)) return kValueRefused;
    Record c{};
    c[0] = 170;
    c[2] = static_cast<uint8_t>(mode);
    c[4] = static_cast<uint8_t>(gain);
    SendCommandBytes(b, c);
    Rec(b).Gain = gain;
    Rec(b).GainMode = mode;
    return 1;
}

int SetTriggerMode(int b, int code, int afterFrames) {
    if (code < 0 || code > 6) return kValueRefused;
    SendCommand(b, 171, static_cast<uint32_t>(code));
    Rec(b).TriggerMode = code;
    Rec(b).ManualAfterFrame = afterFrames;
    // Only code 6 uses the frame count, which follows in a command of its own after the mode. For
    // the other codes the count is merely kept in the record.
    if (code == 6) SendCommand(b, 172, static_cast<uint32_t>(afterFrames));
    return 1;
}

// Accepts 40 to 100 in steps of 10 and sends the tenth in byte 2: 70 goes out as 7.
int SetGamma(int b, int gamma) {
    if (gamma < 40 || gamma > 100 || gamma % 10 != 0) return kValueRefused;
    Record c{};
    c[0] = 173;
    c[2] = static_cast<uint8_t>(gamma / 10);
    SendCommandBytes(b, c);
    Rec(b).Gamma = gamma;
    return 1;
}

int SetSyncMode(int b, int mode) {
    Record c{};
    c[0] = 169;
    // Cameras below generation 2 take the mode as a full 32-bit value. From generation 2 on, byte
    // 2 of the same command carries the output bits built in SetBoardExternalOut, so the upper
    // half of the mode is left out.
    if (Rec(b).CameraGeneration < 2) {
        c[1] = static_cast<uint8_t>(static_cast<uint32_t>(mode) >> 24);
        c[2] = static_cast<uint8_t>(static_cast<uint32_t>(mode) >> 16);
    }
    c[3] = static_cast<uint8_t>(mode >> 8);
    c[4] = static_cast<uint8_t>(mode);
    SendCommandBytes(b, c);
    Rec(b).SyncMode = mode;
    return 1;
}

// Command 169 carries both outputs and the sync mode together, so changing one output resends the
// other settings from the record. That is why the record is updated before the command is built.
int SetBoardExternalOut(int b, int output, int mode, int nega) {
    BoardFrameInfo& r = Rec(b);
    if (r.CameraGeneration < 2) return kNoExternalOutputs;
    if (output == 0) {
        r.ExtOut1Mode = mode;
        r.ExtOut1Nega = nega;
    } else if (output == 1) {
        r.ExtOut2Mode = 0;
        r.ExtOut2Nega = nega;
    }
    Record c{};
    c[0] = 169;
    // Bit 2 is set for output 1 in mode 1, bit 1 when ExtOut2Nega is 0, and bit 0 when ExtOut1Nega
    // is 1. Mode 1 with ExtOut1Nega 1 and ExtOut2Nega 0 gives 7; the start-up values 0, 0 and 1
    // give 0.
    c[2] = static_cast<uint8_t>((r.ExtOut1Mode == 1 ? 4 : 0) | (r.ExtOut2Nega == 0 ? 2 : 0) | (r.ExtOut1Nega == 1 ? 1 : 0));
    c[3] = static_cast<uint8_t>(r.SyncMode >> 8);
    c[4] = static_cast<uint8_t>(r.SyncMode);
    SendCommandBytes(b, c);
    return 1;
}

// Record only: no command goes to the camera for colour balance.
int SetColorTempreture(int b, int mode) {
    Rec(b).ColorTempreture = mode;
    return 1;
}

int SetCalibColor(int b, double red, double green, double blue) {
    Rec(b).CalibRed = red;
    Rec(b).CalibGreen = green;
    Rec(b).CalibBlue = blue;
    return 1;
}

int SetUserCalibColor(int b, double red, double green, double blue) {
    Rec(b).UserCalibColorRed = red;
    Rec(b).UserCalibColorGreen = green;
    Rec(b).UserCalibColorBlue = blue;
    return 1;
}

// Answers the stored value, not the usual 1, so the result cannot be tested for success.
int SetCCDtype(int b, int value) {
    Rec(b).ColorSensor = value;
    return value;
}

int SetEnableCapture(int b, int on) {
    Rec(b).EnableCapture = on;
    return 1;
}

int StartCapture(int b) {
    BoardFrameInfo& r = Rec(b);
    if (!r.EnableCapture) return kCaptureDisabled;
    r.MemoryFrameRate = r.LiveFrameRate;
    r.MemoryResolution = r.LiveResolution;
    r.MemoryShutterSpeed = r.LiveShutterSpeed;
    r.MemoryTriggerMode = r.LiveTriggerMode;
    r.MemoryManualAfterFrame = r.LiveManualAfterFrame;
    // AbortCapture clears this flag again.
    if (r.CameraGeneration < 2) Module().displayDisabled = true;
    Module().playMode = 0;
    // Let the caller's window repaint before the camera starts.
    DispatchOnePendingMessage();
    Sleep(100);
    DispatchOnePendingMessage();
    Sleep(100);
    DispatchOnePendingMessage();
    SendCommand(b, 176);
    return 1;
}

int CopyLiveToMemorySettings(int b) {
    BoardFrameInfo& r = Rec(b);
    r.MemoryFrameRate = r.LiveFrameRate;
    r.MemoryResolution = r.LiveResolution;
    r.MemoryFrameWidth = r.LiveFrameWidth;
    r.MemoryFrameHeight = r.LiveFrameHeight;
    r.MemoryShutterSpeed = r.LiveShutterSpeed;
    r.MemoryTriggerMode = r.LiveTriggerMode;
    r.MemoryManualAfterFrame = r.LiveManualAfterFrame;
    return 1;
}

int PutSoftTrigger(int b) {
    if (!Rec(b).EnableCapture) return kCaptureDisabled;
    CopyLiveToMemorySettings(b);
    SendCommand(b, 177);
    return 1;
}

// Command 188 answers a 32-bit value in bytes 1-4, and zero means the recording is over. With
// capture disabled the answer is also 1, so a caller polling for the end does not wait for a
// recording that cannot come.
int GetCaptureEnd(int b) {
    if (!Rec(b).EnableCapture) return 1;
    const Record r = SendCommand(b, 188);
    return (r[1] | r[2] | r[3] | r[4]) ? -1 : 1;
}

int AbortCapture(int b) {
    if (!Rec(b).EnableCapture) return kCaptureDisabled;
    SendCommand(b, 178);
    Module().displayDisabled = false;
    return 1;
}

int GetCaptureArea(int b) {
    BoardFrameInfo& rec = Rec(b);
    if (!rec.EnableCapture) return kCaptureDisabled;
    const Record r = SendCommand(b, 179);
    const auto t = static_cast<int32_t>(Bytes32(r, 1));
    // In trigger modes 1 and 6 the position is one past the reported frame and wraps at the end of
    // memory: with 250 frames, 100 becomes 101 and 249 becomes 0. MemoryFrames must be current for
    // this.
    if (rec.TriggerMode == 1 || rec.TriggerMode == 6) {
        rec.TriggerPosition = t + 1 >= rec.MemoryFrames ? t + 1 - rec.MemoryFrames : t + 1;
    } else {
        rec.TriggerPosition = t;
    }
    rec.AreaStart = static_cast<int32_t>(Bytes32(r, 5));
    rec.AreaEnd = static_cast<int32_t>(Bytes32(r, 9));
    RecomputeTimeRange();
    return 1;
}

int RequestTriggerTest(int b) {
    SendCommand(b, 192);
    return 1;
}
int GetTriggerTestStatus(int b) { return SendCommand(b, 193)[0]; }
int CancelTriggerTest(int b) {
    SendCommand(b, 194);
    return 1;
}

// Stores the packed size and its two halves together; the three fields must stay consistent, since
// property reads use the halves while start-up sends the packed value.
int SetLiveResolution(int b, int resolution) {
    Rec(b).LiveResolution = resolution;
    Rec(b).LiveFrameWidth = resolution >> 16;
    Rec(b).LiveFrameHeight = resolution & 0xFFFF;
    return 1;
}

int SetMemoryResolution(int b, int resolution) {
    Rec(b).MemoryResolution = resolution;
    Rec(b).MemoryFrameWidth = resolution >> 16;
    Rec(b).MemoryFrameHeight = resolution & 0xFFFF;
    return 1;
}

int SetLiveTriggerMode(int b, int code, int afterFrames) {
    Rec(b).LiveTriggerMode = code;
    Rec(b).LiveManualAfterFrame = afterFrames;
    return 1;
}

int SetLiveShutterCode(int b, int code) {
    Rec(b).LiveShutterSpeed = code;
    return 1;
}

int SetImageProcessMode(int b, int mode) {
    Rec(b).ImageProcessMode = mode;
    return 1;
}

// Brings the recorded size down to what the current rate allows and then reads the frame count
// again, since that is also its result. Rates without a case have no cap.
int LimitResolutionForRate(int b) {
    EarlyModule& m = Module();
    // SetResolution calls back into this method, so the guard ends the nested call at once with 0
    // instead of recursing.
    if (m.sizeLimitGuard) return 0;
    BoardFrameInfo& r = Rec(b);
    int maxHeight = 0, maxWidth = 0;  // 0: no limit
    switch (r.FrameRate) {
    case 500: maxHeight = 240; break;
    case 1000: maxHeight = 240; maxWidth = 256; break;
    case 2000: maxHeight = 120; maxWidth = 256; break;
    case 3000: maxHeight = 120; maxWidth = 128; break;
    case 5000: maxHeight = 80; maxWidth = 128; break;
    case 10000: maxHeight = 34; maxWidth = 128; break;
    default: break;
    }
    bool lowered = false;
    if (maxHeight && r.Height > maxHeight) {
        r.Height = maxHeight;
        lowered = true;
    }
    if (maxWidth && r.Width > maxWidth) {
        r.Width = maxWidth;
        lowered = true;
    }
    // Capping any of the seven sizes yields another of the seven, so SetResolution accepts it:
    // 512x480 at rate 2000 becomes 256x120.
    if (lowered) {
        m.sizeLimitGuard = true;
        const int value = r.Width << 16 | r.Height;
        SetResolution(b, value);
        SetDisplaySize(b, value);
        m.sizeLimitGuard = false;
    }
    r.MemoryFrames = static_cast<int32_t>(Bytes24(SendCommand(b, 136), 6) + 1);
    return r.MemoryFrames;
}

void UpdateImageGeometry(int b) {
    BoardFrameInfo& r = Rec(b);
    // A width from a caller's record is bounded before any arithmetic.
    const int width = std::clamp(r.Width, 0, 1 << 16);
    // Type 100 packs three pixels into four bytes, with a partial group rounded up: 512 pixels
    // give 171 groups and 684 bytes, and 480 rows give 328320 bytes. Other types use one byte per
    // pixel.
    r.RowBytes = r.HardWareType == 100 ? 4 * ((width + 2) / 3) : width;
    // The 64-bit product cannot overflow, and the length is then held to the size of the image
    // buffer, whatever height the record contains.
    const uint64_t bytes = uint64_t(std::max(r.Height, 0)) * uint64_t(r.RowBytes);
    Module().image.info.length = static_cast<uint32_t>(std::min<uint64_t>(bytes, kImageBufferBytes));
    if (r.HardWareType == 5) r.ColorSensor = 1;
}

// Limits are in seconds: 1200 at rate 3000, 600 at 5000 and 300 at 10000; slower rates have none.
// An unknown rate is refused before the record is touched.
int StartRestrictionTimer(int b, int rate) {
    BoardFrameInfo& r = Rec(b);
    int limit = 0;
    switch (rate) {
    case 30: case 60: case 125: case 250: case 500: case 1000: case 2000:
        r.RestrictionLimit = 0;
        r.RestrictionRemaining = 0;
        r.RestrictionStart = NowSeconds();
        r.LiveFrameRate = rate;
        return 1;
    case 3000: limit = 1200; break;
    case 5000: limit = 600; break;
    case 10000: limit = 300; break;
    default: return kValueRefused;
    }
    r.RestrictionLimit = limit;
    // The clock starts only when coming from a rate below 3000. Going from 3000 to 5000 after 400
    // seconds keeps the old start and leaves 600 - 400 = 200 seconds. LiveFrameRate still holds
    // the previous rate here and must be overwritten only after this test.
    if (r.LiveFrameRate < 3000) {
        r.RestrictionRemaining = limit;
        r.RestrictionStart = NowSeconds();
    }
    r.LiveFrameRate = rate;
    return 1;
}

// The record keeps the plain difference, which turns negative once the time is up; the caller gets
// 0 instead.
int GetRestrictionRemaining(int b) {
    BoardFrameInfo& r = Rec(b);
    r.RestrictionRemaining = r.RestrictionStart + r.RestrictionLimit - NowSeconds();
    return r.RestrictionRemaining > 0 ? r.RestrictionRemaining : 0;
}

int GetRestrictionLimit(int b) { return Rec(b).RestrictionLimit; }
int GetRestrictionEnable(int b) { return Rec(b).EnableRestrictionTime; }

int SetRestrictionEnable(int b, int on) {
    BoardFrameInfo& r = Rec(b);
    r.EnableRestrictionTime = on;
    // Switching the restriction on at a fast rate after the time has run out grants a fresh full
    // period; time still left is not extended.
    if (on && r.LiveFrameRate >= 3000 && GetRestrictionRemaining(b) == 0) {
        r.RestrictionRemaining = r.RestrictionLimit;
        r.RestrictionStart = NowSeconds();
    }
    return 1;
}

void SetBoardDefaults(int b) {
    BoardFrameInfo& r = Rec(b);
    r.HardWareType = 100;
    r.FrameRate = 250;
    r.Width = 512;
    r.Height = 480;
    r.ShutterCode = 3;
    r.ColorTempreture = 0;
    r.TriggerPosition = 0;
    r.MemoryFrames = 250;
    r.Spare11 = -1;
    r.ThroughMemoryFile = 0;
    // These gains are 20, 18 and 19 sixteenths, the same figures the colour temperature property
    // reports for mode 0.
    r.CalibRed = 1.25;
    r.CalibGreen = 1.125;
    r.CalibBlue = 1.1875;
    r.UserCalibColorRed = r.UserCalibColorGreen = r.UserCalibColorBlue = 1.0;
    r.Maxfrate_type = 255;
    r.CameraGeneration = 0;
    r.RestrictionLimit = -1;
    r.ImageProcessMode = 0;
}

void StartBoardCamera(int b) {
    BoardFrameInfo& r = Rec(b);
    Record c{};
    c[0] = 170;
    c[4] = 1;
    SendCommandBytes(b, c);
    r.Gain = 1;
    r.GainMode = 0;

    // Identity comes before the stored settings, because LoadPciCameraSettings accepts only those
    // of a camera of the same hardware type and rate class.
    IdentifyCamera(b);
    ReadDeviceVersion(b);
    ReadMemoryInfo(b);
    // Versions below 31 are taken as sync capable without being asked by command 137.
    if (r.DeviceVersion < 31)
        r.SyncCapable = 1;
    else
        ReadSyncCapability(b);
    UpdateImageGeometry(b);
    LimitResolutionForRate(b);
    RecomputeTimeRange();

    if (LoadPciCameraSettings(b)) {
        // The stored live settings reach the camera, in this order.
        SetFrameRate(b, r.LiveFrameRate);
        // Has to follow SetFrameRate, which has just set the largest size for the rate and would
        // otherwise undo the stored one.
        SetResolution(b, r.LiveResolution);
        SetShutterSpeed(b, r.LiveShutterSpeed);
        SetTriggerMode(b, r.LiveTriggerMode, r.LiveManualAfterFrame);
        SetColorTempreture(b, r.ColorTempreture);
        SetGamma(b, r.Gamma);
        SetGain(b, r.Gain, 0);
        SetSyncMode(b, r.SyncMode);
        // Has to follow SetSyncMode, which sends byte 2 of command 169 as zero on generation 2
        // cameras; these calls put the output bits back.
        SetBoardExternalOut(b, 0, r.ExtOut1Mode, r.ExtOut1Nega);
        SetBoardExternalOut(b, 1, r.ExtOut2Mode, r.ExtOut2Nega);
    } else {
        // Without stored settings, Live and Memory both start from the current values, so property
        // reads agree in either mode.
        r.SyncMode = 0;
        r.ExtOut1Mode = r.ExtOut2Mode = 0;
        r.ExtOut1Nega = 0;
        r.ExtOut2Nega = 1;
        r.LiveFrameRate = r.MemoryFrameRate = r.FrameRate;
        r.LiveResolution = r.MemoryResolution = 512 << 16 | 480;
        r.LiveShutterSpeed = r.MemoryShutterSpeed = r.ShutterCode;
        r.LiveTriggerMode = r.MemoryTriggerMode = r.TriggerMode;
        r.LiveManualAfterFrame = r.MemoryManualAfterFrame = r.ManualAfterFrame;
        r.LiveFrameWidth = r.MemoryFrameWidth = r.Width;
        r.LiveFrameHeight = r.MemoryFrameHeight = r.Height;
        r.ImageProcessMode = 0;
    }

    // The restriction timer from the live rate, whatever the previous rate.
    int limit = -1;
    // StartRestrictionTimer will not do here: LiveFrameRate already holds the new rate, so for
    // 3000 and above it would see no change from a slow rate and leave the start time unset. A
    // rate outside the list leaves the timer fields alone.
    switch (r.LiveFrameRate) {
    case 30: case 60: case 125: case 250: case 500: case 1000: case 2000: limit = 0; break;
    case 3000: limit = 1200; break;
    case 5000: limit = 600; break;
    case 10000: limit = 300; break;
    default: break;
    }
    if (limit >= 0) {
        r.RestrictionLimit = limit;
        r.RestrictionRemaining = limit;
        r.RestrictionStart = NowSeconds();
    }
}

// Setting rate 30 also returns the size to 512x480. The Live and Memory settings in the record are
// not changed.
void LeaveCameraAtRest(int b) {
    SetFrameRate(b, 30);
    SetShutterSpeed(b, 0);
}


}  // namespace early
