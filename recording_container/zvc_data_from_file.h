// CZvcDataFromFile: the recording container fed from saved files. It turns
// a set of image files or a recording described by a .cih header into the
// frame model, header and side data a camera recording has, so playback,
// display, caption burn-in and saves work on it unchanged.
//
// Source files by concern: zvc_data_from_file.cpp (construction, Init,
// Exit, the file list, image-sequence loads, sorts, on-memory load),
// zvc_data_from_file_cih.cpp (loading from a .cih header, numbering, side
// data), zvc_data_from_file_frames.cpp (reading one frame, display and
// save images, Bayer palette tables), zvc_data_from_file_save.cpp (Save),
// zvc_data_from_file_wave.cpp (wave data files; readers in wave_data_file.cpp),
// zvc_data_from_file_export.cpp (TRVA and IRIG export; writers in trva_export.cpp).
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/unique_fd.h"
#include "recording_container/trva_export.h"
#include "recording_container/wave_data_file.h"
#include "recording_container/zvc_data.h"

class LoadFolder;

class CZvcDataFromFile : public CZvcData {
public:
    // The export header of frames first..last from the recording's header
    // and side data, also used by the analog board exports.
    TrvaExportSource ExportSource(int first, int last) const;
    // Format code of a file whose extension names no format this container
    // reads: it differs from every real code, so such a file starts a list
    // of its own.
    static constexpr int kUnknownFormat = -1;

    CZvcDataFromFile();
    ~CZvcDataFromFile() override;

    // ---- Virtual operations of the container ----
    int SetDisplayImageData(int frame) override;
    int SetSaveImageData(int frame) override;
    int SetSave16BitImageData(int frame) override;
    int SetFrame(int) override { return 0; }  // no monitor output
    int IsLive() override { return 0; }
    int IsLiveThread() override { return 0; }
    int IsMultiLiveThread() override { return 0; }
    uint32_t IsKindOf() override { return 2; }
    // TRVA and IRIG export of frames first..last as a CSV sheet (1 written,
    // 2 stopped, 0 failed) or an ISO-type file set (1 or 0); -16 without
    // TRVA data. Both restore the default conversion at the end.
    int ExportTrvaIrigData(const char* path, int first, int last, int channels, int sheet) override;
    int ExportTrvaIsoTypeData(const char* path, int first, int last, int channels) override;

    // Saves as every recording does; with quarter turns the header's width
    // and height are exchanged for the save, and with re-save Bayer on the
    // frames are written undecoded with the palette beside them (0 when no
    // palette is loaded).
    int Save(const char* folder, const char* title, int start, int end, int step, int format,
             int makeSubfolder, const char* subfolder, int noQuestion, int showProgress,
             int zeroBased) override;
    // The palette of a raw Bayer re-save, from the loaded tables.
    int WriteSavePalette(const char* path, int format) override;

    // ---- Operations this class adds ----
    virtual int Exit();
    virtual int Init(HWND owner, HWND second);

    // ---- File list and loads (1 success, 0 failure) ----
    void RemoveFiles();
    void SortFiles();
    void SortFiles2();
    int LoadFiles(const char** names, int count, int sort, int progress);
    // An AVI file (plain or AVI 2.0) as the recording: 1, in on-memory
    // mode 3 after Cancel; 0 after error -10 (zvc_data_from_file_avi.cpp).
    int LoadAviFile(const char* path, int progress);
    int LoadCihFile(const char* path, int progress);
    // A binary (.wvb) or text (.txt) wave data file; frames are then its
    // images and frame reads do nothing. 1, or 0 (nothing posted).
    int LoadWaveDataFile(const char* path);
    // The sample buffer, for at least `size` bytes (null when none can be
    // had); a smaller need reuses the present one unless `force` is set.
    double* ReAllocateWaveBuffer(int size, int force);
    ADFILEHEADER* GetWaveDataInfo() { return &waveHeader_; }
    double* GetWaveDataBuff() { return waveBuffer_.empty() ? nullptr : waveBuffer_.data(); }
    // Fills the six Bayer tables from the palette file the header names
    // (in the header's folder); 0 unless the header marks raw Bayer data.
    int LoadBayerLut(const char* path);

    int GetFileFormat() const { return fileFormat_; }
    int GetNumberOfFiles() const { return static_cast<int>(files_.size()); }
    // The stored path of a frame's file; null outside the list.
    const char* GetFileName(int index) const;
    // The time code of the frame shown last, whatever frame is asked for.
    IRIGLIB_TIMECODE GetTimeCodeFromFrame(int, int) const { return currentTimeCode_; }
    IRIGLIB_TIMECODE GetCapturedIRIGTime() const { return currentTimeCode_; }
    int GetCihLoaded() const { return headerLoaded_; }
    int GetEnableIRIG() const { return irigEnabled_; }
    int GetEnableTRVA() const { return trvaEnabled_; }
    int IsWaveDataFile() const { return waveData_; }
    void SetVerifyExistFile(int on) { verifyExist_ = on; }
    int GetVerifyExistFile() const { return verifyExist_; }
    void SetReSaveStepOnOff(int on) { reSaveStepOn_ = on; }
    int GetReSaveStepOnOff() const { return reSaveStepOn_; }
    void SetReSaveStep(int step) { reSaveStep_ = step; }
    int GetReSaveStep() const { return reSaveStep_; }
    void SetReSaveBayer(int on) { reSaveBayer_ = on; }
    int GetReSaveBayer() const { return reSaveBayer_; }
    // The header's embedded TRVA data as loaded.
    const std::vector<BYTE>& GetTrvaOnHeader() const { return trvaOnHeader_; }

    // When set and the header marks raw Bayer data, RAW and RAWW frames are
    // demosaiced on load (the viewer sets it after LoadBayerLut succeeded).
    int bayerDecode_ = 0;

    // Format code of a file name by its extension (kUnknownFormat: none).
    static int FormatOfName(const std::string& name);

protected:
    // The TRVA block this recording's header held for the frame being saved.
    const BYTE* SavedFrameTrvaBlock() const override;

private:
    int LoadDataFromDevice(int frame) override;
    int Load16BitDataFromDevice(int frame) override;

    int AddFile(const char* path);
    int AddOnMemory(int index);
    // 1 (also after Stop), 3 after Cancel, 0 when a frame failed first;
    // `readFailed`, when given, tells whether a frame's read ended it.
    int LoadDataFromSequentialFiles(int first, int last, int progress, bool* readFailed = nullptr);
    // One load through the header (LoadCihFile's answers), or
    // kCihReadAgain when a picture failed while a commit moved the
    // recording's files: what stands once it is over is to be read again.
    static constexpr int kCihReadAgain = -1;
    // With `saved`, only the header a save of this recording committed is
    // loaded, else the load fails.
    int LoadCihRecording(const char* path, int progress, const CommittedHeader* saved = nullptr);
    // True when the folder open as `folderFd` is the one `saved` went into.
    static bool IsCommittedFolder(const CommittedHeader& saved, int folderFd);
    // True when the header read from the folder open as `folderFd`, as
    // `seen` with `bytes`, is the one `saved` tells.
    static bool IsCommittedHeader(const CommittedHeader& saved, int folderFd, const CihFileIdentity& seen,
                                  const CihFileDigest& bytes);
    // True when `saved` was committed in place of the header this
    // recording reads its frames beside (the same folder, the same name).
    bool SavedOverOwnHeader(const CommittedHeader& saved) const;
    // After a save committed `saved` (frames start, start + step, ... of
    // this recording): where it replaced the recording's own header, the
    // saved set, loaded lazily, becomes the recording, the picture shown
    // kept and the view's turn set to none (the saved pictures carry it);
    // where what stands is not the set saved, nothing is shown.
    void TakeSavedRecording(const CommittedHeader& saved, int start, int step);
    // Closes the header and folders a lazy load watches, once every frame
    // is in memory: frames read from files after it are read errors.
    void LetGoOfHeader();
    void LoadCihSideData(const std::string& folder);
    // Frame model, record rate and save step of `count` frames loaded
    // through the header.
    void SetCihFrameModel(int count);
    // Side data the header carries or names that is there.
    bool HasCihSideData() const;
    // Frame names a header-driven load lists, by what exists beside the
    // header in the folder open as `folderFd`; -1 when neither a frame
    // file nor side data exists, kNamesUnlisted when the folder could not
    // be listed whole.
    static constexpr int kNamesUnlisted = -2;
    int NamesToList(int folderFd, const std::string& base, const char* extension, int first) const;
    // Frames the side data of the recording `base` (folder and title) hold
    // a record for: TRVA and IRIG records in the header or in side files,
    // samples in the analog board files.
    uintmax_t SideDataFrames(const std::string& base) const;
    // The frame's time code from the IRIG data, when it has one.
    void UpdateTimeCode(int frame);
    // Reads a frame from the on-memory copy or its file; 1 or 0 after the
    // error message.
    int ShowOrLoad(int frame);
    void ApplyHeaderColorMatrix();
    // A frame's time code from the loaded IRIG data.
    IRIGLIB_TIMECODE FrameTimeCode(int frame) const;
    // The wave readers' resize callback (context: the recording).
    static int ResizeWaveBuffer(void* context, int bytes, double** buffer);

    // ---- AVI reading (zvc_data_from_file_avi.cpp) ----
    struct AviSource;
    // LoadAviFile once `folder` is held: it is let go once the file is
    // open, before frames are read into memory (the open file is read,
    // whatever a commit puts under its name since).
    int LoadAviFrames(const char* path, int progress, LoadFolder& folder);
    // 1, or 0 (after error -10 unless it hands over to the second path).
    int OpenAviFile(const char* path);
    int OpenODMLFile(const char* path);
    void CloseAviFile();
    void CloseODMLFile();
    // 1, or 0: error -10 on the first path, nothing posted on the second.
    int ReadAviFrame(int frame);
    int ReadODMLFrame(int frame);
    bool CopyAviFrame(int frame);
    // The recording's bitmap header and image buffer for the decoded
    // pictures; false when they cannot hold them.
    bool TakeAviPictureFormat(const AviSource& source);
    // File list, format, frame model and (unless a header is loaded)
    // header defaults of an AVI of `frames` frames.
    void SetAviRecording(const char* path, int frames);
    // The header of a recording loaded without one: cleared, rates of 30,
    // trigger mode 0, the time of now; IRIG, TRVA and wave data off.
    void SetDefaultHeader();

    int fileFormat_ = 0;
    std::vector<std::string> files_;
    int headerLoaded_ = 0;
    int irigEnabled_ = 0;
    std::vector<BYTE> trvaOnHeader_;
    int trvaEnabled_ = 0;
    int verifyExist_ = 0;
    int waveData_ = 0;
    std::vector<double> waveBuffer_;
    int64_t waveCapacity_ = 0;  // bytes
    ADFILEHEADER waveHeader_{};
    WaveRecord waveRecord_{};
    int reSaveStepOn_ = 0;
    int reSaveStep_ = 1;
    int reSaveBayer_ = 0;
    // 16-bit frames (RAWW, PNG deeper than 8 bits), narrowed through the
    // 16-to-8-bit offset when read.
    int deepFrames_ = 0;
    // Set while Save holds the header's width and height exchanged.
    int sizeSwappedForSave_ = 0;
    // The folder of the .cih being loaded: side files are found there.
    std::string cihFolder_;
    // The header a sequence was loaded through, as the load saw it: a
    // commit replacing the recording moves it first, so a frame read while
    // it still stands unchanged is the loaded recording's own. It is looked
    // at in the folder the load opened, by its name there.
    struct SeenHeader {
        kdx::UniqueFd folder;
        std::string name;
        // The header file the load read, kept open while the recording
        // reads its frames from files: no other file takes its inode number
        // meanwhile, so a file of its device and inode under the name is
        // this one. A load into memory lets go of it and of the folders.
        kdx::UniqueFd file;
        CihFileIdentity identity;
        // When `identity` was taken (the clock before the look): times
        // within the file system's tick of it may not show a change made
        // since, so the bytes are compared too until a later look.
        int64_t lookedNs = 0;
        // The digest of its bytes as loaded.
        CihFileDigest bytes;
        // When the folder's entries last changed, as seen before the header
        // was read and again whenever it stood unchanged since: a commit
        // moving the header (even one undone) changes the entries again, a
        // change of the header's times alone (a chmod, a touch, a hard link
        // made in another folder, a user attribute) does not.
        int64_t folderModifiedNs = 0;
        // A header opened through a link: the folder of the file the link
        // names, kept as the folder is, where the link names a regular file
        // directly; not kept (a chain of links), any change of the header's
        // times fails the read.
        bool linked = false;
        kdx::UniqueFd fileFolder;
        int64_t fileFolderModifiedNs = 0;
    };
    std::optional<SeenHeader> headerSeen_;
    // Keeps the header `name`, read from the folder open as `folderFd` as
    // `identity` and `bytes` with the folder's entries as of
    // `folderModifiedNs`, as the loaded recording's; false when the folder
    // cannot be kept open.
    bool KeepSeenHeader(int folderFd, const std::string& name, kdx::UniqueFd file, const CihFileIdentity& identity,
                        int64_t lookedNs, const CihFileDigest& bytes, int64_t folderModifiedNs);
    // When the entries of the folder open as `folderFd` last changed;
    // false when it cannot be looked at.
    static bool FolderModifiedNs(int folderFd, int64_t* ns);
    // The clock file times are stamped with, read before a look at the
    // header (SeenHeader::lookedNs).
    static int64_t HeaderClockNs();
    enum class HeaderLook {
        Unchanged,     // as seen (what the folders hold since is taken as seen)
        TooRecent,     // as seen, but its times fall within the file system's
                       // tick of the look: a change made since may not show
                       // in them, only in its bytes
        TimesChanged,  // the same file of the same size, its times changed
        Moved,         // gone, another file, or moved (by a commit, even one undone)
    };
    // Moved also once the load let go of the header (LetGoOfHeader).
    HeaderLook LookAtHeader();
    // When the folders' entries last changed, as looked at now.
    struct FolderTimes {
        bool known = false;
        int64_t folder = 0;
        int64_t fileFolder = 0;
    };
    FolderTimes FoldersNow() const;
    // Takes the folders' entries as `times` tells them as seen (the header
    // stood as loaded beside them).
    void TakeFoldersAsSeen(const FolderTimes& times);
    // True when the header is the same file, of the same size and bytes, as
    // loaded, and, where `foldersAsSeen` is set, the folders' entries are as
    // seen: `now` is its identity.
    bool HeaderBytesAsLoaded(bool foldersAsSeen, CihFileIdentity* now) const;
    bool FoldersAsSeen() const;
    // True while the loaded header stands: unchanged, or changed in its
    // times alone (its new times are then taken as seen). False when it is
    // gone, another file, written again or moved since (by a commit, even
    // one that was undone).
    bool HeaderStillSeen();
    // The picture of `frame` read from its file into the image buffer.
    int ReadFramePicture(int frame);
    // The picture of `frame` read again where the header's times changed
    // since it was seen (`timesChanged`) or are too recent to tell: under
    // the folder's lock held shared, while the header stands as the same
    // file with the bytes loaded (no commit is halfway under that lock, and
    // one undone has put the earlier pictures back); where the file system
    // keeps no such lock, only while the header stands so after the read
    // and, where its times changed, the folders' entries are as seen. Its
    // times are then taken as seen. 0 otherwise (a read error).
    int ReadFramePictureBesideChangedTimes(int frame, bool timesChanged);
    // The open AVI file (shared: the type is private to the AVI source).
    std::shared_ptr<AviSource> aviSource_;
    int aviOpen_ = 0;
    int aviOdmlOpen_ = 0;
    std::string aviFileName_;
    // Where the pixels start in a decompressed frame, in bytes.
    int pixelOffset_ = 0;
};
