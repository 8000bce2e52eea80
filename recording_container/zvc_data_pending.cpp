// Operations of the recording container that the savers of the library
// provide. Until they do, each answers 0 with the error code -16 stored
// (nothing posted).
#include "recording_container/zvc_data.h"

namespace {
// Code stored by an operation that is not provided yet.
constexpr int kNotProvided = -16;
}  // namespace

int CZvcData::SaveFile(const char*, int, int, int) {
    errorCode_.store(kNotProvided);
    return 0;
}

int CZvcData::SaveBmpFile(const char*) {
    errorCode_.store(kNotProvided);
    return 0;
}

int CZvcData::SaveJpegFile(const char*, int) {
    errorCode_.store(kNotProvided);
    return 0;
}

int CZvcData::SavePnmFile(const char*, int) {
    errorCode_.store(kNotProvided);
    return 0;
}

int CZvcData::SaveRawFile(const char*) {
    errorCode_.store(kNotProvided);
    return 0;
}

int CZvcData::SaveQtifFile(const char*, unsigned char*, unsigned char*, unsigned char*) {
    errorCode_.store(kNotProvided);
    return 0;
}
