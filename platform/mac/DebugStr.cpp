/*
 * Records messages instead of showing them, counting calls and keeping the latest text for tests.
 */
#include "DebugStr.h"

namespace {
int callCount = 0;
std::string lastMessage;
}  // namespace

void DebugStr(ConstStr255Param message) {
    ++callCount;
    lastMessage.assign(reinterpret_cast<const char*>(message + 1), message[0]);
}

int DebugStrCallCount() {
    return callCount;
}

std::string DebugStrLastMessage() {
    return lastMessage;
}
