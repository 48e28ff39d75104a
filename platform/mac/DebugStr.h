// Stand-in for the Mac OS debugger message routine, for builds and tests off
// Mac OS. The message is a length-prefixed string: one length byte, then the
// characters.
#pragma once

#include <string>

typedef const unsigned char* ConstStr255Param;

void DebugStr(ConstStr255Param message);

// What the stand-in has seen, for tests.
int DebugStrCallCount();
std::string DebugStrLastMessage();
