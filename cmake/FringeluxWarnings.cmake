# Warning set shared by every target of the project: call fringelux_warnings(<target>).
add_library(fringelux_warnings INTERFACE)
target_compile_options(fringelux_warnings INTERFACE
  -Wall -Wextra -Wpedantic -Wshadow -Wconversion -Wsign-conversion
  -Wnon-virtual-dtor -Wold-style-cast -Wcast-align -Woverloaded-virtual
  -Wdouble-promotion -Wformat=2 -Wimplicit-fallthrough)
if(FRINGELUX_WERROR)
  target_compile_options(fringelux_warnings INTERFACE -Werror)
endif()

function(fringelux_warnings target)
  target_link_libraries(${target} PRIVATE fringelux_warnings)
endfunction()

