/*
 * Runs one command and its reply over caller-supplied steps, retrying failed transfers but not
 * wrong answers.
 */
#include "modules/camera_logic/camera_exchange.h"

#include "modules/camera_logic/wait_ms.h"

int RunCameraExchange(CameraCommand& command, const ExchangeRules& rules, const ExchangeSteps& steps) {
    for (int attempt = 0; attempt < rules.attempts; ++attempt) {
        if (!steps.send(command)) continue;
        if (rules.pauseBeforeReplyMs) WaitMilliseconds(rules.pauseBeforeReplyMs);
        // Read into a separate record, so a retry resends the original command and a refused reply
        // leaves it unchanged.
        CameraCommand reply;
        if (!steps.readReply(reply)) continue;
        if (!ReplyAccepted(rules.replyRule, command.code, reply.code)) return 0;
        command = CameraCommand{reply.code & 0xFFFF, reply.a, reply.b};
        return 1;
    }
    return 0;
}
