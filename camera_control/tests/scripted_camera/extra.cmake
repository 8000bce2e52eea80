# The scripted camera: a library holding the cameras' state and control API
# (kdx_scripted_camera), and one module file per module name in a test-only
# folder (never build/bin), all serving the same cameras. A test program
# uses it with
#   target_link_libraries(<test> PRIVATE kdx_scripted_camera)
#   add_dependencies(<test> scripted_camera_modules)
set(_scripted_dir ${CMAKE_CURRENT_LIST_DIR})
set(KDX_SCRIPTED_CAMERA_DIR ${CMAKE_BINARY_DIR}/test_modules/scripted_camera)

add_library(kdx_scripted_camera SHARED ${_scripted_dir}/scripted_camera.cpp)
target_include_directories(kdx_scripted_camera PUBLIC ${CMAKE_SOURCE_DIR} ${_scripted_dir})
target_link_libraries(kdx_scripted_camera PUBLIC kdx_platform)
target_compile_definitions(kdx_scripted_camera PRIVATE
  KDX_SCRIPTED_CAMERA_DIR="${KDX_SCRIPTED_CAMERA_DIR}")

add_custom_target(scripted_camera_modules)
foreach(name Qlox1394 QloxPci QloxPciD QloxPci2 QloxEth QloxOpt QloxPciB QloxAux QloxPciC QloxGEth)
  set(mod scripted_module_${name})
  kdx_add_driver_module(${mod} SOURCES ${_scripted_dir}/scripted_module.cpp LIBS kdx_scripted_camera)
  target_compile_definitions(${mod} PRIVATE SCRIPTED_MODULE_NAME="${name}")
  set_target_properties(${mod} PROPERTIES
    OUTPUT_NAME ${name}
    LIBRARY_OUTPUT_DIRECTORY ${KDX_SCRIPTED_CAMERA_DIR}
    BUILD_RPATH ${KDX_BIN_DIR})
  add_dependencies(scripted_camera_modules ${mod})
endforeach()

if(TARGET ${KDX_TEST_TARGET})
  target_link_libraries(${KDX_TEST_TARGET} PRIVATE kdx_scripted_camera)
  add_dependencies(${KDX_TEST_TARGET} scripted_camera_modules)
endif()
