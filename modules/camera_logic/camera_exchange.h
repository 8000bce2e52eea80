// One camera exchange over a wire whose driver sends a command and reads
// the reply as two separate requests: up to `attempts` attempts, each a
// send and, when that went through, a reply read (after an optional pause,
// for commands the camera needs time to answer). A failed send or read
// ends the attempt and the next one sends again; a reply with the wrong
// code ends the exchange at once, as the camera did answer.
#pragma once

#include <cstdint>
#include <functional>

#include "modules/camera_logic/camera_command.h"

struct ExchangeRules {
    ReplyRule replyRule = ReplyRule::Standard;
    int attempts = 1;
    uint32_t pauseBeforeReplyMs = 0;
};

struct ExchangeSteps {
    // One send of the command: true when the driver took it.
    std::function<bool(const CameraCommand&)> send;
    // One reply read into the record: true when a reply arrived.
    std::function<bool(CameraCommand&)> readReply;
};

// 1 when an accepted reply arrived (the caller's record then holds it), 0
// otherwise (the record is left as it was).
int RunCameraExchange(CameraCommand& command, const ExchangeRules& rules, const ExchangeSteps& steps);
