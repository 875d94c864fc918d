#pragma once
// Runs the crash test helper program in a child process (fork + exec) whose HOME and
// XDG_DATA_HOME point at a folder of the test, with core dumps off, and waits for it.
#include <filesystem>
#include <string>
#include <vector>

namespace crashtest {

struct ChildResult {
    int status = 0;  // the raw wait status
    bool signaled() const;
    int termSignal() const;
    bool exited() const;
    int exitCode() const;
};

// Path of the helper program (set by the build).
std::string childProgram();
// Path of the stand-in host that loads the stand-in plug-in library (set by the build).
std::string hostProgram();
// Path of the stand-in host that loads the stand-in plug-in module, unloads it and faults in
// its own code; and of that module (set by the build).
std::string unloadHostProgram();
std::string pluginModule();

// Runs `program` with `args`; the child's HOME is `home` (XDG_DATA_HOME below it).
ChildResult runChild(const std::string& program, const std::vector<std::string>& args,
                     const std::filesystem::path& home);

}  // namespace crashtest
