# Tests that read the Wine session's record of opened web addresses take turns with it.
foreach(test IN LISTS windows_ae_module_tests_TESTS)
  if(test MATCHES "browse_button")
    set_tests_properties(${test} PROPERTIES RESOURCE_LOCK fringelux_opened_urls)
  endif()
endforeach()
