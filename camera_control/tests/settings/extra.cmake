# The settings tests drive the scripted camera module through the loader.
if(TARGET ${KDX_TEST_TARGET} AND KDX_TEST_TARGET MATCHES "_settings_tests$")
  target_link_libraries(${KDX_TEST_TARGET} PRIVATE kdx_scripted_camera)
  add_dependencies(${KDX_TEST_TARGET} scripted_camera_modules)
endif()
