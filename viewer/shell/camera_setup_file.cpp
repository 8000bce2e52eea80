/*
 * Saves the setup of all cameras into one file and loads such a file back through the host. Tables
 * of member pointers and byte runs map settings and camera parameters to the words of a
 * KcsCameraRecord, so the order of the tables is the order in the file. Saving gathers one record
 * for each camera and writes the file only if all of them could be gathered. Loading checks
 * version and device type before it changes anything, applies the records camera by camera and
 * then takes the general options from the first one. Both work on a local copy of the settings and
 * hand it over in a single SetSettings call.
 */
#include "viewer/shell/camera_setup_file.h"

#include <bit>
#include <cstddef>
#include <cstring>
#include <fstream>
#include <iterator>
#include <span>
#include <string>
#include <vector>

#include "platform/replace_file.h"
#include "viewer/camera/auto_download_class.h"
#include "viewer/shell/camera_setup_record.h"
#include "viewer/shell/file_dialog_service.h"
#include "viewer/shell/ui_services.h"

namespace kdx::viewer {
namespace {

constexpr const char* kCaption = "KDX";
constexpr const char* kFilter = "KDX Camera Setup File (*.kcs, *.KCS)|*.kcs;*.KCS|";
constexpr const char* kSaveCompleted = "File save completed.   ";
constexpr const char* kSaveError = "File save error !";
constexpr const char* kTypesDiffer = "Can't open KCS file.\nThis camera types differ.";
constexpr const char* kOlderVersion = "Can't open KCS file.\nThis file was saved by an older version.";

// ---- Settings words of the record, in file order ----

using SettingsWord = int32_t KdxSettings::*;

// An entry's position is its index in KcsCameraRecord::general. Moving or inserting an entry
// changes the meaning of files already saved.
constexpr SettingsWord kGeneralWords[] = {
    &KdxSettings::AutoDownloadEnable,   &KdxSettings::LoopRec,
    &KdxSettings::SaveAlert,            &KdxSettings::CreateSubfolder,
    &KdxSettings::CaptionAddOnFilename, &KdxSettings::DirectStart,
    &KdxSettings::AviDivide,            &KdxSettings::PartitionAutoIncrement,
    &KdxSettings::AviFrameRate,         &KdxSettings::VerifyExistOpenFile,
    &KdxSettings::StopAutoIncrementAfterLast, &KdxSettings::SplitMode,
    &KdxSettings::OnLive,               &KdxSettings::MemoryPlayMode,
    &KdxSettings::RawBayerFileColorOpen, &KdxSettings::PartitionPackageDownload,
    &KdxSettings::IIPowerDialog,
};
constexpr SettingsWord kTextEmbeddingWords[] = {
    &KdxSettings::TextEmbedding,         &KdxSettings::TextEmbeddingMode,
    &KdxSettings::TextEmbeddingPosition, &KdxSettings::TextEmbeddingItems,
    &KdxSettings::TextEmbeddingCol,
};
constexpr SettingsWord kSaveFlagWords[] = {
    &KdxSettings::RawBayerSave,              &KdxSettings::SubfolderSameAsFilename,
    &KdxSettings::SubfolderAddSequenceNumber, &KdxSettings::FilenameAddSequenceNumber,
    &KdxSettings::SaveOverWriteCheck,        &KdxSettings::DisplayedFrameNumberSave,
};
constexpr SettingsWord kCursorWords[] = {
    &KdxSettings::CrossCursorView, &KdxSettings::CursorColorNormal, &KdxSettings::CursorColorLock,
};
// The general options a loaded file stores back (the split mode goes
// through the main frame).
constexpr SettingsWord kAppliedGeneralWords[] = {
    &KdxSettings::AutoDownloadEnable,   &KdxSettings::LoopRec,
    &KdxSettings::CreateSubfolder,      &KdxSettings::CaptionAddOnFilename,
    &KdxSettings::DirectStart,          &KdxSettings::AviDivide,
    &KdxSettings::PartitionAutoIncrement, &KdxSettings::SaveAlert,
    &KdxSettings::AviFrameRate,         &KdxSettings::VerifyExistOpenFile,
    &KdxSettings::StopAutoIncrementAfterLast,
};
// Zero-based position of SplitMode in kGeneralWords. It has to be changed by hand when an entry is
// inserted before it; the assertions below compare only lengths.
constexpr size_t kSplitModeIndex = 11;

// These stop a table and its record field from differing in length. Two swapped entries would
// still compile and would exchange their values in the file.
static_assert(std::size(kGeneralWords) == std::tuple_size_v<decltype(KcsCameraRecord::general)>);
static_assert(std::size(kTextEmbeddingWords) == std::tuple_size_v<decltype(KcsCameraRecord::textEmbedding)>);
static_assert(std::size(kSaveFlagWords) == std::tuple_size_v<decltype(KcsCameraRecord::saveFlags)>);
static_assert(std::size(kCursorWords) == std::tuple_size_v<decltype(KcsCameraRecord::cursor)>);

// N is deduced from both the table and the array, so a table can't be used with a record field of
// another length.
template <size_t N>
void GatherSettings(const KdxSettings& s, const SettingsWord (&table)[N], std::array<int32_t, N>& out) {
    for (size_t i = 0; i < N; ++i) out[i] = s.*table[i];
}
template <size_t N>
void ApplySettings(KdxSettings& s, const SettingsWord (&table)[N], const std::array<int32_t, N>& in) {
    for (size_t i = 0; i < N; ++i) s.*table[i] = in[i];
}

// ---- Parameter words of the record: runs of words of the camera's
// records, by byte offset and word count, in file order ----

struct WordRun {
    // In bytes from the start of the parameter record.
    size_t offset;
    // In 32-bit words, so a run of 3 covers 12 bytes.
    size_t words;
};

// Makes a run of one word, so the field has to be 4 bytes wide: CopyRuns moves exactly one int32_t
// for it.
#define KCS_PARAM(field) WordRun{offsetof(CAMERA_PARAMS, field), 1}
#define KCS_PARAM_EX(field) WordRun{offsetof(CAMERA_PARAMS_EX, field), 1}

// Bytes 224-1371: the words of the parameter pages, then the two-stage
// trigger and the first two colour-balance triples, then the external
// input and output modes.
constexpr WordRun kPageParams[] = {
    KCS_PARAM(RecordRate),
    KCS_PARAM(Resolution),
    KCS_PARAM(ShutterSpeed),
    KCS_PARAM(TriggerMode),
    KCS_PARAM(TriggerFrame),
    KCS_PARAM(RandomTriggerNumber),
    KCS_PARAM(ManualTriggerPosition),
    KCS_PARAM(RandomTriggerTimes),
    KCS_PARAM(MaxRandomTimes),
    KCS_PARAM(RandomManualPosition),
    KCS_PARAM(GammaCorrection),
    KCS_PARAM(GainLevel),
    KCS_PARAM(ExternalSyncMode),
    KCS_PARAM(ColorTemperature),
    KCS_PARAM(ExternalSyncInMode),
    KCS_PARAM(ExternalSyncOutMode),
    KCS_PARAM(SessionNumber),
    KCS_PARAM(CameraMode),
    KCS_PARAM(BlockMode),
    KCS_PARAM(BlockAreaStart),
    KCS_PARAM(BlockAreaEnd),
    KCS_PARAM(PlayRate),
    WordRun{offsetof(CAMERA_PARAMS, TwoStageTriggerInfo), 3},
    WordRun{offsetof(CAMERA_PARAMS, ColorBalance), 3},
    WordRun{offsetof(CAMERA_PARAMS, ColorBalance) + 12, 3},
    WordRun{offsetof(CAMERA_PARAMS, ExternalInMode), kCameraListCapacity},
    WordRun{offsetof(CAMERA_PARAMS, ExternalOutMode), kCameraListCapacity},
};
// Bytes 1372-2395: the colour-temperature and gain lists.
constexpr WordRun kBlockParams[] = {
    WordRun{offsetof(CAMERA_PARAMS, ColorTemperatureList), kCameraListCapacity},
    WordRun{offsetof(CAMERA_PARAMS, GainLevelList), kCameraListCapacity},
};
// Bytes 2396-2431.
constexpr WordRun kTailParams[] = {
    KCS_PARAM(MonitorOutMode), KCS_PARAM(EdgeEnhancementMode), KCS_PARAM(ZoomMode),
    KCS_PARAM(EnableTRVA),     KCS_PARAM(EnableIRIG),          KCS_PARAM(EnableRestrictionTime),
    KCS_PARAM(VariableChannel), KCS_PARAM(ColorTempUserCount), KCS_PARAM(ExternalSyncSecondMode),
};
// Bytes 2736-2743: one word of each record.
constexpr WordRun kWordParams[] = {KCS_PARAM(ParamsTail)};
// Kept apart from kWordParams because the two words come from different structures, although they
// lie next to each other in the file.
constexpr WordRun kWordParamsEx[] = {KCS_PARAM_EX(Partition)};
// Bytes 2804-2827.
constexpr WordRun kExParams[] = {
    KCS_PARAM_EX(DefectCorrection), KCS_PARAM_EX(CameraId),        KCS_PARAM_EX(RandomResetTrigger),
    KCS_PARAM_EX(SensorBitshift),   KCS_PARAM_EX(GeometricConvert), KCS_PARAM_EX(ShadingMode),
};

#undef KCS_PARAM
#undef KCS_PARAM_EX

// Adds up the words of a table at compile time. For the page table that is 22 single fields, three
// runs of 3 and two lists of kCameraListCapacity words.
template <size_t N>
constexpr size_t RunWords(const WordRun (&runs)[N]) {
    size_t total = 0;
    for (const WordRun& run : runs) total += run.words;
    return total;
}
// CopyRuns does no bounds check of its own. These assertions are what keeps its copies inside the
// record's arrays.
static_assert(RunWords(kPageParams) == std::tuple_size_v<decltype(KcsCameraRecord::cameraParams)>);
static_assert(RunWords(kBlockParams) == std::tuple_size_v<decltype(KcsCameraRecord::paramsBlock)>);
static_assert(RunWords(kTailParams) == std::tuple_size_v<decltype(KcsCameraRecord::paramsTail)>);
static_assert(RunWords(kWordParams) + RunWords(kWordParamsEx) ==
              std::tuple_size_v<decltype(KcsCameraRecord::paramsWords)>);
static_assert(RunWords(kExParams) == std::tuple_size_v<decltype(KcsCameraRecord::paramsEx)>);

// Copies the runs between a parameter record and the record's words, in
// either direction.
template <typename Params, size_t N>
void CopyRuns(Params& params, const WordRun (&runs)[N], std::span<int32_t> words, bool toParams) {
    // Copying bytes with memcpy lets one routine serve both structures without reading their
    // fields through a pointer of another type.
    auto* base = reinterpret_cast<unsigned char*>(&params);
    // Position on the record's side, in words. The words lie there without gaps while the fields
    // may be scattered: after a run of 1 and a run of 3 the next one starts at word 4, whatever
    // its offset.
    size_t at = 0;
    for (const WordRun& run : runs) {
        const size_t bytes = run.words * sizeof(int32_t);
        if (toParams)
            std::memcpy(base + run.offset, words.data() + at, bytes);
        else
            std::memcpy(words.data() + at, base + run.offset, bytes);
        at += run.words;
    }
}

// With toParams set, only the fields named in the tables are overwritten and the rest of both
// structures stays as passed in. A caller that loads therefore has to fill them from the camera
// first.
void CopyParams(CAMERA_PARAMS& params, CAMERA_PARAMS_EX& ex, KcsCameraRecord& record, bool toParams) {
    CopyRuns(params, kPageParams, record.cameraParams, toParams);
    CopyRuns(params, kBlockParams, record.paramsBlock, toParams);
    CopyRuns(params, kTailParams, record.paramsTail, toParams);
    // The first word of paramsWords belongs to CAMERA_PARAMS and the second to CAMERA_PARAMS_EX,
    // so the array is split between two calls.
    CopyRuns(params, kWordParams, std::span<int32_t>(record.paramsWords).first(1), toParams);
    CopyRuns(ex, kWordParamsEx, std::span<int32_t>(record.paramsWords).subspan(1), toParams);
    CopyRuns(ex, kExParams, record.paramsEx, toParams);
}

// ---- The look-up table: settings words, gamma times 10 ----

void GatherLut(const KdxSettings& s, int camera, std::array<int32_t, 9>& lut) {
    // Camera numbers start at 1 and the settings arrays at 0. The number isn't checked here; the
    // caller has to keep it within the arrays.
    const int i = camera - 1;
    // Gamma, contrast, brightness, each as red, green, blue. ApplyLutToSettings relies on the same
    // order: index 3 is the red contrast in both.
    lut = {s.GammaR[i],    s.GammaG[i],    s.GammaB[i],     s.ContrastR[i],  s.ContrastG[i],
           s.ContrastB[i], s.BrightnessR[i], s.BrightnessG[i], s.BrightnessB[i]};
}

// Changes the settings copy only. The camera gets the table later, when LoadCameraSetupFile calls
// SetLut.
void ApplyLutToSettings(KdxSettings& s, int camera, const std::array<int32_t, 9>& lut) {
    const int i = camera - 1;
    s.GammaR[i] = lut[0];
    s.GammaG[i] = lut[1];
    s.GammaB[i] = lut[2];
    s.ContrastR[i] = lut[3];
    s.ContrastG[i] = lut[4];
    s.ContrastB[i] = lut[5];
    s.BrightnessR[i] = lut[6];
    s.BrightnessG[i] = lut[7];
    s.BrightnessB[i] = lut[8];
}

// ---- The save defaults of the application ----

void GatherSaveDefaults(const KdxSaveDefaults& d, int32_t fileFormat, KcsCameraRecord& r) {
    r.fileFormat = {fileFormat, d.TiffCompression, d.JpegQuality};
    const AVICOMPRESSOPTIONS& o = d.AviOptions;
    // The pointers are the codec's memory and mean nothing in a file.
    r.aviOptions = {static_cast<int32_t>(o.fccType),         static_cast<int32_t>(o.fccHandler),
                    static_cast<int32_t>(o.dwKeyFrameEvery), static_cast<int32_t>(o.dwQuality),
                    static_cast<int32_t>(o.dwBytesPerSecond), static_cast<int32_t>(o.dwFlags),
                    0,                                       static_cast<int32_t>(o.cbFormat),
                    0,                                       static_cast<int32_t>(o.cbParms),
                    static_cast<int32_t>(o.dwInterleaveEvery)};
    r.saveDefaults = {d.PngCompression, d.PngDepth, d.RawwSide, d.OpenDmlCodecNo};
    // The 64-bit value is stored by its exact bits as two words, low half first: the bits
    // 0x3FF0000000000000 become 0 and 0x3FF00000.
    const auto bits = std::bit_cast<uint64_t>(d.OpenDmlQuality);
    r.openDmlQuality = {static_cast<int32_t>(static_cast<uint32_t>(bits)),
                        static_cast<int32_t>(static_cast<uint32_t>(bits >> 32))};
    r.openDmlState = {static_cast<int32_t>(d.OpenDmlState), 0, 0, 0};
}

// Builds the record of one camera from the host, the settings and the given parameters. The
// look-up table is taken from the settings, so the camera's current table must have been stored
// there before the call.
KcsCameraRecord GatherRecord(CameraSetupHost& host, const KdxSettings& s, int camera,
                             const CAMERA_PARAMS& cameraParams, const CAMERA_PARAMS_EX& cameraEx) {
    KcsCameraRecord r;
    GatherSettings(s, kGeneralWords, r.general);
    GatherSettings(s, kTextEmbeddingWords, r.textEmbedding);
    host.GetControlBarArea(&r.playArea[0], &r.playArea[1], &r.playArea[2]);
    GatherSaveDefaults(host.GetSaveDefaults(), host.GetFileFormat(), r);
    GatherSettings(s, kSaveFlagWords, r.saveFlags);
    r.selectDownload[0] = s.SelectDownload[camera - 1];
    // CopyParams works in both directions and so needs modifiable structures; the copies let the
    // parameters stay const for the caller.
    CAMERA_PARAMS params = cameraParams;
    CAMERA_PARAMS_EX ex = cameraEx;
    CopyParams(params, ex, r, false);
    r.caption = host.GetCaptionBlock(camera);
    GatherSettings(s, kCursorWords, r.cursor);
    GatherLut(s, camera, r.lut);
    // A camera without extended data gets 60 zero bytes, which also clears anything a failed read
    // may have left.
    if (!host.GetExtendedData(camera, r.extended)) r.extended.fill(0);
    return r;
}

// A file that can't be opened gives nullopt. An empty file gives an empty vector, and the header
// check decides about it.
std::optional<std::vector<uint8_t>> ReadWholeFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    // The extra parentheses around the first iterator are needed: without them the line would
    // declare a function.
    std::vector<uint8_t> data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) return std::nullopt;
    return data;
}

FileDialogRequest SetupFileRequest(bool save) {
    FileDialogRequest request;
    request.save = save;
    request.defaultExtension = "kcs";
    request.filter = kFilter;
    return request;
}

}  // namespace

// Returns 1 only after the file has been written. Without a camera window or cameras, or when the
// dialog is cancelled, it returns 0 silently; a failure after a path was chosen shows a message.
int SaveCameraSetupFile(CameraSetupHost& host) {
    if (!host.HasCameraWindow() || host.CameraCount() < 1) return 0;
    auto path = host.FileDialogs().Choose(SetupFileRequest(true));
    if (!path) return 0;

    const int count = host.CameraCount();
    KcsFile file;
    file.deviceType = host.DeviceType();
    KdxSettings settings = host.GetSettings();
    // With more cameras than the format can hold the loop doesn't run at all and the save is
    // reported as failed, instead of writing a shortened file.
    bool complete = count <= kKcsMaxCameras;
    for (int n = 1; complete && n <= count; ++n) {
        CAMERA_PARAMS params{};
        CAMERA_PARAMS_EX ex{};
        // One camera that is absent or can't be read makes the whole save fail, since a record's
        // position is the only thing that ties it to its camera number.
        if (!host.HasCamera(n) || !host.GetCameraParams(n, params, ex)) {
            complete = false;
            break;
        }
        // The camera's current table goes into the settings first.
        StoreCameraLut(settings, n, host.GetLut(n));
        file.cameras.push_back(GatherRecord(host, settings, n, params, ex));
    }
    // Also runs after a failed gather, so the tables read up to that point still reach the
    // application's settings.
    host.SetSettings(settings);

    if (complete) {
        const std::vector<uint8_t> bytes = SerializeKcsFile(file);
        // An empty result from SerializeKcsFile counts as a failure, and the chosen file is then
        // not touched.
        complete = !bytes.empty() && ReplaceFileContents(*path, bytes.data(), bytes.size());
    }
    if (!complete) {
        host.MessageBoxes().Show(kSaveError, kCaption, MB_OK | MB_ICONEXCLAMATION);
        return 0;
    }
    host.MessageBoxes().Show(kSaveCompleted, kCaption, MB_OK | MB_ICONINFORMATION);
    return 1;
}

// Returns 1 when the setup was applied. A file that can't be read or parsed ends with 0 and no
// message; an older version or another device type is explained to the user.
int LoadCameraSetupFile(CameraSetupHost& host) {
    if (!host.HasCameraWindow()) return 0;
    auto path = host.FileDialogs().Choose(SetupFileRequest(false));
    if (!path) return 0;

    auto data = ReadWholeFile(*path);
    if (!data) return 0;
    // The header is read on its own so that version and device type can be judged before the
    // records are parsed.
    auto header = ReadKcsHeader(*data);
    if (!header) return 0;
    if (header->version != kKcsVersion) {
        // Files of the earlier versions are known, but their records are
        // not read: the user is told why nothing was loaded.
        const bool older = header->version == 1000 || (header->version >= 2000 && header->version < kKcsVersion);
        // Version 1000 and those from 2000 up to just below kKcsVersion get the message. Any other
        // number, such as 1500 or one above kKcsVersion, ends silently.
        if (older) host.MessageBoxes().Show(kOlderVersion, kCaption, MB_OK | MB_ICONEXCLAMATION);
        return 0;
    }
    if (header->deviceType != host.DeviceType()) {
        host.MessageBoxes().Show(kTypesDiffer, kCaption, MB_OK | MB_ICONEXCLAMATION);
        return 0;
    }
    auto file = ParseKcsFile(*data);
    if (!file) return 0;

    KdxSettings settings = host.GetSettings();
    // Remembered so that it can be put back at the end. No path returns between here and there, so
    // the view isn't left in mode 0.
    const int viewMode = host.GetViewMode();
    host.SetViewMode(0);

    const int count = static_cast<int>(file->cameras.size());
    for (int n = 1; n <= count; ++n) {
        // A record whose camera isn't attached is skipped, and cameras beyond the last record keep
        // their setup.
        if (!host.HasCamera(n)) continue;
        KcsCameraRecord& record = file->cameras[static_cast<size_t>(n - 1)];
        CAMERA_PARAMS params{};
        CAMERA_PARAMS_EX ex{};
        // The current parameters are read first so that fields the file doesn't carry go back to
        // the camera unchanged.
        if (host.GetCameraParams(n, params, ex)) {
            CopyParams(params, ex, record, true);
            host.SetCameraParams(n, params, ex);
        }
        std::array<uint8_t, 60> current{};
        // The read serves only as a test: its data isn't used, but its success shows that the
        // camera has extended data to replace.
        if (host.GetExtendedData(n, current)) host.SetExtendedData(n, record.extended);
        // The table has to be in the settings first, because the next line makes the camera's
        // values from them.
        ApplyLutToSettings(settings, n, record.lut);
        host.SetLut(n, CameraLutFromSettings(settings, n));
        settings.SelectDownload[static_cast<size_t>(n - 1)] = record.selectDownload[0];
        // Cursor and text embedding words are shared by all cameras, so each pass overwrites the
        // one before and the last attached camera's record wins.
        ApplySettings(settings, kCursorWords, record.cursor);
        ApplySettings(settings, kTextEmbeddingWords, record.textEmbedding);
    }

    // The general options come from the first record.
    const KcsCameraRecord& first = file->cameras.front();
    // The two tables are in different order, so words are matched by member and the value is taken
    // at the file's index: SaveAlert is read from index 2 although it stands at 7 in the applied
    // list. Words outside that list, such as OnLive, stay as they are.
    for (size_t i = 0; i < std::size(kGeneralWords); ++i) {
        for (SettingsWord word : kAppliedGeneralWords)
            if (word == kGeneralWords[i]) settings.*word = first.general[i];
    }
    host.SetSettings(settings);
    host.SetSplitMode(first.general[kSplitModeIndex]);

    // Read again after the settings and split mode went out, so the steps below follow what the
    // host now holds.
    const KdxSettings now = host.GetSettings();
    if (AutoDownloadOn(now, static_cast<uint32_t>(host.DeviceType()))) host.ShowMemoryTimeline(1);
    host.SetLoopRec(now.LoopRec);
    host.UpdateControlBarRange();
    // The three values that GatherRecord took with GetControlBarArea; they are used from the first
    // record alone.
    host.SetControlBarArea(first.playArea[0], first.playArea[1], first.playArea[2]);
    // Put back only after all cameras and the control bar have their new values.
    host.SetViewMode(viewMode);
    host.ActivatePage(0);
    return 1;
}

}  // namespace kdx::viewer
