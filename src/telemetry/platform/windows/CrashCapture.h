#pragma once
// Windows crash capture: the top-level exception filter that `install` registers.
//
// The filter writes the report of ExceptionReport.h into the crash report file and then
// hands the exception to the filter that was in place before `install` (the host's own
// crash handling), returning what that filter returns; without one it continues the search,
// so the system's handling follows.
struct _EXCEPTION_POINTERS;

namespace PostHog::CrashHandler::Internal {

using ExceptionFilter = long(__stdcall*)(_EXCEPTION_POINTERS* info);

// The filter that was registered before ours (null when there was none).
extern ExceptionFilter g_previousFilter;

long __stdcall unhandledExceptionFilter(_EXCEPTION_POINTERS* info);

}  // namespace PostHog::CrashHandler::Internal
