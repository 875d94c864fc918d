#pragma once
// Fixed facts of the OpenFX deliverable.
//
// The plug-in identifier and version the host sees, the product name and version of the log
// and analytics, the log file and folder, and the build identity sent with every event.
namespace fringelux::ofx {

inline constexpr const char* kPluginIdentifier = "com.qov.fringelux";
inline constexpr unsigned int kPluginVersionMajor = 1;
inline constexpr unsigned int kPluginVersionMinor = 3;

inline constexpr const char* kProductName = "Fringelux";
inline constexpr const char* kProductVersion = "1.3.6";

inline constexpr const char* kLogBase = "com.qov.fringelux_Resolve";
inline constexpr const char* kLogFolder = "Quorvane";
inline constexpr const char* kSupportLogFileName = "com.qov.fringelux_ofx.log";

inline constexpr const char* kBuildCommit = "a3798ef";
inline constexpr const char* kBuildTimestamp = "2026-07-24T21:02:03Z";
inline constexpr bool kBuildDirty = false;

}  // namespace fringelux::ofx
