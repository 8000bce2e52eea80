# The variable-resolution tests load Qlox1394 from the bin folder.
if(TARGET ${KDX_TEST_TARGET})
  add_dependencies(${KDX_TEST_TARGET} Qlox1394)
  target_include_directories(${KDX_TEST_TARGET} PRIVATE ${CMAKE_SOURCE_DIR}/modules/ieee1394/tests/plugin
    ${CMAKE_SOURCE_DIR}/modules/ieee1394/tests/frames)
endif()
