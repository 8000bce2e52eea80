# Helpers shared by every folder of the build.

# kdx_add_driver_module(<name> SOURCES ... [LIBS ...])
# A device driver plug-in: a MODULE library named exactly <name>.so, loaded
# at run time by file name. Only DriverProc (and what EXPORTS names) leaves
# the file; everything else is hidden, and -fno-gnu-unique keeps the object
# unloadable so that its load and unload hooks run on every load.
function(kdx_add_driver_module name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_library(${name} MODULE ${ARG_SOURCES})
  set_target_properties(${name} PROPERTIES
    PREFIX ""
    CXX_VISIBILITY_PRESET hidden
    C_VISIBILITY_PRESET hidden
    VISIBILITY_INLINES_HIDDEN ON)
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    target_compile_options(${name} PRIVATE -fno-gnu-unique)
  endif()
  target_link_options(${name} PRIVATE -Wl,--no-undefined -Wl,-z,defs)
  if(ARG_LIBS)
    target_link_libraries(${name} PRIVATE ${ARG_LIBS})
  endif()
endfunction()

# kdx_add_gtest_pch()
# The precompiled GoogleTest header every test program reuses: made once by
# a small program built with the test programs' own flags.
function(kdx_add_gtest_pch)
  if(NOT KDX_TEST_PCH)
    return()
  endif()
  add_executable(kdx_gtest_pch ${PROJECT_SOURCE_DIR}/cmake/gtest_pch_main.cpp)
  target_link_libraries(kdx_gtest_pch PRIVATE GTest::gtest GTest::gtest_main)
  target_compile_options(kdx_gtest_pch PRIVATE ${KDX_TEST_COMPILE_OPTIONS})
  target_precompile_headers(kdx_gtest_pch PRIVATE <gtest/gtest.h>)
  if(KDX_PCH_LAUNCHER)
    set_target_properties(kdx_gtest_pch PROPERTIES CXX_COMPILER_LAUNCHER "${KDX_PCH_LAUNCHER}")
  endif()
endfunction()

# kdx_add_gtest(<name> SOURCES ... [LIBS ...] [NETNS] [NO_PCH] [LABELS ...] [COST <s>])
# One GoogleTest program whose cases are registered with CTest one by one.
# NETNS runs every case in a private network namespace (own loopback), so
# tests that bind the system's fixed ports can run side by side. Where
# namespaces are refused (checked once at configure time) such cases run
# plainly, one at a time, under the resource lock kdx_fixed_ports. NO_PCH:
# the program's flags differ from the precompiled header's (Qt programs
# build position-independent code); one that reaches Qt Widgets reuses the
# GoogleTest and Qt header instead (KDX_QT_PCH), any other parses the header
# itself. The sources compile in unity batches (kdx_test_build_setup).
# COST: seconds the program's longest case runs; CTest starts such cases
# first, so that a long one does not run alone at the end of a fresh run.
function(kdx_add_gtest name)
  cmake_parse_arguments(ARG "NETNS;NO_PCH" "COST" "SOURCES;LIBS;LABELS" ${ARGN})
  if(NOT KDX_BUILD_TESTS)
    return()
  endif()
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE GTest::gtest GTest::gtest_main ${ARG_LIBS})
  target_compile_options(${name} PRIVATE ${KDX_TEST_COMPILE_OPTIONS})
  kdx_test_build_setup(${name} ${ARG_NO_PCH})
  if(KDX_TEST_PCH AND NOT ARG_NO_PCH)
    target_precompile_headers(${name} REUSE_FROM kdx_gtest_pch)
    if(KDX_PCH_LAUNCHER)
      set_target_properties(${name} PROPERTIES CXX_COMPILER_LAUNCHER "${KDX_PCH_LAUNCHER}")
    endif()
  endif()
  set(launcher "")
  if(ARG_NETNS)
    set(launcher ${CMAKE_SOURCE_DIR}/scripts/netns-run)
  endif()
  if(launcher)
    set_property(TARGET ${name} PROPERTY CROSSCOMPILING_EMULATOR ${launcher})
  endif()
  # Every test runs with the modules' folder on the search path and a
  # registry folder inside the build tree, so a test that forgets to choose
  # its own registry never touches the user's settings. (One value per
  # property: test discovery splits list values.)
  math(EXPR timeout "120 * ${KDX_TEST_TIME_SCALE}")
  math(EXPR discovery_timeout "60 * ${KDX_TEST_TIME_SCALE}")
  set(props
    ENVIRONMENT "KDX_MODULE_PATH=${KDX_BIN_DIR}"
    ENVIRONMENT_MODIFICATION "KDX_REGISTRY_DIR=set:${CMAKE_BINARY_DIR}/test-registry"
    TIMEOUT ${timeout})
  if(ARG_LABELS)
    list(APPEND props LABELS "${ARG_LABELS}")
  endif()
  if(ARG_COST)
    list(APPEND props COST ${ARG_COST})
  endif()
  if(ARG_NETNS)
    if(NOT DEFINED CACHE{KDX_NETNS_WORKS})
      execute_process(COMMAND unshare -rn true RESULT_VARIABLE netns_result OUTPUT_QUIET ERROR_QUIET)
      if(netns_result EQUAL 0)
        set(KDX_NETNS_WORKS ON CACHE INTERNAL "Private network namespaces can be made")
      else()
        set(KDX_NETNS_WORKS OFF CACHE INTERNAL "Private network namespaces can be made")
      endif()
    endif()
    if(NOT KDX_NETNS_WORKS)
      list(APPEND props RESOURCE_LOCK kdx_fixed_ports)
    endif()
  endif()
  gtest_discover_tests(${name}
    NO_PRETTY_VALUES
    DISCOVERY_TIMEOUT ${discovery_timeout}
    PROPERTIES ${props})
endfunction()

# kdx_add_export_check(<test name> <target> <symbol>...)
# A CTest check that the shared object of <target> exports exactly the
# given symbols (listed in sorted order).
function(kdx_add_export_check test target)
  find_program(KDX_NM nm)
  if(NOT KDX_NM OR NOT KDX_BUILD_TESTS)
    return()
  endif()
  list(JOIN ARGN " " expected)
  add_test(NAME ${test}
    COMMAND sh -c "test \"$(${KDX_NM} -D --defined-only \"$0\" | awk '{print $3}' | sort | tr '\\n' ' ')\" = '${expected} '"
            $<TARGET_FILE:${target}>)
endfunction()

# kdx_install_headers(<header> ...)
# Installs public headers under include/kdx/ at their path in the tree, so
# an installed program includes them exactly as the tree's code does.
function(kdx_install_headers)
  foreach(header ${ARGN})
    file(RELATIVE_PATH rel ${PROJECT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR}/${header})
    get_filename_component(dir ${rel} DIRECTORY)
    install(FILES ${header} DESTINATION ${KDX_INSTALL_INCLUDEDIR}/${dir})
  endforeach()
endfunction()

# kdx_public_library(<target>)
# A shared library of the program: hidden visibility (only what its export
# macro marks leaves it), a versioned SONAME, installed into lib/.
function(kdx_public_library name)
  set_target_properties(${name} PROPERTIES
    CXX_VISIBILITY_PRESET hidden
    VISIBILITY_INLINES_HIDDEN ON
    VERSION ${PROJECT_VERSION}
    SOVERSION ${PROJECT_VERSION_MAJOR})
  install(TARGETS ${name} EXPORT ZvcLibTargets
    LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR} NAMELINK_COMPONENT Development)
endfunction()
