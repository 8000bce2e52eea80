/*
 * Runs a simulated camera on one worker thread that takes messages from the link, has the head
 * execute them and sends back a reply and, when the head accepts the command, a data block.
 * Callers arm counters that spoil coming replies or blocks; these and the last upload are shared
 * with the worker under mutex_.
 */
#include "simulated/gige_camera/gige_head_camera.h"

#include <algorithm>

#include "modules/gige/geth_command_frame.h"

namespace kdx::sim {

namespace {

constexpr uint16_t kTableUpload = 187;
constexpr uint32_t kPollMs = 20;

}  // namespace

GigeHeadCamera::GigeHeadCamera(const GigeCameraConfig& config) : link_(config), head_(config.head) {}

GigeHeadCamera::~GigeHeadCamera() { Stop(); }

// The link starts first, so its failure leaves no thread behind. Call Stop before starting again,
// because assigning over a joinable std::thread ends the process.
bool GigeHeadCamera::Start(std::string& error) {
    if (!link_.Start(error)) return false;
    stop_ = false;
    thread_ = std::thread([this] { Run(); });
    return true;
}

// The worker is joined before the link stops, so Serve finishes its sends on a link that is still
// up.
void GigeHeadCamera::Stop() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
    link_.Stop();
}

void GigeHeadCamera::ReplyWrongSize(int count) {
    std::lock_guard<std::mutex> lock(mutex_);
    wrongSize_ = count;
}

void GigeHeadCamera::ReplyWrongCode(int count) {
    std::lock_guard<std::mutex> lock(mutex_);
    wrongCode_ = count;
}

void GigeHeadCamera::BlockWrongSize(int count, int32_t change) {
    std::lock_guard<std::mutex> lock(mutex_);
    wrongBlocks_ = count;
    blockChange_ = change;
}

std::vector<uint8_t> GigeHeadCamera::LastUpload() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return lastUpload_;
}

void GigeHeadCamera::Run() {
    while (!stop_) {
        if (!link_.WaitForMessages(1, kPollMs)) continue;
        for (const auto& message : link_.TakeMessages()) Serve(message);
    }
}

void GigeHeadCamera::Serve(const std::vector<uint8_t>& message) {
    HeadCommand command;
    if (message.size() == kGEthCommandFrameBytes) {
        const GEthCommandFrame f = DecodeGEthCommandFrame(std::span<const uint8_t, kGEthCommandFrameBytes>(
            message.data(), kGEthCommandFrameBytes));
        command = HeadCommand{static_cast<uint16_t>(f.code), f.param1, f.param2};
    } else if (message.size() >= kGEthPayloadHeaderBytes &&
               (uint32_t(message[0]) << 8 | message[1]) == kTableUpload) {
        command = HeadCommand{kTableUpload, 0, 0};
        // Stored before the head executes the command, so LastUpload shows the payload even if the
        // head refuses it.
        std::lock_guard<std::mutex> lock(mutex_);
        lastUpload_.assign(message.begin() + kGEthPayloadHeaderBytes, message.end());
    } else {
        return;  // not a command: no answer
    }
    const std::optional<HeadCommand> reply = head_.Execute(command);
    if (!reply) return;
    GEthCommandFrame frame{reply->code, reply->a, reply->b};
    bool wrongSize = false;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (wrongCode_ > 0) {
            // Each spoiled reply uses up one count, wrong codes first. The flipped bit turns code
            // 64 into 0, but reply->code stays intact for the check below, so the data block still
            // follows.
            --wrongCode_;
            frame.code ^= 0x40;
        } else if (wrongSize_ > 0) {
            --wrongSize_;
            wrongSize = true;
        }
    }
    const auto encoded = EncodeGEthCommandFrame(frame);
    std::vector<uint8_t> bytes(encoded.begin(), encoded.end());
    // The whole code word goes back, high half included.
    bytes[2] = static_cast<uint8_t>(frame.code >> 24);
    bytes[3] = static_cast<uint8_t>(frame.code >> 16);
    if (wrongSize) bytes.resize(20, 0);
    if (!link_.SendMessage(bytes)) return;
    // A command the head refused (answered with another code) sends no data.
    if (reply->code != HeadReplyCode(command.code)) return;
    CameraOutput output = CameraHeadOutput(head_, selection_, command, FrameSendRule::kUnlessRecords);
    if (output.bytes.empty()) return;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (wrongBlocks_ > 0) {
            --wrongBlocks_;
            // The 64-bit sum cannot overflow, and the floor of 1 keeps the block from vanishing:
            // 100 bytes with a change of -200 go out as 1 byte.
            const int64_t size = std::max<int64_t>(1, int64_t(output.bytes.size()) + blockChange_);
            output.bytes.resize(static_cast<size_t>(size), 0);
        }
    }
    link_.SendMessage(output.bytes);
}

std::vector<std::unique_ptr<GigeHeadCamera>> StartGigeHeadCameras(const std::vector<GigeEntry>& entries,
                                                                  std::string& error) {
    std::vector<std::unique_ptr<GigeHeadCamera>> cameras;
    for (const GigeEntry& entry : entries) {
        auto camera = std::make_unique<GigeHeadCamera>(GigeCameraConfigFrom(entry));
        // Returning an empty list destroys the cameras already started, and their destructors stop
        // them.
        if (!camera->Start(error)) return {};
        cameras.push_back(std::move(camera));
    }
    return cameras;
}

}  // namespace kdx::sim
