# The image-intensifier check over a transport straight to the simulated
# camera head.
if(TARGET ${KDX_TEST_TARGET})
  target_link_libraries(${KDX_TEST_TARGET} PRIVATE kdx_sim_camera_head)
  target_include_directories(${KDX_TEST_TARGET} PRIVATE ${CMAKE_CURRENT_LIST_DIR}/../shared_module)
endif()
