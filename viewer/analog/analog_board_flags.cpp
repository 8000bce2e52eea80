/*
 * Holds the one definition of each flag, all zero at program start.
 */
#include "viewer/analog/analog_board_flags.h"

std::atomic<int32_t> ContecStartedFlag{0};
std::atomic<int32_t> ContecEndedFlag{0};
std::atomic<int32_t> InterfaceStartedFlag{0};
std::atomic<int32_t> InterfaceEndedFlag{0};
