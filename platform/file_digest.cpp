/*
 * Streams a file's bytes into one of two digests chosen at construction; Add and Value branch on
 * the same kind, so the XXH3 state is used only where the constructor made it.
 */
#include "platform/file_digest.h"

#include <xxhash.h>

#include <new>

namespace kdx {

struct FileBytesDigest::Xxh3 {
    struct Free {
        void operator()(XXH3_state_t* state) const { XXH3_freeState(state); }
    };
    std::unique_ptr<XXH3_state_t, Free> state{XXH3_createState()};
};

FileBytesDigest::FileBytesDigest(Kind kind) : kind_(kind) {
    if (kind_ != Kind::kXxh3) return;
    xxh3_ = std::make_unique<Xxh3>();
    // Failing here spares Add and Value a null check.
    if (!xxh3_->state) throw std::bad_alloc();
    XXH3_128bits_reset(xxh3_->state.get());
}

FileBytesDigest::~FileBytesDigest() = default;

void FileBytesDigest::Add(const char* data, size_t size) {
    if (kind_ == Kind::kXxh3) {
        XXH3_128bits_update(xxh3_->state.get(), data, size);
    } else {
        fnv_.Add(data, size);
    }
}

Digest128 FileBytesDigest::Value() const {
    if (kind_ != Kind::kXxh3) return fnv_.Value();
    // Leaves the state unchanged, so more bytes may be added afterwards.
    const XXH128_hash_t h = XXH3_128bits_digest(xxh3_->state.get());
    return Digest128{h.high64, h.low64};
}

}  // namespace kdx
