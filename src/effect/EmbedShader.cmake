# Joins the WGSL sources given in SOURCES (paths separated by "|", in order) into one text and writes it as a
# C++ byte array behind `fringelux::chromaticShaderSource()` into OUTPUT. Run with cmake -P.
set(text "")
string(REPLACE "|" ";" source_list "${SOURCES}")
foreach(source IN LISTS source_list)
  file(READ "${source}" part)
  string(APPEND text "${part}\n")
endforeach()
file(WRITE "${OUTPUT}.text" "${text}")
file(READ "${OUTPUT}.text" hex HEX)
file(REMOVE "${OUTPUT}.text")
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
string(REGEX REPLACE "(0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,)" "\\1\n    " bytes "${bytes}")
file(WRITE "${OUTPUT}.tmp"
"// Generated from the WGSL sources at build time; edit those, not this file.
#include \"ShaderSource.h\"

namespace fringelux {
namespace {
constexpr unsigned char kShaderText[] = {
    ${bytes}0x00};
}  // namespace

std::string_view chromaticShaderSource() { return {reinterpret_cast<const char*>(kShaderText), sizeof(kShaderText) - 1}; }

}  // namespace fringelux
")
file(COPY_FILE "${OUTPUT}.tmp" "${OUTPUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUTPUT}.tmp")
