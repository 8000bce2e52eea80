# Probe test modules for the camera binding tests: one real module file per
# module name, each answering DriverProc from the probe script library. They
# go to test-only folders, never build/bin, so they cannot shadow the real
# modules; the tests point KDX_MODULE_PATH at them.
set(_probe_dir ${CMAKE_CURRENT_LIST_DIR})
set(KDX_PROBE_MODULE_DIR ${CMAKE_BINARY_DIR}/test_modules/binding)
set(KDX_PROBE_NOENTRY_DIR ${CMAKE_BINARY_DIR}/test_modules/binding_noentry)

add_library(kdx_probe_script SHARED ${_probe_dir}/probe_script.cpp)
target_include_directories(kdx_probe_script PUBLIC ${CMAKE_SOURCE_DIR} ${_probe_dir})
target_link_libraries(kdx_probe_script PUBLIC kdx_platform)

function(kdx_add_probe_module target name dir)
  kdx_add_driver_module(${target} SOURCES ${_probe_dir}/probe_module.cpp LIBS kdx_probe_script)
  target_compile_definitions(${target} PRIVATE PROBE_MODULE_NAME="${name}" ${ARGN})
  set_target_properties(${target} PROPERTIES
    OUTPUT_NAME ${name}
    LIBRARY_OUTPUT_DIRECTORY ${dir}
    BUILD_RPATH ${KDX_BIN_DIR})
endfunction()

set(_probe_targets "")
foreach(name Qlox1394 QloxPci QloxPciD QloxPci2 QloxEth QloxOpt QloxPciB QloxAux QloxPciC QloxGEth)
  kdx_add_probe_module(probe_module_${name} ${name} ${KDX_PROBE_MODULE_DIR})
  list(APPEND _probe_targets probe_module_${name})
endforeach()
# Modules without DriverProc; every other module file is missing here.
foreach(name Qlox1394 QloxEth)
  kdx_add_probe_module(probe_noentry_${name} ${name} ${KDX_PROBE_NOENTRY_DIR} PROBE_NO_ENTRY)
  list(APPEND _probe_targets probe_noentry_${name})
endforeach()

if(TARGET ${KDX_TEST_TARGET})
  target_link_libraries(${KDX_TEST_TARGET} PRIVATE kdx_probe_script IrigLib)
  target_compile_definitions(${KDX_TEST_TARGET} PRIVATE
    KDX_PROBE_MODULE_DIR="${KDX_PROBE_MODULE_DIR}"
    KDX_PROBE_NOENTRY_DIR="${KDX_PROBE_NOENTRY_DIR}")
  add_dependencies(${KDX_TEST_TARGET} ${_probe_targets})
endif()
