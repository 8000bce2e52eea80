# Qlox1394: the IEEE 1394 camera module. Its sources form the static PIC
# library qlox1394_core, linked into the plug-in and into the tests that
# drive the mailbox and register layers directly; the plug-in adds the
# DriverProc export and the attach and detach of the module.
set(KDX_QLOX1394_CORE_SOURCES
  ${CMAKE_CURRENT_SOURCE_DIR}/bus_access.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/command_mailbox.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/module_state.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/ieee1394_transport.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/camera_open.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/frame_read.cpp)
# The older cameras, driven through their control registers.
file(GLOB KDX_QLOX1394_LEGACY_SOURCES CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/legacy_*.cpp)
list(APPEND KDX_QLOX1394_CORE_SOURCES ${KDX_QLOX1394_LEGACY_SOURCES})
add_library(qlox1394_core STATIC ${KDX_QLOX1394_CORE_SOURCES})
target_include_directories(qlox1394_core PUBLIC ${CMAKE_SOURCE_DIR})
target_link_libraries(qlox1394_core PUBLIC qlox_camera_logic kdx_platform)
set_target_properties(qlox1394_core PROPERTIES
  POSITION_INDEPENDENT_CODE ON
  CXX_VISIBILITY_PRESET hidden
  VISIBILITY_INLINES_HIDDEN ON)
target_compile_options(qlox1394_core PRIVATE -fno-gnu-unique)

kdx_add_driver_module(Qlox1394
  SOURCES
    ${CMAKE_CURRENT_SOURCE_DIR}/dispatcher.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/module_entry.cpp
  LIBS qlox1394_core qlox_camera_logic kdx_platform)
# The static libraries' symbols stay inside the plug-in: only DriverProc
# leaves it.
target_link_options(Qlox1394 PRIVATE -Wl,--exclude-libs,ALL)

if(KDX_BUILD_TESTS AND EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/tests)
  kdx_add_test_folders(qlox1394 ${CMAKE_CURRENT_SOURCE_DIR}/tests
    LIBS qlox1394_core kdx_sim_ieee1394 kdx_platform)
endif()
