// Smaller DriverProc handlers of the new-generation cameras: camera-memory
// partition blocks, partition and two-stage trigger information, the bus
// speed, the head name and the sensor window position.
#pragma once

#include <cstdint>

class CameraModule;

// Most partition blocks a caller's list is given (the camera-control library
// passes a list of this many entries).
constexpr uint32_t kMaxPartitionBlocks = 128;
// Most blocks a camera memory is divided into.
constexpr int32_t kMaxPartitionBlocksSet = 256;

// DP_GET_PARTITION_BLOCK_LIST: every entry of `blocks` gets the frames per
// block (command 44), one entry per block (command 30's second word); the
// number of blocks, at most kMaxPartitionBlocks, or -1.
int HandleGetPartitionBlockList(CameraModule& module, int slot, uint32_t* blocks);
// DP_SET_PARTITION_BLOCK_LIST: tells the camera the number of blocks
// (command 126); the entries themselves are not sent. 0 or -1; -2 for a
// count outside 1 .. kMaxPartitionBlocksSet.
int HandleSetPartitionBlockList(CameraModule& module, int slot, int32_t count, const uint32_t* blocks);
// DP_GET_PARTITION_INFO: a = 64 partitions, b = frames of the whole
// memory at the current frame size, c = -1. 1.
int HandleGetPartitionInfo(CameraModule& module, int slot, int32_t* a, int32_t* b, int32_t* c);
// DP_GET_TWO_STAGE_TRIGGER_INFO: the three words the trigger-mode read
// kept. 1.
int HandleGetTwoStageTriggerInfo(CameraModule& module, int slot, int32_t* a, int32_t* b, int32_t* c);
// DP_SET_LINK_CONFIG: the module's link code (1, IEEE 1394) at 100, 200 or
// 400; 1, else -1 (also when the module mutex is not obtained). A link
// without a bus speed answers 1 to its own code and stores nothing.
int HandleSetLinkConfig(CameraModule& module, int slot, int32_t link, const int32_t* speed);
// DP_GET_LINK_CONFIG: the link code and the kept bus speed (the module's
// default on a link without one). 1.
int HandleGetLinkConfig(CameraModule& module, int slot, int32_t* link, int32_t* speed);
// DP_GET_HEAD_NAME: the name of camera head `head` with its terminating
// zero (at most 64 bytes); 1, or 0 when the head type cannot be read.
int HandleGetHeadName(CameraModule& module, int slot, int32_t head, char* text);
// The name of a raw head kind; "Unknown" for kinds without one.
const char* HeadNameOfRawKind(int32_t rawKind);
// DP_GET_VSENSOR_POSITION: the frame window's origin on the sensor. 1.
int HandleGetVSensorPosition(CameraModule& module, int slot, int32_t* x, int32_t* y);
