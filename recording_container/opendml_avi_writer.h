// The writer of an AVI 2.0 save: a writer thread takes the samples of the
// frame source, compresses them with the chosen codec of the registry (0:
// none) and writes them as one extended (multi-RIFF) AVI file. The file is
// written under a temporary name and renamed onto the path when complete.
// The calling thread polls for completion, or stops the writer early.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "platform/win_types.h"
#include "recording_container/avi_riff_writer.h"

class CZvcData;
class CVideoSourceFilter;

class COpenDMLAviWriter {
public:
    COpenDMLAviWriter();
    ~COpenDMLAviWriter();
    COpenDMLAviWriter(const COpenDMLAviWriter&) = delete;
    COpenDMLAviWriter& operator=(const COpenDMLAviWriter&) = delete;

    // Sets up source, codec and file and starts the writer thread. Fails
    // without the media layer, with an unknown codec, a picture the source
    // or codec cannot take, or a file that cannot be made.
    HRESULT Open();
    // Reads the waiting events without waiting: `done` becomes 1 once the
    // last frame is written and the file complete (the writer is then torn
    // down). Fails when the writer reported an error, or when it is not
    // running.
    HRESULT PollEvents(int* done);
    // Sleeps until the writer has an event to read (it completed or failed)
    // or timeoutMs have passed.
    void WaitForEvent(uint32_t timeoutMs);
    // Stops the writer early and completes the file with the frames
    // written so far.
    HRESULT Stop();
    // Stops the writer and drops the file (Cancel): the path stays as it was.
    void Abandon();
    // The errno of the file operation that failed the save (a full disk's
    // ENOSPC, say), on whichever thread it failed; 0 where none did.
    int FileError() const { return fileError_.load(); }

    // Fields, set before Open.
    std::string m_path;
    int m_width = 0;
    int m_height = 0;
    int m_frames = 0;          // end - start + 1
    int64_t m_duration = 0;    // 100-ns units per frame
    int m_bitCount = 0;
    CZvcData* m_data = nullptr;
    int m_currentFrame = 0;    // first frame, then follows the source
    int m_codecNo = 0;
    double m_quality = 1.0;
    uint32_t m_state = 0;
    int m_step = 1;
    // A part of the file is closed before it grows beyond this many bytes.
    uint64_t m_riffBorder = zvc::avi::AviRiffWriter::kDefaultRiffBorder;

    // The source's position while the writer runs (any thread).
    int CurrentFrame() const;

private:
    enum class Event { Complete, ErrorAbort };

    void Run();
    void Post(Event event);
    void TearDown();

    std::unique_ptr<CVideoSourceFilter> source_;
    std::unique_ptr<zvc::avi::AviRiffWriter> file_;
    struct Coder;
    std::unique_ptr<Coder> coder_;
    std::thread thread_;
    std::atomic<bool> stop_{false};
    std::atomic<bool> finished_{false};
    std::atomic<int> fileError_{0};
    std::mutex mutex_;
    std::deque<Event> events_;
    std::condition_variable posted_;
    bool running_ = false;
};
