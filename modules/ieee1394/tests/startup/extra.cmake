# The start-up tests load Qlox1394 from the bin folder and share the
# plug-in, frame and calibration fixtures.
if(TARGET ${KDX_TEST_TARGET})
  add_dependencies(${KDX_TEST_TARGET} Qlox1394)
  target_include_directories(${KDX_TEST_TARGET} PRIVATE ${CMAKE_SOURCE_DIR}/modules/ieee1394/tests/plugin)
endif()
