// For a test run as root: drops, while it lives, the capabilities that let
// root write past a folder's permission bits, for the calling thread (and
// the threads it starts from then on), so that the folder's own bits
// decide for root as for anybody. Put back when it goes.
#pragma once

#include <linux/capability.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstring>

namespace kdx::test {

class FolderBitsDecide {
public:
    FolderBitsDecide() {
        if (::syscall(SYS_capget, &header_, kept_) != 0) return;
        __user_cap_data_struct dropped[_LINUX_CAPABILITY_U32S_3];
        std::memcpy(dropped, kept_, sizeof dropped);
        for (const int cap : {CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH, CAP_FOWNER})
            dropped[cap / 32].effective &= ~(1u << (cap % 32));
        dropped_ = ::syscall(SYS_capset, &header_, dropped) == 0;
    }
    ~FolderBitsDecide() {
        if (dropped_) ::syscall(SYS_capset, &header_, kept_);
    }
    FolderBitsDecide(const FolderBitsDecide&) = delete;
    FolderBitsDecide& operator=(const FolderBitsDecide&) = delete;
    bool Dropped() const { return dropped_; }

private:
    __user_cap_header_struct header_{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct kept_[_LINUX_CAPABILITY_U32S_3] = {};
    bool dropped_ = false;
};

}  // namespace kdx::test
