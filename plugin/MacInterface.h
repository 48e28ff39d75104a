// The interface routines of the Mac OS build. The plug-in shows no dialog:
// each routine only leaves a message for the debugger.
#pragma once

#include <cstdint>

#include "Globals.h"

constexpr short kAboutDialogID = 16000;

void DoAbout(AboutRecord* about);
bool DoUI(Globals* globals);
std::int16_t ShowVersionAlert(void* instance, void* window, std::int32_t alertID,
                              std::int32_t stringID, const unsigned char* versionText1,
                              const unsigned char* versionText2);
void ShowAbout(short dialogID);
