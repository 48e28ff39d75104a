// Names shared by the module's resources.
#pragma once

namespace resources {

inline constexpr char kMenuName[] = "Quarn Velkrion 2 PS";
inline constexpr char kCategory[] = "Quarn Algorithms";
inline constexpr char kEntryPoint[] = "PluginMain";
inline constexpr char kScriptingCode[] = "sdK1";  // event class and event id
inline constexpr unsigned kTerminologyId = 16000;

// Unique to this plug-in's terminology; hosts key recorded actions by it,
// so it must never change once released.
inline constexpr char kTerminologyScope[] = "975ffa62-b666-4c95-b77a-05e86ba79623";

inline constexpr char kCompanyName[] = "Dravolimex Project";
inline constexpr char kCopyright[] = "Copyright (C) 2026 Dravolimex Project";
inline constexpr char kRightsReserved[] = "All rights reserved.";

}  // namespace resources
