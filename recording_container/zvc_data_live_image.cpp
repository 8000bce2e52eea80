// The live picture's double buffer: the camera transfer goes into a back
// buffer without the image lock, and only the exchange of the two buffers
// happens under it.
#include <algorithm>
#include <new>

#include "recording_container/zvc_data.h"

namespace {

bool SameGeometry(const BITMAPINFOHEADER& a, const BITMAPINFOHEADER& b) {
    return a.biWidth == b.biWidth && a.biHeight == b.biHeight && a.biBitCount == b.biBitCount;
}

}  // namespace

int CZvcData::FillLiveImage(const std::function<int(BYTE* buffer)>& transfer, size_t transferBytes) {
    std::lock_guard<std::mutex> fill(liveFillMutex_);
    size_t bytes = 0;
    BITMAPINFOHEADER geometry{};
    {
        auto lock = LockImage();
        if (!IsInit() || imageBuffer_.empty()) return 0;
        bytes = imageBuffer_.size();
        geometry = bmpInfo_.bmiHeader;
    }
    // The source writes its whole picture, whatever the buffer's size.
    const size_t backBytes = std::max(bytes, transferBytes);
    if (liveBackBuffer_.size() != backBytes) {
        try {
            liveBackBuffer_.assign(backBytes, 0);
        } catch (const std::bad_alloc&) {
            liveBackBuffer_ = {};
            return 0;
        }
    }
    const int result = transfer(liveBackBuffer_.data());
    if (!result) return result;
    auto lock = LockImage();
    if (IsInit() && imageBuffer_.size() <= backBytes && SameGeometry(bmpInfo_.bmiHeader, geometry))
        imageBuffer_.swap(liveBackBuffer_);
    return result;
}
