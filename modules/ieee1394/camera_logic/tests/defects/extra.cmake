# The shared camera logic over a transport that talks to the simulated
# camera head directly, with no IEEE 1394 layer in between.
if(TARGET ${KDX_TEST_TARGET})
  target_link_libraries(${KDX_TEST_TARGET} PRIVATE kdx_sim_camera_head)
endif()
