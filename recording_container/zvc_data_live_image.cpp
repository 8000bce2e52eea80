// The live picture's double buffer: the camera transfer goes into a back
// buffer without the image lock, and only the exchange of the two buffers
// happens under it.
#include <new>

#include "recording_container/zvc_data.h"

namespace {

bool SameGeometry(const BITMAPINFOHEADER& a, const BITMAPINFOHEADER& b) {
    return a.biWidth == b.biWidth && a.biHeight == b.biHeight && a.biBitCount == b.biBitCount;
}

}  // namespace

int CZvcData::FillLiveImage(const std::function<int(BYTE* buffer)>& transfer) {
    std::lock_guard<std::mutex> fill(liveFillMutex_);
    size_t bytes = 0;
    BITMAPINFOHEADER geometry{};
    {
        auto lock = LockImage();
        if (!IsInit() || imageBuffer_.empty()) return 0;
        bytes = imageBuffer_.size();
        geometry = bmpInfo_.bmiHeader;
    }
    if (liveBackBuffer_.size() != bytes) {
        try {
            liveBackBuffer_.assign(bytes, 0);
        } catch (const std::bad_alloc&) {
            liveBackBuffer_ = {};
            return 0;
        }
    }
    const int result = transfer(liveBackBuffer_.data());
    if (!result) return result;
    auto lock = LockImage();
    if (IsInit() && imageBuffer_.size() == bytes && SameGeometry(bmpInfo_.bmiHeader, geometry))
        imageBuffer_.swap(liveBackBuffer_);
    return result;
}
