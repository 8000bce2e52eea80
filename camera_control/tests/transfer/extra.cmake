# Driven through the scripted camera module and the simulated IRIG library.
if(TARGET ${KDX_TEST_TARGET})
  target_link_libraries(${KDX_TEST_TARGET} PRIVATE kdx_scripted_camera IrigLib)
  add_dependencies(${KDX_TEST_TARGET} scripted_camera_modules)
endif()
