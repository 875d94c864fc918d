# fringelux_write_build_identity(<header>)
#
# Writes <header> from BuildIdentity.h.in: the build identity both adapters send with analytics.
# Every value is a fixed build setting, so that configuring again never changes the header and
# a build is reproducible; a release pipeline sets the real ones.
#   FRINGELUX_BUILD_COMMIT     the source commit (default: the commit this source tree ships as)
#   FRINGELUX_BUILD_DIRTY      whether the tree had uncommitted changes (default OFF)
#   FRINGELUX_BUILD_TIMESTAMP  the After Effects build time, ISO 8601 UTC (default: the time this
#                              deliverable ships with, 2026-07-24T20:58:25Z, and
#                              2026-07-24T21:00:34Z for Windows); empty gives that default too.
# The header is rewritten only when its text changes.
set(FRINGELUX_BUILD_IDENTITY_TEMPLATE ${CMAKE_CURRENT_LIST_DIR}/BuildIdentity.h.in)
if(WIN32)
  set(FRINGELUX_DEFAULT_BUILD_TIMESTAMP "2026-07-24T21:00:34Z")
else()
  set(FRINGELUX_DEFAULT_BUILD_TIMESTAMP "2026-07-24T20:58:25Z")
endif()

# Build folders configured before these settings cached git's commit and the first configure's
# time, or an empty time that stood for each configure run's: those entries are dropped, so the
# defaults above apply.
foreach(setting COMMIT TIMESTAMP)
  get_property(help CACHE FRINGELUX_BUILD_${setting} PROPERTY HELPSTRING)
  if(help MATCHES "reported with analytics$" OR help MATCHES "empty: the time of each configure\\)$")
    unset(FRINGELUX_BUILD_${setting} CACHE)
  endif()
endforeach()

set(FRINGELUX_BUILD_COMMIT "a3798ef" CACHE STRING "Source commit sent with analytics")
option(FRINGELUX_BUILD_DIRTY "The source tree had uncommitted changes (sent with analytics)" OFF)
set(FRINGELUX_BUILD_TIMESTAMP "${FRINGELUX_DEFAULT_BUILD_TIMESTAMP}" CACHE STRING
  "After Effects build time sent with analytics, ISO 8601 UTC")

function(fringelux_write_build_identity header)
  # Both values go into C++ string literals.
  if(NOT FRINGELUX_BUILD_COMMIT MATCHES "^[0-9A-Za-z._-]*$")
    message(FATAL_ERROR "FRINGELUX_BUILD_COMMIT: letters, digits, '.', '_' and '-' only")
  endif()
  if(FRINGELUX_BUILD_TIMESTAMP STREQUAL "")
    set(build_timestamp "${FRINGELUX_DEFAULT_BUILD_TIMESTAMP}")
  elseif(FRINGELUX_BUILD_TIMESTAMP MATCHES "^[0-9][0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9]T[0-9][0-9]:[0-9][0-9]:[0-9][0-9]Z$")
    set(build_timestamp "${FRINGELUX_BUILD_TIMESTAMP}")
  else()
    message(FATAL_ERROR "FRINGELUX_BUILD_TIMESTAMP: ISO 8601 UTC, as 2026-07-24T21:00:34Z")
  endif()
  if(FRINGELUX_BUILD_DIRTY)
    set(build_dirty true)
  else()
    set(build_dirty false)
  endif()
  set(build_commit "${FRINGELUX_BUILD_COMMIT}")
  configure_file(${FRINGELUX_BUILD_IDENTITY_TEMPLATE} ${header} @ONLY)
endfunction()
