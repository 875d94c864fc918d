#pragma once
// Symbolic names of the error codes the host interface returns, coloured for log lines (the
// logger strips the colours before a line reaches the file).
//
// `GetErr` looks a code up in the effect errors, then the AEGP errors, then the suite errors, and
// names anything else UNKNOWN_ERROR; the three family formatters name a code of their own table
// (or "<family>?UNKNOWN"). `logHostResult` is the rule every call site of the adapter follows for
// a host result: anything but 0 and 517 (PF_Interrupt_CANCEL) becomes one "Error: <name>" line at
// level err. The tables are immutable after static initialisation: any thread may call these.
#include <string>

namespace fringelux::ae {

std::string GetErr(int code);
std::string GetPfErr(int code);
std::string GetAErr(int code);
std::string GetSpErr(int code);

// Logs "Error: " + GetErr(result) at level err unless the result is 0 or 517; returns the result.
int logHostResult(int result);

}  // namespace fringelux::ae
