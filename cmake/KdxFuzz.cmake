# KDX_BUILD_FUZZERS: the libFuzzer programs of fuzz/ (clang only). In such a
# build every target of the tree is compiled with coverage, address and
# undefined-behaviour checks, so that the libraries, simulated devices and
# plug-ins a fuzz program reaches are seen and checked as much as its own
# code, e.g.
#   scripts/install-deps --fuzz
#   CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja \
#     -DKDX_BUILD_FUZZERS=ON -DKDX_BUILD_TESTS=OFF -DKDX_BUILD_BENCH=OFF
option(KDX_BUILD_FUZZERS "Build the libFuzzer programs (needs clang)" OFF)

set(KDX_FUZZ_ENGINE OFF)
if(KDX_BUILD_FUZZERS)
  if(CMAKE_CXX_COMPILER_ID MATCHES Clang)
    set(KDX_FUZZ_ENGINE ON)
  else()
    message(WARNING "KDX_BUILD_FUZZERS needs clang; only the replay programs are built")
  endif()
endif()

if(KDX_FUZZ_ENGINE)
  if(KDX_SANITIZE)
    message(FATAL_ERROR "KDX_BUILD_FUZZERS brings its own checks; leave KDX_SANITIZE empty")
  endif()
  add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=undefined
    -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
  kdx_shared_sanitizer_runtime(asan)
  # The fuzzing engine's archive, linked after the program's objects:
  # -fsanitize=fuzzer would put the C++ library ahead of the shared
  # address-check run-time, which must be loaded first.
  execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=libclang_rt.fuzzer-${CMAKE_SYSTEM_PROCESSOR}.a
    OUTPUT_VARIABLE KDX_FUZZER_RUNTIME OUTPUT_STRIP_TRAILING_WHITESPACE)
endif()
