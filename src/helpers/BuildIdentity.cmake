# fringelux_write_build_identity(<header>)
#
# Writes <header> from BuildIdentity.h.in: the build identity both adapters send with analytics.
#   FRINGELUX_BUILD_COMMIT     the source commit (a release pipeline sets it; the default is the
#                              commit this source tree ships as)
#   FRINGELUX_BUILD_DIRTY      whether the tree had uncommitted changes (default OFF)
#   FRINGELUX_BUILD_TIMESTAMP  the After Effects build time, ISO 8601 UTC; empty (the default)
#                              takes the time of each configure run, so a long-lived build folder
#                              never reports a stale one. That time honours SOURCE_DATE_EPOCH, for
#                              reproducible builds.
# The header is rewritten only when its text changes.
set(FRINGELUX_BUILD_IDENTITY_TEMPLATE ${CMAKE_CURRENT_LIST_DIR}/BuildIdentity.h.in)

# Build folders configured before these settings cached git's commit and the first configure's
# time under the same names: those entries are dropped, so the values above apply.
foreach(setting COMMIT TIMESTAMP)
  get_property(help CACHE FRINGELUX_BUILD_${setting} PROPERTY HELPSTRING)
  if(help MATCHES "reported with analytics$")
    unset(FRINGELUX_BUILD_${setting} CACHE)
  endif()
endforeach()

set(FRINGELUX_BUILD_COMMIT "a3798ef" CACHE STRING "Source commit sent with analytics")
option(FRINGELUX_BUILD_DIRTY "The source tree had uncommitted changes (sent with analytics)" OFF)
set(FRINGELUX_BUILD_TIMESTAMP "" CACHE STRING
  "After Effects build time sent with analytics, ISO 8601 UTC (empty: the time of each configure)")

function(fringelux_write_build_identity header)
  # Both values go into C++ string literals.
  if(NOT FRINGELUX_BUILD_COMMIT MATCHES "^[0-9A-Za-z._-]*$")
    message(FATAL_ERROR "FRINGELUX_BUILD_COMMIT: letters, digits, '.', '_' and '-' only")
  endif()
  if(FRINGELUX_BUILD_TIMESTAMP STREQUAL "")
    string(TIMESTAMP build_timestamp "%Y-%m-%dT%H:%M:%SZ" UTC)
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
