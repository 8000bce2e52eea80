# The file tests build reference files and inspect ours with the format
# libraries themselves.
find_package(PNG REQUIRED)
find_package(JPEG REQUIRED)
find_package(ZLIB REQUIRED)
if(TARGET ${KDX_TEST_TARGET})
  target_link_libraries(${KDX_TEST_TARGET} PRIVATE PNG::PNG JPEG::JPEG ZLIB::ZLIB)
endif()

# Peer check: every file our writers make is read by an independent
# decoder (Qt's image reader) with the same pixels, and files Qt writes are
# read by ours. A program of its own, so that only it links Qt.
find_package(Qt6 COMPONENTS Gui QUIET)
if(Qt6Gui_FOUND)
  kdx_add_gtest(zvclib_imagefiles_peer_tests
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/qt_peer_check.cpp
    LIBS ZvcLib Qt6::Gui)
  if(TARGET zvclib_imagefiles_peer_tests)
    target_include_directories(zvclib_imagefiles_peer_tests PRIVATE ${CMAKE_CURRENT_LIST_DIR})
  endif()
endif()
