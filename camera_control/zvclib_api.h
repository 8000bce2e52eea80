// What ZvcLib exports. The library is built with hidden visibility; the
// classes and functions a program calls carry ZVCLIB_API, everything else
// stays inside the library (tests reach it through camera_control_objects).
#pragma once

#define ZVCLIB_API __attribute__((visibility("default")))
