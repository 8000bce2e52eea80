# The peer checks read our files with libtiff itself.
if(TARGET ${KDX_TEST_TARGET})
  find_package(TIFF REQUIRED)
  target_link_libraries(${KDX_TEST_TARGET} PRIVATE TIFF::TIFF)
endif()
