// The on-memory store: copies of a recording's frames (image, 16-bit image
// and an 80-byte header record per frame) kept in memory blocks, one entry
// per inner frame, so that downloads and file loads can hold a whole range.
// Used on the user-interface thread only.
#include <new>

#include "recording_container/zvc_data.h"

void CZvcData::SetUseOnMemory(int on) {
    onMemory_ = on;
    if (!on) {
        for (auto& blocks : onMemoryBlocks_) std::vector<GlobalMemoryBlock>().swap(blocks);
    }
}

void CZvcData::ClearOnMemoryData() {
    for (auto& blocks : onMemoryBlocks_) blocks.clear();
    cachedFrameCount_ = 0;
    headerRecordsHeld_ = 0;
}

GlobalMemoryBlock* CZvcData::GetOnMemoryBlock(OnMemoryArray array, int frame) {
    if (array < kOnMemoryImage || array > kOnMemoryRecord || frame < 0) return nullptr;
    auto& blocks = onMemoryBlocks_[static_cast<size_t>(array)];
    if (static_cast<size_t>(frame) >= blocks.size()) return nullptr;
    return &blocks[static_cast<size_t>(frame)];
}

GlobalMemoryBlock* CZvcData::ReserveOnMemoryBlock(OnMemoryArray array, int frame) {
    if (array < kOnMemoryImage || array > kOnMemoryRecord || frame < 0) return nullptr;
    auto& blocks = onMemoryBlocks_[static_cast<size_t>(array)];
    if (static_cast<size_t>(frame) >= blocks.size()) {
        try {
            blocks.resize(static_cast<size_t>(frame) + 1);
        } catch (const std::bad_alloc&) {
            return nullptr;
        }
    }
    return &blocks[static_cast<size_t>(frame)];
}

int CZvcData::GetOnMemoryCount(OnMemoryArray array) const {
    if (array < kOnMemoryImage || array > kOnMemoryRecord) return 0;
    return static_cast<int>(onMemoryBlocks_[static_cast<size_t>(array)].size());
}
