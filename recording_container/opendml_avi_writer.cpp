// The writer of an AVI 2.0 save.
#include "recording_container/opendml_avi_writer.h"

#include <cerrno>
#include <chrono>
#include <utility>
#include <vector>

#include "recording_container/avi_codec_registry.h"
#include "recording_container/avi_frame_coder.h"
#include "recording_container/opendml_avi_option_dlg.h"
#include "recording_container/opendml_avi_source.h"

using zvc::avi::AviPicture;
using zvc::avi::AviStreamFormat;

// The codec of the stream and the buffers the thread works with.
struct COpenDMLAviWriter::Coder {
    std::unique_ptr<zvc::avi::AviFrameEncoder> encoder;
    // The picture headers given to the encoder point into these bytes, so they must not change
    // while the thread runs.
    std::vector<uint8_t> mediaType;  // the source's bitmap header and colour table
    VideoSample sample;
    std::vector<uint8_t> frame;
};

COpenDMLAviWriter::COpenDMLAviWriter() = default;

// Joins the thread first; destroying a std::thread that is still joinable would end the program.
COpenDMLAviWriter::~COpenDMLAviWriter() { Abandon(); }

// The source's atomic counter is read while the source exists; after TearDown the value copied
// from it answers.
int COpenDMLAviWriter::CurrentFrame() const {
    return source_ ? source_->CurrentFrame() : m_currentFrame;
}

// Builds the source, the encoder and the file in that order and starts the thread last, so Run
// finds all three ready. A failure on the way tears down what was built.
HRESULT COpenDMLAviWriter::Open() {
    if (!IsDirectX81OrLater()) return E_FAIL;
    Abandon();
    fileError_ = 0;
    if (m_data == nullptr || m_duration <= 0 || m_step < 1 || m_frames < 1) return E_FAIL;
    const zvc::avi::AviCodecInfo* codec = zvc::avi::AviCodecAt(m_codecNo);
    if (codec == nullptr) return E_FAIL;

    source_ = std::make_unique<CVideoSourceFilter>(*m_data, m_width, m_height, m_bitCount, m_frames, m_duration,
                                                   m_currentFrame, m_step);
    coder_ = std::make_unique<Coder>();
    coder_->mediaType = source_->Pin().GetMediaType();
    // The comma runs TearDown first and then returns E_FAIL.
    if (coder_->mediaType.empty()) return TearDown(), E_FAIL;

    // The codec takes the source's pictures: header and grey table.
    AVICOMPRESSOPTIONS options{};
    options.fccType = zvc::avi::kAviStreamTypeVideo;
    options.fccHandler = codec->fourCC;
    options.dwQuality = zvc::avi::AviQualityToOptions(m_quality);
    // The codec's state word serves as its key frame interval, as in the option window.
    options.dwKeyFrameEvery = m_state;
    options.dwFlags = AVICOMPRESSF_VALID;
    coder_->encoder = zvc::avi::MakeAviEncoder(options);
    const auto* header = reinterpret_cast<const BITMAPINFOHEADER*>(coder_->mediaType.data());
    AviPicture type;
    type.header = header;
    type.colours = m_bitCount == 8 ? reinterpret_cast<const RGBQUAD*>(coder_->mediaType.data() + sizeof *header)
                                   : nullptr;
    type.colourCount = m_bitCount == 8 ? 256 : 0;
    // Gives Begin a zeroed picture of full size to point at, as no frame has been loaded yet;
    // FillBuffer replaces the bytes.
    coder_->sample.data.assign(source_->Pin().BufferSize(), 0);
    type.bits = coder_->sample.data.data();
    AviStreamFormat format;
    if (!coder_->encoder || !coder_->encoder->Begin(type, format)) return TearDown(), E_FAIL;
    // One frame lasts `duration` 100-ns units.
    format.rate = 10000000;
    // Rate over scale is frames per second: a duration of 40000 gives 10000000 / 40000 = 250.
    format.scale = static_cast<uint32_t>(m_duration);

    file_ = std::make_unique<zvc::avi::AviRiffWriter>();
    errno = 0;
    if (!file_->Open(m_path, format, zvc::avi::AviForm::Extended, m_riffBorder)) {
        // Taken before TearDown, whose own calls could change errno. It was cleared before Open,
        // so 0 means no system error was reported.
        fileError_ = errno;
        return TearDown(), E_FAIL;
    }

    // Abandon above left stop_ set, and the thread would leave its loop at once if this were not
    // cleared before it starts.
    stop_ = false;
    finished_ = false;
    events_.clear();
    thread_ = std::thread([this] { Run(); });
    running_ = true;
    return S_OK;
}

// The thread's loop: fill a sample, encode it, write it, until the range ends, a step fails or
// stop_ is set. It posts at most one event, and none when stopped, which leaves the commit to
// Stop. It uses the coder, source and file without a lock, so they may be released only after a
// join.
void COpenDMLAviWriter::Run() {
    Coder& c = *coder_;
    while (!stop_.load()) {
        const HRESULT hr = source_->Pin().FillBuffer(c.sample);
        if (hr == S_FALSE) {
            // End of stream: the file is complete.
            errno = 0;
            const bool committed = file_->Commit();
            if (!committed) fileError_ = errno;
            Post(committed ? Event::Complete : Event::ErrorAbort);
            break;
        }
        AviPicture picture;
        picture.header = reinterpret_cast<const BITMAPINFOHEADER*>(c.mediaType.data());
        picture.bits = c.sample.data.data();
        bool key = true;
        // A failed load or encoding leaves fileError_ alone, since no file operation failed.
        if (FAILED(hr) || !c.encoder->Encode(picture, c.frame, key)) {
            Post(Event::ErrorAbort);
            break;
        }
        errno = 0;
        if (!file_->WriteFrame(c.frame.data(), c.frame.size(), key)) {
            fileError_ = errno;
            Post(Event::ErrorAbort);
            break;
        }
    }
    finished_ = true;
}

void COpenDMLAviWriter::Post(Event event) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        events_.push_back(event);
    }
    // Notified after the lock is let go, so the woken thread need not wait for the mutex.
    posted_.notify_all();
}

void COpenDMLAviWriter::WaitForEvent(uint32_t timeoutMs) {
    std::unique_lock<std::mutex> lock(mutex_);
    // The condition also catches an event posted before the wait began. The events stay queued for
    // PollEvents.
    posted_.wait_for(lock, std::chrono::milliseconds(timeoutMs), [this] { return !events_.empty(); });
}

HRESULT COpenDMLAviWriter::PollEvents(int* done) {
    if (done != nullptr) *done = 0;
    if (!running_) return E_FAIL;
    std::deque<Event> events;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // Swapping empties the queue in one short hold of the lock.
        events.swap(events_);
    }
    bool complete = false;
    bool error = false;
    for (Event e : events) {
        if (e == Event::Complete) complete = true;
        if (e == Event::ErrorAbort) error = true;
    }
    // Copied on every poll, before a completed save releases the source. On an error nothing is
    // torn down here; the caller still has to call Abandon.
    m_currentFrame = source_->CurrentFrame();
    if (error) return E_FAIL;
    if (complete) {
        if (done != nullptr) *done = 1;
        TearDown();
    }
    return S_OK;
}

HRESULT COpenDMLAviWriter::Stop() {
    if (!running_) return E_FAIL;
    stop_ = true;
    // From here on this thread alone uses the file, so its frame count is final. The frame in work
    // when the stop came is still finished.
    if (thread_.joinable()) thread_.join();
    m_currentFrame = source_->CurrentFrame();
    // The frames written so far make the file, unless the writer already
    // completed it or failed. A stop before the first frame writes nothing:
    // an earlier file of the name stays.
    bool ok = true;
    if (file_->IsOpen()) {
        if (file_->FramesWritten() > 0) {
            errno = 0;
            ok = file_->Commit();
            if (!ok) fileError_ = errno;
        } else {
            file_->Discard();
        }
    }
    {
        std::lock_guard<std::mutex> lock(mutex_);
        for (Event e : events_) {
            // An error posted but not yet polled fails the stop, even where the commit above
            // succeeded.
            if (e == Event::ErrorAbort) ok = false;
        }
        events_.clear();
    }
    TearDown();
    return ok ? S_OK : E_FAIL;
}

// Works before Open and when called again, as each member is checked first. fileError_ is kept so
// the save can still report the cause afterwards.
void COpenDMLAviWriter::Abandon() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
    if (file_ && file_->IsOpen()) file_->Discard();
    TearDown();
}

// The join comes before the resets because Run uses these objects, and the frame position is
// copied before its source goes.
void COpenDMLAviWriter::TearDown() {
    if (thread_.joinable()) {
        stop_ = true;
        thread_.join();
    }
    if (source_) m_currentFrame = source_->CurrentFrame();
    file_.reset();  // an uncommitted file is dropped with it
    coder_.reset();
    source_.reset();
    running_ = false;
}
