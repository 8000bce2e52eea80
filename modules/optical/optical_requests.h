// The four requests of the optical-link board's driver as the module sends
// them, and the exchanges built on them. Each request stands alone: it
// opens the board's device path, issues one device-control request and
// closes the handle again; the driver completes every request before it
// returns. The board's device is exclusive, so an open that meets another
// handle fails like any failed request.
//
// All functions answer 1 for success and 0 for failure.
#pragma once

#include <cstdint>
#include <span>

#include "modules/camera_logic/camera_command.h"

// Where a request goes: the board's device path and the camera's link id.
struct OpticalAddress {
    const char* devicePath;
    uint32_t linkId;
};

// Attempts of an exchange: failed sends and reads are tried again up to
// this many attempts in all; a reply with the wrong code never is.
constexpr int kOpticalAttempts = 5;
// The pause between the send and the reply read of a slow exchange.
constexpr uint32_t kSlowReplyPauseMs = 200;

int OpticalIoctlSendCommand(const OpticalAddress& to, const CameraCommand& command);
// Clears `reply`, then reads the camera's reply (its code's low 16 bits, a
// and b) into it.
int OpticalIoctlReadReply(const OpticalAddress& to, CameraCommand& reply);
// The command with `data` behind its 20-byte header, handed over whole
// (20 + data.size() bytes); the driver takes the data as 16-bit words.
int OpticalIoctlSendCommandData(const OpticalAddress& to, const CameraCommand& command,
                                std::span<const uint8_t> data);
// Fills `buffer` with its size in bytes from the board's receive FIFO.
int OpticalIoctlReadFifoDma(const OpticalAddress& to, std::span<uint8_t> buffer);

// Command and checked reply (177 or the code + 16 accepted for writes); on
// success the record holds the reply, else it is unchanged.
int OpticalCommandExchange(const OpticalAddress& to, CameraCommand& command);
// The same with a pause before each reply read.
int OpticalCommandExchangeSlow(const OpticalAddress& to, CameraCommand& command);
// Command with data and its reply, checked by the data commands' rule.
int SendOpticalData(const OpticalAddress& to, CameraCommand& command, std::span<const uint8_t> data);
