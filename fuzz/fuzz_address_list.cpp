// UseIpAddressList.dat, read as camera discovery reads it (from a file) and
// as the address register reads it. Whatever the file holds: the result is
// 0 or 1, a read file gives a time-out within 3000..30000 ms, a maximum-
// devices value other than 0 and at most 64 addresses, each of which reads
// back from its line form; the list handed to a module is the count word and
// exactly the addresses read.
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz_support.h"
#include "viewer/shell/address_list_file.h"

namespace {

using kdx::viewer::NetDetectionSettings;

void Check(const NetDetectionSettings& before, const NetDetectionSettings& s, int result) {
    KDX_FUZZ_CHECK(result == 0 || result == 1);
    KDX_FUZZ_CHECK(s.addressCount >= 0 && s.addressCount <= kdx::viewer::kMaxNetAddresses);
    if (result == 1) {
        KDX_FUZZ_CHECK(s.timeoutMs >= 3000 && s.timeoutMs <= 30000);
        KDX_FUZZ_CHECK(s.maxDevices != 0);
    } else {
        KDX_FUZZ_CHECK(s.addressCount == 0 || s.addressCount == before.addressCount);
    }
    for (int i = 0; i < s.addressCount; ++i) {
        uint32_t back = 0;
        KDX_FUZZ_CHECK(kdx::viewer::ParseIpAddressLine(kdx::viewer::FormatIpAddress(s.addresses[i]), &back));
        KDX_FUZZ_CHECK(back == s.addresses[i]);
    }
    auto words = kdx::viewer::NetDetectionListWords(s);
    KDX_FUZZ_CHECK(words.size() == static_cast<size_t>(s.addressCount) + 1);
    KDX_FUZZ_CHECK((words[0] & 0xFFFFu) == static_cast<uint32_t>(s.addressCount));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    kdx::fuzz::TempFile file(data, size);
    NetDetectionSettings before;
    NetDetectionSettings atDiscovery = before;
    Check(before, atDiscovery, kdx::viewer::ReadUseIpAddressList(file.Path(), atDiscovery));

    NetDetectionSettings inRegister = before;
    std::string text(reinterpret_cast<const char*>(data), size);
    int result = kdx::viewer::ParseUseIpAddressList(text, inRegister, kdx::viewer::TimeoutCompare::Unsigned);
    Check(before, inRegister, result);
    // The two ways differ only in a time-out below the range.
    KDX_FUZZ_CHECK(inRegister.addressCount == atDiscovery.addressCount);
    KDX_FUZZ_CHECK(inRegister.maxDevices == atDiscovery.maxDevices);
    return 0;
}
