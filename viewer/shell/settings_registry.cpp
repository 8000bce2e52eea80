/*
 * Moves the settings record and the few values beside it between memory and the user's registry.
 * Plain integers go through an AppProfile, driven by tables that pair a section and a value name
 * with a field, so load and save walk the same rows. Floats, texts, the font, points and
 * rectangles go through registry keys opened directly. The load has to read the per-camera
 * integers before the binary values, since a missing rectangle or offset clears a word read
 * earlier. The save attempts each group of writes and then joins their results into one answer.
 */
#include "viewer/shell/settings_registry.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>

#include "platform/registry.h"
#include "viewer/shell/app_profile.h"

namespace kdx::viewer {

namespace {

// Sections are written relative to the profile root. AppProfile is given that root when it is
// constructed, while code that opens a RegKey itself needs Section() to put the root in front.
constexpr const char* kDefault = "General\\Default";
constexpr const char* kRecord = "General\\Record";
constexpr const char* kLut = "General\\Lut";
constexpr const char* kSpecial = "Special";
constexpr const char* kAutoDownload = "Special\\AutoDownload";
constexpr const char* kBrenta1024 = "Special\\Brenta1024";
constexpr const char* kDownload = "Special\\Download";
constexpr const char* kIIPower = "Special\\IIPower";
constexpr const char* kFocusMode = "Special\\FocusModeTimeOut";
constexpr const char* kGraph = "Graph";

// One integer of the record, stored under its name in a profile section;
// its default is the field's value in a fresh record.
struct IntValue {
    const char* section;
    const char* name;
    // A pointer to member lets one row serve several records: the load applies it to the target
    // and to a fresh record for the default, the save to the record it is given.
    int32_t KdxSettings::*field;
};

// Load and save loop over the same rows, so a new int32_t field of the record needs just one row
// here. The texts are the names in the user's registry: changing one, even an odd spelling such as
// OpendAnalogBoard, makes the stored value count as missing and the default come back. "Enable"
// occurs under two sections, so it is section and name together that must be unique.
const IntValue kIntValues[] = {
    {kDefault, "OnLive", &KdxSettings::OnLive},
    {kDefault, "CameraDevice", &KdxSettings::CameraDevice},
    {kDefault, "MemoryPlayMode", &KdxSettings::MemoryPlayMode},
    {kSpecial, "TriggerSymbolOnAVI", &KdxSettings::TriggerSymbolOnAVI},
    {kAutoDownload, "Enable", &KdxSettings::AutoDownloadEnable},
    {kAutoDownload, "LoopRec", &KdxSettings::LoopRec},
    {kBrenta1024, "PixelDefectsCompensation", &KdxSettings::PixelDefectsCompensation},
    {kDefault, "CreateSubfolder", &KdxSettings::CreateSubfolder},
    {kDefault, "CaptionAddOnFilename", &KdxSettings::CaptionAddOnFilename},
    {kDefault, "SplitMode", &KdxSettings::SplitMode},
    {kRecord, "DirectStart", &KdxSettings::DirectStart},
    {kDefault, "AviDivide", &KdxSettings::AviDivide},
    {kRecord, "PartitionAutoIncrement", &KdxSettings::PartitionAutoIncrement},
    {kDefault, "RawBayerSave", &KdxSettings::RawBayerSave},
    {kDefault, "SubfolderSameAsFilename", &KdxSettings::SubfolderSameAsFilename},
    {kDefault, "SubfolderAddSequenceNumber", &KdxSettings::SubfolderAddSequenceNumber},
    {kDefault, "FilenameAddSequenceNumber", &KdxSettings::FilenameAddSequenceNumber},
    {kDefault, "SaveOverWriteCheck", &KdxSettings::SaveOverWriteCheck},
    {kAutoDownload, "SaveAlert", &KdxSettings::SaveAlert},
    {kDefault, "AviFrameRate", &KdxSettings::AviFrameRate},
    {kDefault, "VerifyExistOpenFile", &KdxSettings::VerifyExistOpenFile},
    {kDefault, "RawBayerFileColorOpen", &KdxSettings::RawBayerFileColorOpen},
    {kDefault, "IIPowerDialog", &KdxSettings::IIPowerDialog},
    {kDefault, "CrossCursorView", &KdxSettings::CrossCursorView},
    {kDefault, "CursorColorNormal", &KdxSettings::CursorColorNormal},
    {kDefault, "CursorColorLock", &KdxSettings::CursorColorLock},
    {kDefault, "DisplayedFrameNumberSave", &KdxSettings::DisplayedFrameNumberSave},
    {kDefault, "PartitionPackageDownload", &KdxSettings::PartitionPackageDownload},
    {kDefault, "ShutterInfoMode", &KdxSettings::ShutterInfoMode},
    {kDefault, "RecordedFunc", &KdxSettings::RecordedFunc},
    {kDefault, "TextEmbedding", &KdxSettings::TextEmbedding},
    {kDefault, "TextEmbeddingMode", &KdxSettings::TextEmbeddingMode},
    {kDefault, "TextEmbeddingPosition", &KdxSettings::TextEmbeddingPosition},
    {kDefault, "TextEmbeddingItems", &KdxSettings::TextEmbeddingItems},
    {kDefault, "TextEmbeddingCol", &KdxSettings::TextEmbeddingCol},
    {kDefault, "SaveStepOnOff", &KdxSettings::SaveStepOnOff},
    {kDefault, "SaveStep", &KdxSettings::SaveStep},
    {kGraph, "OpendAnalogBoard", &KdxSettings::OpendAnalogBoard},
    {kRecord, "StopAutoIncrementAfterLast", &KdxSettings::StopAutoIncrementAfterLast},
    {kIIPower, "Base", &KdxSettings::IIPowerBase},
    {kIIPower, "Value1", &KdxSettings::IIPowerValue1},
    {kIIPower, "Value2", &KdxSettings::IIPowerValue2},
    {kIIPower, "Value3", &KdxSettings::IIPowerValue3},
    {kIIPower, "Value4", &KdxSettings::IIPowerValue4},
    {kIIPower, "ValueLock", &KdxSettings::IIPowerValueLock},
    {kIIPower, "Enable", &KdxSettings::IIPowerEnable},
    {kIIPower, "SelectLine", &KdxSettings::IIPowerSelectLine},
    {kIIPower, "LineWidth", &KdxSettings::IIPowerLineWidth},
    {kDefault, "SignalOfTriggerWaiting", &KdxSettings::SignalOfTriggerWaiting},
    {kDefault, "SignalOfTriggerWaitingZoomRate", &KdxSettings::SignalOfTriggerWaitingZoomRate},
};

// One per-camera integer, "<name><camera number>".
struct CameraValue {
    const char* section;
    const char* name;
    // Indexed by the camera number minus 1, while the registry name carries the number itself:
    // GammaR of camera 3 is element 2 and is stored as "GammaR3".
    CameraInts KdxSettings::*field;
};

// Rows are loaded for cameras 1..kKdxMaxCameras but saved only up to the camera count passed in.
// The Area words may still be set to 0 after this table is loaded, by LoadBinaryValues.
const CameraValue kCameraValues[] = {
    {kLut, "GammaR", &KdxSettings::GammaR},
    {kLut, "GammaG", &KdxSettings::GammaG},
    {kLut, "GammaB", &KdxSettings::GammaB},
    {kLut, "ContrastR", &KdxSettings::ContrastR},
    {kLut, "ContrastG", &KdxSettings::ContrastG},
    {kLut, "ContrastB", &KdxSettings::ContrastB},
    {kLut, "BrightnessR", &KdxSettings::BrightnessR},
    {kLut, "BrightnessG", &KdxSettings::BrightnessG},
    {kLut, "BrightnessB", &KdxSettings::BrightnessB},
    {kDownload, "SelectDownload", &KdxSettings::SelectDownload},
    {kIIPower, "Rate", &KdxSettings::Rate},
    {kIIPower, "Area", &KdxSettings::Area},
    {kIIPower, "AreaDisp", &KdxSettings::AreaDisp},
};

// The automatic-download word of each camera class.
struct ClassValue {
    const char* name;
    int32_t KdxSettings::*field;
};

// Each name is looked up twice, in the user's section and in the machine-wide key, so a change of
// spelling affects both.
const ClassValue kClassValues[] = {
    {"PCI-Series", &KdxSettings::AutoDownloadPciSeries},
    {"Brenta-Series", &KdxSettings::AutoDownloadBrentaSeries},
    {"Other", &KdxSettings::AutoDownloadOther},
};

// The std::string from to_string makes + join texts; adding the plain int would move the pointer
// instead.
std::string Numbered(const char* name, int camera) { return name + std::to_string(camera); }

std::string Section(const char* section) { return std::string(kKdxProfileKey) + "\\" + section; }

// A unit text into its 32-byte field: at most 31 characters and the end.
void CopyUnitText(char (&field)[32], const std::string& text) {
    // The field is passed by reference, so sizeof gives the whole array and the limit is 31. A
    // 40-character text keeps its first 31 characters and one zero byte; "V" takes 1 byte and 31
    // zeros, which leaves no rest of an older, longer text.
    size_t n = std::min(text.size(), sizeof field - 1);
    std::memcpy(field, text.data(), n);
    std::memset(field + n, 0, sizeof field - n);
}

// strnlen stops at 32, so a field filled to its last byte without a terminator is still read
// within its bounds.
std::string UnitText(const char (&field)[32]) { return std::string(field, strnlen(field, sizeof field)); }

void LoadGraphScales(KdxSettings& s) {
    const KdxSettings defaults;
    RegKey graph = RegKey::Create(HKEY_CURRENT_USER, Section(kGraph));
    if (!graph) {
        // These fixed values apply only when the key does not open. When it opens but a single
        // number is missing, that number comes from a fresh record instead; a missing unit is "V"
        // in both cases.
        s.YCoefficientUser1 = s.YCoefficientUser2 = 1.0f;
        s.YInterceptUser1 = s.YInterceptUser2 = 0.0f;
        CopyUnitText(s.YUnitCharUser1, "V");
        CopyUnitText(s.YUnitCharUser2, "V");
        return;
    }
    s.YCoefficientUser1 = graph.GetRecord<float>("YCoefficientUser1").value_or(defaults.YCoefficientUser1);
    s.YCoefficientUser2 = graph.GetRecord<float>("YCoefficientUser2").value_or(defaults.YCoefficientUser2);
    s.YInterceptUser1 = graph.GetRecord<float>("YInterceptUser1").value_or(defaults.YInterceptUser1);
    s.YInterceptUser2 = graph.GetRecord<float>("YInterceptUser2").value_or(defaults.YInterceptUser2);
    CopyUnitText(s.YUnitCharUser1, graph.GetString("YUnitCharUser1").value_or("V"));
    CopyUnitText(s.YUnitCharUser2, graph.GetString("YUnitCharUser2").value_or("V"));
}

// A key of the explicit key operations of the save, opened with create
// and all access. Whether what was written through it reached the file is
// told by Close: a key that cannot be created is skipped, unless it could
// not be written for want of room.
class SavedKey {
public:
    explicit SavedKey(const std::string& path) : key_(RegKey::Create(HKEY_CURRENT_USER, path)) {
        // Want of room counts as a failed write, while any other reason for not opening leaves
        // written_ true. Member initializers run before this body, so the false set here is not
        // overwritten by the initial true.
        if (!key_ && key_.Status() == ERROR_CANTWRITE) written_ = false;
    }
    explicit operator bool() const { return key_.IsOpen(); }
    RegKey* operator->() { return &key_; }
    // One failure sticks, as a later success cannot turn the flag back. The write is made in
    // evaluating the argument, so it is still attempted after an earlier failure.
    void Note(bool stored) { written_ = stored && written_; }
    // The key's Close stands first in the &&, so it runs even when a write has already failed.
    bool Close() { return key_.Close() && written_; }

private:
    RegKey key_;
    bool written_ = true;
};

bool SaveGraphScales(const KdxSettings& s) {
    SavedKey graph(Section(kGraph));
    if (graph) {
        graph.Note(graph->SetRecord("YCoefficientUser1", s.YCoefficientUser1));
        graph.Note(graph->SetRecord("YCoefficientUser2", s.YCoefficientUser2));
        graph.Note(graph->SetRecord("YInterceptUser1", s.YInterceptUser1));
        graph.Note(graph->SetRecord("YInterceptUser2", s.YInterceptUser2));
        std::string unit1 = UnitText(s.YUnitCharUser1);
        std::string unit2 = UnitText(s.YUnitCharUser2);
        // The length counts the characters without a terminator. LoadGraphScales does not need it:
        // it reads the text value alone.
        graph.Note(graph->SetDword("LenOfYUnitCharUser1", static_cast<uint32_t>(unit1.size())));
        graph.Note(graph->SetString("YUnitCharUser1", unit1));
        graph.Note(graph->SetDword("LenOfYUnitCharUser2", static_cast<uint32_t>(unit2.size())));
        graph.Note(graph->SetString("YUnitCharUser2", unit2));
    }
    // Stands outside the if, so a key that was refused for want of room still makes the result
    // false.
    return graph.Close();
}

void LoadBinaryValues(KdxSettings& s) {
    const KdxSettings defaults;
    if (RegKey general = RegKey::Create(HKEY_CURRENT_USER, Section(kDefault))) {
        s.lfTextEmbeddingFont = general.GetRecord<LOGFONTA>("lfTextEmbeddingFont").value_or(defaults.lfTextEmbeddingFont);
        // The bytes come from the registry as they are and may fill the whole name, so the last
        // character is forced to zero to give later readers an end.
        s.lfTextEmbeddingFont.lfFaceName[LF_FACESIZE - 1] = '\0';
        s.SignalOfTriggerWaitingPosition =
            general.GetRecord<POINT>("SignalOfTriggerWaitingPosition").value_or(defaults.SignalOfTriggerWaitingPosition);
    }
    // If this key does not open, the rectangles, offsets and Area words keep what they held before
    // the call.
    if (RegKey iiPower = RegKey::Create(HKEY_CURRENT_USER, Section(kIIPower))) {
        for (int camera = 1; camera <= kKdxMaxCameras; ++camera) {
            size_t i = static_cast<size_t>(camera - 1);
            // A safety area without its rectangle or offset is switched off.
            if (auto rect = iiPower.GetRecord<RECT>(Numbered("AreaRect", camera))) {
                s.AreaRect[i] = *rect;
            } else {
                s.AreaRect[i] = RECT{0, 0, 0, 0};
                s.Area[i] = 0;
            }
            // Tested apart from the rectangle: with a rectangle stored but no offset, the
            // rectangle is kept, the offset becomes 0,0 and the area is still off.
            if (auto offset = iiPower.GetRecord<POINT>(Numbered("AreaOffset", camera))) {
                s.AreaOffset[i] = *offset;
            } else {
                s.AreaOffset[i] = POINT{0, 0};
                s.Area[i] = 0;
            }
        }
    }
}

bool SaveBinaryValues(const KdxSettings& s, int cameraCount) {
    SavedKey general(Section(kDefault));
    if (general) {
        general.Note(general->SetRecord("lfTextEmbeddingFont", s.lfTextEmbeddingFont));
        general.Note(general->SetRecord("SignalOfTriggerWaitingPosition", s.SignalOfTriggerWaitingPosition));
    }
    SavedKey iiPower(Section(kIIPower));
    if (iiPower) {
        for (int camera = 1; camera <= cameraCount; ++camera) {
            size_t i = static_cast<size_t>(camera - 1);
            iiPower.Note(iiPower->SetRecord(Numbered("AreaRect", camera), s.AreaRect[i]));
            iiPower.Note(iiPower->SetRecord(Numbered("AreaOffset", camera), s.AreaOffset[i]));
        }
    }
    // Held in a variable so that both keys are closed whatever the first result is; for the same
    // reason the second Close stands left of the &&.
    const bool generalWritten = general.Close();
    return iiPower.Close() && generalWritten;
}

std::string CurrentDirectory() {
    // With the error_code overload a working directory that cannot be determined gives an empty
    // text instead of an exception, and SavePath then stays empty.
    std::error_code error;
    auto path = std::filesystem::current_path(error);
    return error ? std::string() : path.string();
}

}  // namespace

// An index other than 1 or 2 is treated like 0, so a stray stored 7 loads as code 1 and is saved
// next time as 0.
int32_t InterpolationCodeFromIndex(int32_t index) {
    switch (index) {
    case 1: return 2;
    case 2: return 4;
    default: return 1;
    }
}

// Undoes InterpolationCodeFromIndex for the codes 1, 2 and 4; another code, such as 3, is stored
// as index 0.
int32_t InterpolationIndexFromCode(int32_t code) {
    switch (code) {
    case 2: return 1;
    case 4: return 2;
    default: return 0;
    }
}

int LoadKdxSettings(KdxSettings& s, KdxAppStoredValues& stored) {
    const KdxSettings defaults;
    AppProfile profile(kKdxProfileKey);
    // The dot binds tighter than .*, so this reads as s.*(v.field). An index binds tighter too,
    // which is why the per-camera loop puts the member access in parentheses.
    for (const IntValue& v : kIntValues) s.*v.field = profile.GetInt(v.section, v.name, defaults.*v.field);

    s.SavePath = profile.GetString(kDefault, "SavePath", "");
    if (s.SavePath.empty()) s.SavePath = CurrentDirectory();

    // The class words: the user's own value, else the machine-wide default,
    // else off.
    RegKey machine = RegKey::Open(HKEY_LOCAL_MACHINE, kKdxMachineAutoDownloadKey, KEY_READ);
    for (const ClassValue& v : kClassValues) {
        // -1 stands for "missing", so a stored -1 also falls through to the machine-wide word.
        // With no user value and 1 in the machine-wide key the result is 1; if that key did not
        // open it is 0.
        int32_t value = profile.GetInt(kAutoDownload, v.name, -1);
        if (value == -1) value = machine ? static_cast<int32_t>(machine.GetDword(v.name).value_or(0)) : 0;
        s.*v.field = value;
    }
    machine.Close();

    stored.FileFormat = profile.GetInt(kDefault, "FileFormat", KdxAppStoredValues{}.FileFormat);
    for (const CameraValue& v : kCameraValues) {
        for (int camera = 1; camera <= kKdxMaxCameras; ++camera) {
            size_t i = static_cast<size_t>(camera - 1);
            (s.*v.field)[i] = profile.GetInt(v.section, Numbered(v.name, camera), (defaults.*v.field)[i]);
        }
    }
    LoadGraphScales(s);
    // Has to come after the per-camera loop: it sets Area to 0 for a camera without rectangle or
    // offset, and loading the Area row later would switch the area on again.
    LoadBinaryValues(s);

    const FocusModeTimeOut focusDefaults;
    stored.focusModeTimeOut.Enable = profile.GetInt(kFocusMode, "Enable", focusDefaults.Enable);
    stored.focusModeTimeOut.Time = profile.GetInt(kFocusMode, "Time", focusDefaults.Time);
    // The registry holds the index and the record the code, so the value is turned over here; a
    // missing value gives index 0 and so code 1.
    s.ResizeInterpolation = InterpolationCodeFromIndex(profile.GetInt(kDefault, "ResizeInterpolation", 0));
    return 1;
}

int SaveKdxSettings(const KdxSettings& s, const KdxAppStoredValues& stored, int cameraCount) {
    // Bounds the camera loops here and in SaveBinaryValues: a negative count writes no camera, and
    // a count that is too large stops at kKdxMaxCameras, the last camera the load fills.
    cameraCount = std::clamp(cameraCount, 0, kKdxMaxCameras);
    AppProfile profile(kKdxProfileKey);
    for (const IntValue& v : kIntValues) profile.WriteInt(v.section, v.name, s.*v.field);
    profile.WriteString(kDefault, "SavePath", s.SavePath);
    // These are the words as the load settled them, so a default taken from the machine-wide key
    // becomes the user's own value and is found first by later loads.
    for (const ClassValue& v : kClassValues) profile.WriteInt(kAutoDownload, v.name, s.*v.field);
    profile.WriteInt(kDefault, "FileFormat", stored.FileFormat);
    for (const CameraValue& v : kCameraValues) {
        for (int camera = 1; camera <= cameraCount; ++camera)
            profile.WriteInt(v.section, Numbered(v.name, camera), (s.*v.field)[static_cast<size_t>(camera - 1)]);
    }
    // The results are kept apart and joined at the end; chaining the calls with && would skip the
    // later writes after the first failure.
    const bool graphWritten = SaveGraphScales(s);
    const bool binaryWritten = SaveBinaryValues(s, cameraCount);
    profile.WriteInt(kFocusMode, "Enable", stored.focusModeTimeOut.Enable);
    profile.WriteInt(kFocusMode, "Time", stored.focusModeTimeOut.Time);
    profile.WriteInt(kDefault, "ResizeInterpolation", InterpolationIndexFromCode(s.ResizeInterpolation));
    // The single profile writes are not checked above. Close gives the result for them together,
    // so it has to follow the last WriteInt.
    const bool profileWritten = profile.Close();
    return graphWritten && binaryWritten && profileWritten ? 1 : 0;
}

}  // namespace kdx::viewer
