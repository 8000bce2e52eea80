// A folder listing that fails partway, as a disk that fails under a folder
// does: a test program linked with this library stands in for readdir and
// readdir64, and the planned entry read answers no entry with errno EIO.
// Every listing of the process counts (the platform's, the recording
// container's, the C++ library's), on every thread.
#pragma once

namespace kdx::testing {

// The `read`-th entry read from now on fails; 0 fails none and stops the
// count. Each call starts the count again.
void FailListingReadAt(int read);
// Entries read since the last FailListingReadAt that planned a failure.
int ListingReads();

}  // namespace kdx::testing
