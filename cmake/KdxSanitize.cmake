# KDX_SANITIZE: builds every target of the tree with the compiler's
# run-time checks, for a test run outside the CI's time budget
# (scripts/sanitize):
#   -DKDX_SANITIZE=address,undefined   memory errors and undefined behaviour
#   -DKDX_SANITIZE=thread              data races
# Empty (the default) builds without them. A check that fires stops the
# program, so a test with a finding fails.

# kdx_shared_sanitizer_runtime(<asan|tsan>)
# clang links its sanitizer run-time statically into programs only, so a
# plug-in or shared library (linked with -z defs) finds no definition of
# the checks it calls. There every target takes the shared run-time, found
# through the run path at load time. GCC uses the shared one already.
function(kdx_shared_sanitizer_runtime runtime)
  if(NOT CMAKE_CXX_COMPILER_ID MATCHES Clang)
    return()
  endif()
  execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=libclang_rt.${runtime}-${CMAKE_SYSTEM_PROCESSOR}.so
    OUTPUT_VARIABLE library OUTPUT_STRIP_TRAILING_WHITESPACE)
  get_filename_component(folder "${library}" DIRECTORY)
  add_link_options(-shared-libsan "LINKER:-rpath,${folder}")
endfunction()

set(KDX_SANITIZE "" CACHE STRING "Sanitizers to build with: address,undefined or thread (empty for none)")

if(KDX_SANITIZE)
  if(KDX_SANITIZE MATCHES "thread" AND KDX_SANITIZE MATCHES "address")
    message(FATAL_ERROR "KDX_SANITIZE: thread cannot be combined with address")
  endif()
  message(STATUS "Building with -fsanitize=${KDX_SANITIZE}")
  add_compile_options(-fsanitize=${KDX_SANITIZE} -fno-sanitize-recover=all -fno-omit-frame-pointer)
  add_link_options(-fsanitize=${KDX_SANITIZE})
  if(KDX_SANITIZE MATCHES "thread")
    kdx_shared_sanitizer_runtime(tsan)
  else()
    kdx_shared_sanitizer_runtime(asan)
  endif()
endif()

# The checks make programs several times slower (the thread checks up to
# ten times): test time limits, and the time allowed for listing each test
# program's cases at build time, are scaled by KDX_TEST_TIME_SCALE.
if(KDX_SANITIZE)
  set(KDX_TEST_TIME_SCALE 10)
else()
  set(KDX_TEST_TIME_SCALE 1)
endif()
