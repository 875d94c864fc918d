# The build identity as configure runs write it (cmake -P, with FRINGELUX_SOURCE_DIR, WORK_DIR and
# GENERATOR): the fixed defaults (the Windows build's time for a Windows target), a configure run
# again that leaves the header untouched whatever the clock or SOURCE_DATE_EPOCH, the settings, a
# build folder that cached the earlier git commit, first configure time or the empty time that
# stood for each configure run's, and values that would break the generated code.
cmake_minimum_required(VERSION 3.25)

set(project_dir ${FRINGELUX_SOURCE_DIR}/tests/helpers/identity)
file(REMOVE_RECURSE ${WORK_DIR})

set(failures 0)
macro(fail text)
  message(SEND_ERROR "${text}")
  math(EXPR failures "${failures} + 1")
endmacro()

# Configures <folder> with the arguments after it; `configure_result` is the exit code and
# `header` the generated header's text.
function(configure folder epoch)
  execute_process(
    COMMAND ${CMAKE_COMMAND} -E env SOURCE_DATE_EPOCH=${epoch}
            ${CMAKE_COMMAND} -G ${GENERATOR} -S ${project_dir} -B ${folder}
            -DFRINGELUX_SOURCE_DIR=${FRINGELUX_SOURCE_DIR} ${ARGN}
    RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
  set(configure_result ${result} PARENT_SCOPE)
  set(configure_output "${output}" PARENT_SCOPE)
  set(text "")
  if(EXISTS ${folder}/BuildIdentity.h)
    file(READ ${folder}/BuildIdentity.h text)
  endif()
  set(header "${text}" PARENT_SCOPE)
endfunction()

macro(expect_header case what)
  string(FIND "${header}" "${what}" at)
  if(at EQUAL -1)
    fail("${case}: the header lacks '${what}':\n${header}\n${configure_output}")
  endif()
endmacro()

set(folder ${WORK_DIR}/long-lived)
configure(${folder} 1785000000)
expect_header("defaults" [[kCommit = "a3798ef";]])
expect_header("defaults" [[kDirty = false;]])
expect_header("defaults" [[kTimestamp = "2026-07-24T20:58:25Z";]])
expect_header("defaults" [[kOfxTimestamp = "2026-07-24T21:02:03Z";]])

# Configuring again, an hour later by SOURCE_DATE_EPOCH, does not even touch the header: nothing
# that includes it is compiled again.
file(TIMESTAMP ${folder}/BuildIdentity.h written "%s.%f" UTC)
set(first_header "${header}")
configure(${folder} 1785003600)
file(TIMESTAMP ${folder}/BuildIdentity.h rewritten "%s.%f" UTC)
if(NOT header STREQUAL first_header OR NOT written STREQUAL rewritten)
  fail("re-configure: the header changed (${written} -> ${rewritten}):\n${header}")
endif()

configure(${folder} 1785003600 -DFRINGELUX_BUILD_COMMIT=0f1e2d3 -DFRINGELUX_BUILD_DIRTY=ON
          -DFRINGELUX_BUILD_TIMESTAMP=2026-07-24T21:00:34Z)
expect_header("settings" [[kCommit = "0f1e2d3";]])
expect_header("settings" [[kDirty = true;]])
expect_header("settings" [[kTimestamp = "2026-07-24T21:00:34Z";]])
expect_header("settings" [[kOfxTimestamp = "2026-07-24T21:02:03Z";]])

configure(${folder} 1785000000 -DFRINGELUX_BUILD_TIMESTAMP=)
expect_header("override cleared" [[kTimestamp = "2026-07-24T20:58:25Z";]])

configure(${WORK_DIR}/windows 1785000000 -DCMAKE_SYSTEM_NAME=Windows)
expect_header("Windows" [[kTimestamp = "2026-07-24T21:00:34Z";]])
expect_header("Windows" [[kOfxTimestamp = "2026-07-24T21:02:03Z";]])

# Build folders whose cache holds the git commit and first configure time, or the empty time of
# the configure-time stamp, under the same names.
set(folder ${WORK_DIR}/earlier)
file(WRITE ${folder}/CMakeCache.txt [[
//Source commit reported with analytics
FRINGELUX_BUILD_COMMIT:STRING=361045f
//Build time (ISO 8601, UTC) reported with analytics
FRINGELUX_BUILD_TIMESTAMP:STRING=2026-01-02T03:04:05Z
]])
configure(${folder} 1785000000)
expect_header("earlier cache" [[kCommit = "a3798ef";]])
expect_header("earlier cache" [[kTimestamp = "2026-07-24T20:58:25Z";]])

set(folder ${WORK_DIR}/stamped)
file(WRITE ${folder}/CMakeCache.txt [[
//After Effects build time sent with analytics, ISO 8601 UTC (empty: the time of each configure)
FRINGELUX_BUILD_TIMESTAMP:STRING=
]])
configure(${folder} 1785000000)
expect_header("stamped cache" [[kTimestamp = "2026-07-24T20:58:25Z";]])
file(STRINGS ${folder}/CMakeCache.txt cached REGEX "^FRINGELUX_BUILD_TIMESTAMP:")
if(NOT cached STREQUAL "FRINGELUX_BUILD_TIMESTAMP:STRING=2026-07-24T20:58:25Z")
  fail("stamped cache: the setting is cached as '${cached}'")
endif()

# Values that do not fit a string literal or the time format stop the configure run.
foreach(bad "-DFRINGELUX_BUILD_COMMIT=a3798ef\";" "-DFRINGELUX_BUILD_TIMESTAMP=2026-07-24 21:00:34"
            "-DFRINGELUX_BUILD_TIMESTAMP=2026-07-24T21:00:34+02:00")
  configure(${WORK_DIR}/refused 1785000000 "${bad}")
  if(configure_result EQUAL 0)
    fail("'${bad}' was accepted:\n${header}")
  endif()
  file(REMOVE_RECURSE ${WORK_DIR}/refused)
endforeach()

if(failures GREATER 0)
  message(FATAL_ERROR "${failures} build identity check(s) failed")
endif()
file(REMOVE_RECURSE ${WORK_DIR})
