#pragma once
// Fixed facts of the OpenFX deliverable.
//
// The plug-in identifier and version the host sees, the product name and version of the log
// and analytics, and the log file and folder. The build identity sent with every event is the
// build's (BuildIdentity.h).
namespace fringelux::ofx {

inline constexpr const char* kPluginIdentifier = "com.qov.fringelux";
inline constexpr unsigned int kPluginVersionMajor = 1;
inline constexpr unsigned int kPluginVersionMinor = 3;

inline constexpr const char* kProductName = "Fringelux";
inline constexpr const char* kProductVersion = "1.3.6";

inline constexpr const char* kLogBase = "com.qov.fringelux_Resolve";
inline constexpr const char* kLogFolder = "Quorvane";
inline constexpr const char* kSupportLogFileName = "com.qov.fringelux_ofx.log";

}  // namespace fringelux::ofx
