/*
 * Turns a camera's lists and current values into pop-up menu items with command ids and check
 * marks. BuildCameraMenu is the way in: a sub-menu base returns that list alone, while kMenuWhole
 * gathers the sub-menus and greys those that cannot be set now. The builders only read the source
 * and keep no state, so a menu shows the values of the moment it was built. An id is a base plus
 * an index, mostly the position in the camera's list, moved up by one where an extra first item
 * such as Variable or Auto Exposure is offered.
 */
#include "viewer/camera/camera_menu_model.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "viewer/camera/camera_param_lists.h"
#include "viewer/camera/partition_count.h"
#include "viewer/shell/ui_labels.h"

namespace kdx::viewer {

namespace {

// The last index that stays inside a base's own 256 ids. One more would reach the next menu:
// 0xA600 + 256 is 0xA700, the base of the shutter items.
constexpr int kMaxIndex = 255;

// Text beyond 127 characters is cut, and the result is always terminated. The arguments are passed
// on as they are, so their types must match the format.
std::string Format(const char* format, auto... args) {
    char text[128];
    std::snprintf(text, sizeof text, format, args...);
    return text;
}

// An id outside the table or an empty table slot gives "", because the result ends up in a
// std::string, which must not be built from null.
const char* Label(int id) {
    const char* text = id >= 0 && id < UI_LABEL_COUNT ? UiLabelTable[static_cast<size_t>(id)] : nullptr;
    return text ? text : "";
}

// Items are always enabled; greying is done on the sub-menu that holds them.
MenuItem Item(UINT base, int index, std::string text, bool checked = false) {
    return MenuItem{base + static_cast<UINT>(index), std::move(text), checked, true, {}};
}

// A sub-menu the camera cannot offer: one checked item.
MenuItems Unsupported(UINT base, const char* text) { return {Item(base, 0, text, true)}; }

// kTexts runs parallel to kMenuZoomRates, so a new rate needs its text at the same position. A
// zoom between the steps, such as 0.3, checks nothing.
MenuItems ZoomItems(const CameraMenuSource& s) {
    static constexpr const char* kTexts[] = {"10%", "25%", "50%", "100%", "150%", "200%", "400%", "600%", "800%", "1000%"};
    MenuItems items;
    for (size_t i = 0; i < kMenuZoomRates.size(); ++i)
        items.push_back(Item(kMenuZoom, static_cast<int>(i), kTexts[i],
                             s.checkZoom && std::abs(kMenuZoomRates[i] - s.zoomRate) < 1e-9));
    return items;
}

// Index 3 gives 1.0 - 0.3, shown as 0.7. The tolerance keeps the mark when the stored gamma
// differs in its last bits.
MenuItems LutGammaItems(const CameraMenuSource& s) {
    MenuItems items;
    for (int i = 0; i < kMenuLutGammaCount; ++i) {
        const double gamma = 1.0 - i / 10.0;
        items.push_back(Item(kMenuLutGamma, i, Format("%1.1f", gamma), std::abs(gamma - s.lutGamma) < 1e-6));
    }
    return items;
}

// Serves brightness and contrast. The plus sign is added by hand for values above 0; a current
// value between the steps leaves all items unchecked.
MenuItems LutStepItems(UINT base, int current) {
    MenuItems items;
    for (size_t i = 0; i < kMenuLutSteps.size(); ++i) {
        const int v = kMenuLutSteps[i];
        items.push_back(Item(base, static_cast<int>(i), v > 0 ? Format("+%d", v) : Format("%d", v), v == current));
    }
    return items;
}

// The index stays the position in the camera's list, plus one when Variable takes index 0. With
// Variable, list position 2 becomes id 0xA603.
MenuItems FrameRateItems(const CameraMenuSource& s) {
    const CAMERA_PARAMS& p = s.params;
    const bool variable = p.HaveVariable != 0;
    MenuItems items;
    if (variable) items.push_back(Item(kMenuFrameRate, 0, " Variable"));
    // The camera's count is held within the fixed array, and a negative count gives an empty list.
    const int count = std::clamp(p.RecordRateCount, 0, kCameraListCapacity);
    for (int i = 0; i < count; ++i) {
        const int rate = p.RecordRateList[i];
        const int index = i + (variable ? 1 : 0);
        if (index > kMaxIndex) break;
        // With the piezo setting only 125 to 2000 fps are offered. Skipped rates leave gaps in the
        // ids: from 60, 125, 3000 without Variable, just 125 remains, still with index 1.
        if (s.piezo && (rate <= 124 || rate > 2000)) continue;
        items.push_back(Item(kMenuFrameRate, index, Format(" %d %s", rate, Label(UI_FPS)), rate == p.RecordRate));
    }
    return items;
}

// Auto Exposure, where the camera has it, takes index 0 and moves the shutter entries up by one.
// The entries come from one of two lists: microseconds, or fractions of a second.
MenuItems ShutterItems(const CameraMenuSource& s) {
    const CAMERA_PARAMS& p = s.params;
    const bool ae = s.ex.HaveAutoExposure != 0;
    const bool aeOn = ae && s.ex.AutoExposure != 0;
    const int shift = ae ? 1 : 0;
    MenuItems items;
    if (ae) items.push_back(Item(kMenuShutter, 0, " Auto Exposure", aeOn));
    if (s.ex.HaveShutterSpeedType2 && s.shutterInfoMode == 2) {
        for (int i = 0; i < kCameraListCapacity && i + shift <= kMaxIndex; ++i) {
            const int us = s.ex.ShutterSpeedType2List[i];
            // This list has no count; the first value that is not positive ends it.
            if (us <= 0) break;
            items.push_back(Item(kMenuShutter, i + shift, Format(" %d usec", us), us == s.ex.ShutterSpeedType2));
        }
        return items;
    }
    const int count = std::clamp(p.ShutterSpeedCount, 0, kCameraListCapacity);
    if (count < 1) return items;
    // The first entry is shown as one frame whatever its value. It is checked when it is the
    // current shutter or the only entry, but not while auto exposure is on.
    items.push_back(Item(kMenuShutter, shift, Format(" 1/%s sec", Label(UI_FRAME)),
                         !aeOn && (p.ShutterSpeedList[0] == p.ShutterSpeed || count < 2)));
    for (int i = 1; i < count && i + shift <= kMaxIndex; ++i) {
        const int shutter = p.ShutterSpeedList[i];
        // A 1 after the first position ends the list early, even if the count is larger.
        if (shutter == 1) break;
        items.push_back(Item(kMenuShutter, i + shift, Format(" 1/%d sec", shutter), !aeOn && shutter == p.ShutterSpeed));
    }
    return items;
}

MenuItems ResolutionItems(const CameraMenuSource& s) {
    const CAMERA_PARAMS& p = s.params;
    const bool variable = p.HaveVariable != 0;
    MenuItems items;
    if (variable) items.push_back(Item(kMenuResolution, 0, " Variable"));
    const int count = std::clamp(p.ResolutionCount, 0, kCameraListCapacity);
    for (int i = 0; i < count && i + (variable ? 1 : 0) <= kMaxIndex; ++i) {
        // Both sizes are packed into one word: 0x04000300 gives 1024 x 768. It is made unsigned so
        // that the shift brings in no sign bits.
        const uint32_t r = static_cast<uint32_t>(p.ResolutionList[i]);
        items.push_back(Item(kMenuResolution, i + (variable ? 1 : 0), Format(" %d x %d", r >> 16, r & 0xFFFF),
                             p.ResolutionList[i] == p.Resolution));
    }
    return items;
}

// The top byte names the mode. With any other top byte the low two bits choose a two-stage name,
// so 0x8000001 gives the half label.
const char* TriggerName(int code) {
    switch (code & static_cast<int>(0xFF000000u)) {
        case 0: return Label(UI_TRIGGER_START);
        case 0x1000000: return Label(UI_TRIGGER_CENTER);
        case 0x2000000: return Label(UI_TRIGGER_END);
        case 0x3000000: return Label(UI_TRIGGER_RANDOM);
        case 0x4000000: return Label(UI_TRIGGER_MANUAL);
        case 0x5000000: return Label(UI_RANDOM_RESET);
        case 0x6000000: return Label(UI_RANDOM_CENTER);
        case 0x7000000: return Label(UI_RANDOM_MANUAL);
        default: break;
    }
    switch (code & 3) {
        case 0: return Label(UI_TWOSTAGE_NONE);
        case 1: return Label(UI_TWOSTAGE_HALF);
        case 2: return Label(UI_TWOSTAGE_QUARTER);
        default: return Label(UI_TWOSTAGE_EIGHTH);
    }
}

MenuItems TriggerItems(const CameraMenuSource& s) {
    const int current = s.params.TriggerMode;
    const std::vector<int> codes = ExpandedTriggerList(s.params);
    MenuItems items;
    for (size_t i = 0; i < codes.size() && i <= kMaxIndex; ++i) {
        const int code = codes[i];
        const int top = code & static_cast<int>(0xFF000000u);
        // A random code with a number, such as 0x3000005, is shown with its 5 and checked only on
        // an exact match, as are two-stage codes. Other entries compare the top byte alone, so
        // lower bits in the current mode do not cost them their mark.
        const bool numbered = top == 0x3000000 && code != top;
        const bool twoStage = top == 0x8000000;
        const bool checked = numbered || twoStage ? current == code : (current & static_cast<int>(0xFF000000u)) == top;
        items.push_back(Item(kMenuTrigger, static_cast<int>(i),
                             numbered ? Format("%s %d", TriggerName(code), code & 0xFFFFFF) : TriggerName(code),
                             checked));
    }
    return items;
}

MenuItems SensitivityItems(const CameraMenuSource& s) {
    static constexpr const char* kLabels[] = {
        nullptr,      " x 1.5 (+3db)", " x 2 (+6db)", " x 4 (+12db)", " x 8 (+18db)", " x 16 (+24db)", " x 32 (+30db)",
        " x 64 (+36db)", " x 2A",      " x 2S",       " x 4S",        " x 8S",        " x 2D",         " x 4D",
        " x 8D"};
    if (!s.params.HaveGainLevel || s.gains.empty()) return Unsupported(kMenuSensitivity, Label(UI_DEFAULT));
    MenuItems items;
    for (size_t i = 0; i < s.gains.size() && i < 10; ++i) {
        const int code = s.gains[i];
        // Codes outside the label table are left out. Code 0 has a null slot there and takes the
        // default label instead.
        if (code < 0 || code >= static_cast<int>(std::size(kLabels))) continue;
        // The command carries the gain value itself: that is what the
        // camera is given.
        items.push_back(Item(kMenuSensitivity, code, code == 0 ? Label(UI_DEFAULT) : kLabels[code],
                             code == s.params.GainLevel));
    }
    return items;
}

MenuItems GammaItems(const CameraMenuSource& s) {
    static constexpr const char* kLabels[] = {" 1.0", " 0.9", " 0.8", " 0.7", " 0.6", " 0.5", " 0.4"};
    if (!s.params.HaveGammaCorrection || s.gammas.empty()) return Unsupported(kMenuGamma, Label(UI_DEFAULT));
    MenuItems items;
    for (size_t i = 0; i < s.gammas.size() && i < 10; ++i) {
        const int code = s.gammas[i];
        // The id carries the list position here, not the code, so an unknown code keeps its item
        // with empty text. Codes 0, 2, 9 give " 1.0", " 0.8" and "" at indexes 0, 1, 2.
        const char* text = code >= 0 && code < static_cast<int>(std::size(kLabels)) ? kLabels[code] : "";
        items.push_back(Item(kMenuGamma, static_cast<int>(i), text, code == s.params.GammaCorrection));
    }
    return items;
}

MenuItems PartitionItems(const CameraMenuSource& s) {
    if (!s.ex.HavePartition) return Unsupported(kMenuPartition, " Disable");
    MenuItems items;
    const int count = std::min(PartitionCountOf(s.ex), kMaxIndex);
    // Numbering starts at 1, so the index is the partition number itself: partition 5 is 0xAC05.
    // Index 0 is used by the Disable item.
    for (int n = 1; n <= count; ++n) items.push_back(Item(kMenuPartition, n, Format("Partition %03d", n), n == s.ex.Partition));
    return items;
}

MenuItem Sub(const char* text, MenuItems items, bool enabled = true) {
    MenuItem m;
    m.text = text;
    m.sub = std::move(items);
    m.enabled = enabled;
    return m;
}

// Sensitivity, gamma and partition return one placeholder item when the camera lacks them, so a
// filled list proves nothing and the source is asked again. The other lists are simply empty.
bool Supported(const MenuItems& items, const CameraMenuSource& s, UINT base) {
    if (base == kMenuSensitivity) return s.params.HaveGainLevel && !s.gains.empty();
    if (base == kMenuGamma) return s.params.HaveGammaCorrection && !s.gammas.empty();
    if (base == kMenuPartition) return s.ex.HavePartition != 0;
    return !items.empty();
}

}  // namespace

MenuItems BuildCameraMenu(const CameraMenuSource& s, UINT base) {
    switch (base) {
        case kMenuZoom: return ZoomItems(s);
        case kMenuLutGamma: return LutGammaItems(s);
        case kMenuLutBrightness: return LutStepItems(kMenuLutBrightness, s.lutBrightness);
        case kMenuLutContrast: return LutStepItems(kMenuLutContrast, s.lutContrast);
        case kMenuLutReset: return {Item(kMenuLutReset, 0, "LUT Reset")};
        case kMenuFrameRate: return FrameRateItems(s);
        case kMenuShutter: return ShutterItems(s);
        case kMenuResolution: return ResolutionItems(s);
        case kMenuTrigger: return TriggerItems(s);
        case kMenuSensitivity: return SensitivityItems(s);
        case kMenuGamma: return GammaItems(s);
        case kMenuPartition: return PartitionItems(s);
        case kMenuWhole: break;
        default: return {};
    }
    // Camera parameters can be chosen only from a live camera that is not busy; zoom and LUT items
    // do not depend on this.
    const bool settable = s.live && !s.busy;
    const auto param = [&](const char* text, UINT b) {
        MenuItems items = BuildCameraMenu(s, b);
        // Must be worked out before the items are moved into the sub-menu, since it looks at the
        // list.
        const bool supported = Supported(items, s, b);
        return Sub(text, std::move(items), settable && supported);
    };
    MenuItems menu;
    menu.push_back(Sub("Zoom Scale", ZoomItems(s)));
    // A default item, id 0 without text, is a separator.
    menu.push_back(MenuItem{});
    menu.push_back(Sub("LUT Gamma", LutGammaItems(s)));
    menu.push_back(Sub("LUT Contrast", LutStepItems(kMenuLutContrast, s.lutContrast)));
    menu.push_back(Sub("LUT Brightness", LutStepItems(kMenuLutBrightness, s.lutBrightness)));
    menu.push_back(Sub("LUT Reset", {Item(kMenuLutReset, 0, "LUT Reset")}));
    menu.push_back(MenuItem{});
    menu.push_back(param("Frame Rate", kMenuFrameRate));
    menu.push_back(param("Shutter", kMenuShutter));
    menu.push_back(param("Resolution", kMenuResolution));
    menu.push_back(param("Trigger", kMenuTrigger));
    menu.push_back(param("Sensitivity", kMenuSensitivity));
    menu.push_back(param("Gamma", kMenuGamma));
    {
        // Partition does not go through param, because it may also be chosen while the camera is
        // not live.
        MenuItems items = PartitionItems(s);
        menu.push_back(Sub("Partition", std::move(items), !s.busy && s.ex.HavePartition != 0));
    }
    // A live, idle camera: the separator after Partition becomes More...
    // (Open and Close are not offered); otherwise the menu ends there.
    if (settable) menu.push_back(MenuItem{kMenuMore, "More...", false, true, {}});
    return menu;
}

}  // namespace kdx::viewer
