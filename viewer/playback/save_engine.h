// The save engine: downloads what the cameras hold in their recording
// memory and writes it to disk through CZvcData::Save, for the camera of
// the Data Save page or every selected camera, one or several memory
// partitions at a time.
//
// The pieces every save of a recording shares (the formats' extensions, the
// application of the save options and the composition of the folder and file
// names) are free functions here, so the automatic download after a
// recording and the viewer's re-save of an opened recording name and set up
// their saves exactly as the Data Save page does.
//
// No widgets: the engine reaches the camera window, the main window, the
// partition dialog, the message boxes and the Save button through
// SaveEngineHost.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "recording_container/zvc_records.h"
#include "viewer/shell/kdx_settings.h"
#include "viewer/shell/save_defaults.h"

class CZvcData;
class CZvcDataFromCamera;

namespace kdx::viewer {

// The format of a save: the FileFormat setting, the item data of the save
// pages' format lists and the format argument of CZvcData::Save.
enum FileFormatCode : int {
    kFormatBmp = 1,
    kFormatTiff = 2,
    kFormatJpeg = 3,
    kFormatRaw = 4,
    kFormatPnm = 5,
    kFormatAvi = 9,
    kFormatRaww = 11,
    kFormatPng = 12,
    kFormatQtif = 13,
};

// One entry of the save pages' format lists, in list order.
struct SaveFormatEntry {
    const char* label;
    int format;
};
// BMP, TIFF, JPEG, PNG, RAW, RAWW, AVI, QTIF.
const std::vector<SaveFormatEntry>& SaveFormatList();

// The file extension of a format (with its dot); for PNM it follows the bit
// depth of the recording's pictures. Empty for the codes without a format.
std::string SaveFileExtension(int format, int bitCount);

// The message that refuses `format` for a camera of `deviceType`, or empty
// when the camera supports it (only QTIF and RAWW are checked).
std::string SaveFormatRefusal(int format, uint32_t deviceType);

// The AVI play rate of a save: the AviFrameRate setting when it is not 0,
// else the frames per second matching the recording's playback period in
// ms (30 for a period outside the table).
int SaveAviPlayRate(int aviFrameRateSetting, int playPeriodMs);

// Sets the options of `format` on the recording (nothing for the formats
// without options).
void ApplySaveOptions(CZvcData& data, int format, const KdxSaveDefaults& options, const KdxSettings& settings);

// The rules of the names, from the settings.
struct SaveNameRules {
    bool createSubfolder = false;           // CreateSubfolder
    bool subfolderSameAsFilename = false;   // SubfolderSameAsFilename
    bool subfolderAddSequence = false;      // SubfolderAddSequenceNumber
    bool filenameAddSequence = false;       // FilenameAddSequenceNumber
    bool captionAddOnFilename = false;      // CaptionAddOnFilename
    static SaveNameRules FromSettings(const KdxSettings& settings);
};

// What a save writes: the sub-folder U (empty for none) and the base name B.
// `error` is set when no free sequence number is left or a sub-folder
// cannot be made.
struct SaveNames {
    std::string subfolder;
    std::string base;
    bool error = false;
};

// The highest sequence number a name search tries.
inline constexpr int kMaxSaveSequence = 9999;

// Composes the names of a save of camera `camera` (1-based) into `folder`
// with the recording's scene name and the camera's sub-folder name; the
// sequence numbers are the first free ones found by probing the disk.
// `extension` is the format's; `format` tells an AVI (one file) from an
// image sequence.
SaveNames ComposeSaveNames(const SaveNameRules& rules, const std::string& folder, const std::string& sceneName,
                           const std::string& cameraCaption, int camera, int format, const std::string& extension);

// The name of the analog board's wave data beside a save: "B.wvd".
std::string WaveDataFileName(const std::string& base);

// The box of a failed save of `recording`: "File save error !", with the
// cause the library could tell (a full or read-only disk, no permission, a
// title whose save cut short stands aside) on a second line.
std::string SaveErrorText(const CZvcData& recording);

// ---- The Data Save page's save ----

// The Save button's state caption while the engine runs.
enum class SaveButtonState { Idle, Setup, Downloading };

enum class SaveMessageIcon { Information, Exclamation };

// The view a camera's recording is shown in.
struct SaveViewState {
    int cameraNumber = 0;  // the camera shown in the view
    bool cursorLocked = false;
    int cursorX = 0;
    int cursorY = 0;
};

// What the engine needs of the viewer around it.
class SaveEngineHost {
public:
    virtual ~SaveEngineHost() = default;

    // A camera window exists and its panes are made.
    virtual bool CameraFrameReady() = 0;
    // Play command to the camera window (2 pauses).
    virtual void DispatchPlayCommand(unsigned code, int a, int b, int c) = 0;
    virtual KdxSettings GetSettings() = 0;
    virtual int FileFormat() = 0;
    virtual const KdxSaveDefaults& SaveOptions() = 0;
    // Camera n (1-based) or null.
    virtual CZvcDataFromCamera* GetCamera(int n) = 0;
    // The camera window shows every camera; how many.
    virtual bool MultiDisplay() = 0;
    virtual int FrameCameraCount() = 0;
    // The camera number of the selected entry of the page's camera list
    // (0 without one) and the page's "Cursor save" box.
    virtual int SelectedCamera() = 0;
    virtual bool CursorSaveChecked() = 0;
    // Runs the partition dialog for `camera` (1 for all cameras) over one
    // flag array per camera, each `*count` ints; the dialog may change
    // *count. True when closed with OK.
    virtual bool RunPartitionDialog(int camera, int* count, int** flags) = 0;
    virtual bool ApplyCameraParameter(int camera, int id, int value) = 0;
    virtual bool ApplyCameraParameterAll(int id, int value) = 0;
    // The single pane (camera 0) or the pane of camera n; false without one.
    virtual bool GetView(int camera, SaveViewState& view) = 0;
    virtual std::string GetCameraCaption(int n) = 0;
    // The main window's graph source bits (2 interface board, 4 CONTEC)
    // and the chosen board's file number.
    virtual int GraphSourceBits() = 0;
    virtual int AnalogBoardFileNumber() = 0;
    // The piezo bar's parameters when piezo control is on.
    virtual bool GetPiezoParams(PIEZO_PARAMS& params) = 0;
    // An analog board is open; its samples of a frame range saved as wave
    // data "name.wvd" in `folder` (1 on success).
    virtual bool AnalogBoardOpen() = 0;
    virtual int SaveAnalogBoardWaveData(const std::string& folder, const std::string& name, int recordRate,
                                        int start, int end, int step) = 0;
    virtual void ShowMessage(const std::string& text, SaveMessageIcon icon) = 0;
    // Caption state of the Save button (the page runs its timers) and the
    // arrow cursor.
    virtual void SetButtonState(SaveButtonState state) = 0;
    virtual void SetArrowCursor() = 0;
};

// The frames of one recording a save writes.
struct SaveFrameSpan {
    int first = 0;
    int last = 0;
    int step = 1;
};

// The handler of the Data Save page's Save button.
class CKDXSaveEngine {
public:
    explicit CKDXSaveEngine(SaveEngineHost& host) : host_(host) {}

    void OnSave();

    // What writing one recording came to: the CZvcData::Save result (1
    // saved, 0 error, 2 cancelled, 3 stopped) or one of these.
    static constexpr int kWriteNameError = -1;  // no free name, or no folder
    static constexpr int kWriteWaveError = -2;  // images saved, wave data not
    // Writes the frames of camera `number`'s recording as every save does:
    // the options of `format`, the names, the header's side data, the
    // frames, then the analog board's wave data of the same frames. The
    // Data Save page and the automatic download after a recording both
    // save through here.
    int WriteRecording(CZvcDataFromCamera& camera, int number, const KdxSettings& settings, const SaveFrameSpan& span,
                       int format, const std::string& extension);

    // The camera parameter that selects the memory partition.
    static constexpr int kParamPartition = 24;

private:
    enum class Outcome { Saved, Failed };
    void SaveOneCamera(const KdxSettings& settings, int step);
    void SaveAllCameras(const KdxSettings& settings, int step);
    // Runs the partition dialog over `cameras` zeroed flag arrays of `count`
    // ints; false (cleaned up, cancel reported) when no save follows.
    bool ChoosePartitions(int cameraArgument, int cameras, int& count);
    bool Marked(size_t camera, int partition) const;
    // One camera, one partition: pane 0 is the single pane.
    Outcome SaveRecording(CZvcDataFromCamera& camera, int paneCamera, const KdxSettings& settings, int step,
                          int format, const std::string& extension);
    // Idle caption, arrow cursor, arrays freed, then the message (if any).
    void Finish(const char* message, SaveMessageIcon icon);

    SaveEngineHost& host_;
    // One flag array per camera while the partition choice is made.
    std::vector<std::vector<int>> selection_;
};

}  // namespace kdx::viewer
