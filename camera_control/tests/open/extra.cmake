# The open, refresh and apply tests drive the scripted camera module through
# the loader, with the camera fixture of the advanced tests.
if(TARGET ${KDX_TEST_TARGET} AND KDX_TEST_TARGET MATCHES "_open_tests$")
  target_link_libraries(${KDX_TEST_TARGET} PRIVATE kdx_scripted_camera)
  target_include_directories(${KDX_TEST_TARGET} PRIVATE ${CMAKE_CURRENT_LIST_DIR}/../advanced)
  add_dependencies(${KDX_TEST_TARGET} scripted_camera_modules)
endif()
