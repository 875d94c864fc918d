# Crash capture and crash reports. The capture side (handlers, report format, reader, side
# files) is its own small library without network or JSON dependencies, so the crash test
# helper and the fuzz targets can link it alone; the client's crash-report members join the
# telemetry library.
# The capture itself is the platform's: POSIX signals on Linux, the top-level exception
# filter on Windows (its report text is built by ExceptionReport, checked on every platform).
add_library(fringelux_crash STATIC
  ${CMAKE_CURRENT_LIST_DIR}/CrashStatics.cpp
  ${CMAKE_CURRENT_LIST_DIR}/TerminateHandler.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ExceptionReport.cpp
  ${CMAKE_CURRENT_LIST_DIR}/platform/${FRINGELUX_PLATFORM_DIR}/CrashCapture.cpp
  ${CMAKE_CURRENT_LIST_DIR}/CrashReport.cpp
  ${CMAKE_CURRENT_LIST_DIR}/CrashSideFiles.cpp
  ${CMAKE_CURRENT_LIST_DIR}/platform/${FRINGELUX_PLATFORM_DIR}/CrashPlatform.cpp)
add_library(fringelux::crash ALIAS fringelux_crash)
target_include_directories(fringelux_crash
  PUBLIC ${CMAKE_CURRENT_LIST_DIR} ${CMAKE_CURRENT_LIST_DIR}/platform/${FRINGELUX_PLATFORM_DIR})
target_link_libraries(fringelux_crash PRIVATE ${CMAKE_DL_LIBS})
if(WIN32)
  target_link_libraries(fringelux_crash PRIVATE psapi shell32 dbghelp)
endif()
fringelux_warnings(fringelux_crash)

if(TARGET fringelux_telemetry)
  target_sources(fringelux_telemetry PRIVATE ${CMAKE_CURRENT_LIST_DIR}/ClientCrash.cpp
                                             ${CMAKE_CURRENT_LIST_DIR}/CrashClaim.cpp)
  target_link_libraries(fringelux_telemetry PUBLIC fringelux_crash)
endif()
