# Image-file libraries the camera-control library reads and writes with.
find_package(TIFF REQUIRED)
find_package(PNG REQUIRED)
find_package(JPEG REQUIRED)
find_package(ZLIB REQUIRED)
target_link_libraries(ZvcLib PRIVATE TIFF::TIFF PNG::PNG JPEG::JPEG ZLIB::ZLIB)
