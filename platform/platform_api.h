// What kdx_platform exports. The library is built with hidden visibility;
// the services the modules, the libraries and the program call are declared
// between KDX_PLATFORM_API_BEGIN and KDX_PLATFORM_API_END (or carry
// KDX_PLATFORM_API), so only they leave it.
#pragma once

#define KDX_PLATFORM_API __attribute__((visibility("default")))
#define KDX_PLATFORM_API_BEGIN _Pragma("GCC visibility push(default)")
#define KDX_PLATFORM_API_END _Pragma("GCC visibility pop")
