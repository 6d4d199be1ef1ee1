# Windows build only: the zlib search order, tested with real DLLs in
# folders of their own, each holding a copy of the test program:
#   zlib_only/  our zlib.dll exporting compress, uncompress and crc32 (no compress2)
#   both/       Debian's zlib1.dll and our zlib.dll
#   no_zlib/    no zlib at all
# Wine carries a builtin zlib1.dll of its own that its loader would find for
# any program (and that its user32 loads); a Windows system has none, so the
# runs without zlib1.dll switch that builtin off, and the program shows no
# window.

# A zlib.dll from Debian's static MinGW zlib, exporting three functions.
add_library(pw_test_zlib_only SHARED zlib_only_dll.c zlib_only.def)
target_link_libraries(pw_test_zlib_only PRIVATE /usr/x86_64-w64-mingw32/lib/libz.a)
set_target_properties(pw_test_zlib_only PROPERTIES
    PREFIX "" OUTPUT_NAME zlib
    RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bin/zlib_only)

set(_pw_no_zlib1_env ${PW_WINE_ENV})
list(FILTER _pw_no_zlib1_env EXCLUDE REGEX "^WINEDLLOVERRIDES=")
list(APPEND _pw_no_zlib1_env "WINEDLLOVERRIDES=mscoree,mshtml,zlib1=")

foreach(scenario zlib_only both no_zlib)
  set(name imaging_zlib_search_${scenario})
  pw_add_gtest(NAME ${name} SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/zlib_search_win_test.cpp
               LIBS pw_imaging WINDOWS_ONLY)
  set(dir ${CMAKE_BINARY_DIR}/bin/${scenario})
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${dir})
  string(TOUPPER ${scenario} upper)
  target_compile_definitions(${name} PRIVATE PW_ZLIB_SCENARIO_${upper}=1)
  if(scenario STREQUAL "both")
    add_dependencies(${name} pw_test_zlib_only)
    add_custom_command(TARGET ${name} POST_BUILD
        COMMAND ${CMAKE_COMMAND} -E copy_if_different ${PW_ZLIB_DLL} ${dir}/zlib1.dll
        COMMAND ${CMAKE_COMMAND} -E copy_if_different $<TARGET_FILE:pw_test_zlib_only> ${dir}/zlib.dll)
  else()
    set_tests_properties(${name} PROPERTIES ENVIRONMENT "${_pw_no_zlib1_env}")
    if(scenario STREQUAL "zlib_only")
      add_dependencies(${name} pw_test_zlib_only)
    endif()
  endif()
endforeach()

# A DLL with exports at fixed ordinals for the caller object's tests; it
# lies beside the test programs in bin/.
add_library(pw_test_exports SHARED test_exports_dll.c test_exports.def)
set_target_properties(pw_test_exports PROPERTIES PREFIX "" OUTPUT_NAME pw_test_exports)
if(TARGET imaging_cdecl_call_win_test)
  add_dependencies(imaging_cdecl_call_win_test pw_test_exports)
endif()
