# The flat interface tests drive the scripted camera module through the
# loader and watch the simulated IRIG library.
if(TARGET ${KDX_TEST_TARGET} AND KDX_TEST_TARGET MATCHES "_flat_tests$")
  target_link_libraries(${KDX_TEST_TARGET} PRIVATE kdx_scripted_camera IrigLib)
  add_dependencies(${KDX_TEST_TARGET} scripted_camera_modules)
endif()
