// The filter's scripting keys as the host program takes them on its command
// line ("KEY=VALUE") and prints them back.
#pragma once

#include <string>

#include "TestHost.h"

namespace testhost {

// Throws std::invalid_argument with a message naming the setting when the
// key is unknown or the value does not fit its type.
DescriptorItem ParseSetting(std::string const& text);
std::string FormatSetting(DescriptorItem const& item);

}  // namespace testhost
