// The process-wide camera-busy flag: the camera parameter setters hold it
// at 1 while they talk to a camera, and the live threads skip a frame while
// it is 1. A skip signal, not a lock.
#pragma once

#include <atomic>

std::atomic<int>& ZvcCameraBusyFlag();
