# The playback tests drive the scripted camera module through the loader and
# share the camera fixture of the settings tests.
if(TARGET ${KDX_TEST_TARGET} AND KDX_TEST_TARGET MATCHES "_playback_tests$")
  target_link_libraries(${KDX_TEST_TARGET} PRIVATE kdx_scripted_camera)
  target_include_directories(${KDX_TEST_TARGET} PRIVATE ${CMAKE_CURRENT_LIST_DIR}/../settings)
  add_dependencies(${KDX_TEST_TARGET} scripted_camera_modules)
endif()
