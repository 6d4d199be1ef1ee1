# Test helpers shared by every folder.
#
#   pw_add_gtest(NAME n SOURCES a.cpp ... [LIBS l ...] [WINDOWS_ONLY] [NATIVE_ONLY]
#                [NO_GDIPLUS] [LOCK name] [ARGS ...])
#
# One GoogleTest program is one CTest entry. Natively it runs as it is; in the
# Windows build CTest runs it through the Wine wrapper (the cross-compiling
# emulator), inside the "wine" fixture that starts Xvfb and a persistent
# wineserver once per test run and stops them at the end; NO_GDIPLUS runs it
# with GDI+ missing.

if(PW_WINDOWS)
  set(gtest_force_shared_crt OFF CACHE BOOL "" FORCE)
  set(BUILD_GMOCK ON CACHE BOOL "" FORCE)
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  add_subdirectory(/usr/src/googletest ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL SYSTEM)
  set(PW_GTEST_LIBS GTest::gtest GTest::gmock)
  if(NOT TARGET GTest::gtest)
    set(PW_GTEST_LIBS gtest gmock)
  endif()

  # zlib is found at run time by name, so it lies beside every program.
  set(PW_ZLIB_DLL /usr/x86_64-w64-mingw32/lib/zlib1.dll CACHE FILEPATH "Debian's x86-64 zlib1.dll")
  file(COPY ${PW_ZLIB_DLL} DESTINATION ${CMAKE_RUNTIME_OUTPUT_DIRECTORY})

  # The display Xvfb serves during the test run: one per build folder.
  string(MD5 _pw_hash "${CMAKE_BINARY_DIR}")
  string(SUBSTRING "${_pw_hash}" 0 3 _pw_hex)
  math(EXPR PW_TEST_DISPLAY "100 + 0x${_pw_hex} % 800" OUTPUT_FORMAT DECIMAL)
  set(PW_WINEPREFIX ${CMAKE_BINARY_DIR}/wineprefix)
  set(PW_WINE_ENV
      "WINEPREFIX=${PW_WINEPREFIX}"
      "WINEDEBUG=-all"
      "WINEDLLOVERRIDES=mscoree,mshtml="
      "DISPLAY=:${PW_TEST_DISPLAY}")
  # The same with Wine's builtin gdiplus.dll switched off (a Windows system
  # without GDI+): for the tests of the engine's own readers, drawing and
  # writers, which GDI+ would otherwise stand in front of.
  set(PW_WINE_ENV_NO_GDIPLUS ${PW_WINE_ENV})
  list(FILTER PW_WINE_ENV_NO_GDIPLUS EXCLUDE REGEX "^WINEDLLOVERRIDES=")
  list(APPEND PW_WINE_ENV_NO_GDIPLUS "WINEDLLOVERRIDES=mscoree,mshtml,gdiplus=")

  add_test(NAME wine.start
           COMMAND ${CMAKE_SOURCE_DIR}/cmake/wine-session start ${CMAKE_BINARY_DIR} ${PW_TEST_DISPLAY})
  add_test(NAME wine.stop
           COMMAND ${CMAKE_SOURCE_DIR}/cmake/wine-session stop ${CMAKE_BINARY_DIR} ${PW_TEST_DISPLAY})
  set_tests_properties(wine.start PROPERTIES FIXTURES_SETUP wine ENVIRONMENT "${PW_WINE_ENV}")
  set_tests_properties(wine.stop PROPERTIES FIXTURES_CLEANUP wine ENVIRONMENT "${PW_WINE_ENV}")
else()
  find_package(GTest REQUIRED)
  set(PW_GTEST_LIBS GTest::gtest GTest::gmock)
endif()

function(pw_add_gtest)
  cmake_parse_arguments(T "WINDOWS_ONLY;NATIVE_ONLY;NO_GDIPLUS" "NAME;LOCK;TIMEOUT" "SOURCES;LIBS;ARGS" ${ARGN})
  if(T_WINDOWS_ONLY AND NOT PW_WINDOWS)
    return()
  endif()
  if(T_NATIVE_ONLY AND PW_WINDOWS)
    return()
  endif()
  add_executable(${T_NAME} ${T_SOURCES})
  target_link_libraries(${T_NAME} PRIVATE ${T_LIBS} ${PW_GTEST_LIBS})
  if(NOT TARGET GTest::gtest_main AND NOT PW_WINDOWS)
    target_link_libraries(${T_NAME} PRIVATE GTest::Main)
  elseif(PW_WINDOWS)
    target_link_libraries(${T_NAME} PRIVATE gtest_main)
  else()
    target_link_libraries(${T_NAME} PRIVATE GTest::gtest_main)
  endif()
  target_compile_definitions(${T_NAME} PRIVATE
      PW_SOURCE_DIR="${CMAKE_SOURCE_DIR}" PW_BINARY_DIR="${CMAKE_BINARY_DIR}")
  add_test(NAME ${T_NAME} COMMAND ${T_NAME} ${T_ARGS})
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 600)
  endif()
  set_tests_properties(${T_NAME} PROPERTIES TIMEOUT ${T_TIMEOUT})
  if(PW_WINDOWS)
    set_tests_properties(${T_NAME} PROPERTIES FIXTURES_REQUIRED wine ENVIRONMENT "${PW_WINE_ENV}")
    if(T_NO_GDIPLUS)
      set_tests_properties(${T_NAME} PROPERTIES ENVIRONMENT "${PW_WINE_ENV_NO_GDIPLUS}")
    endif()
  endif()
  if(T_LOCK)
    set_tests_properties(${T_NAME} PROPERTIES RESOURCE_LOCK ${T_LOCK})
  endif()
endfunction()

# pw_add_fuzz_test(TARGET [SEED_DIR ...]): the test command's short run of the
# harness fuzz_TARGET. It reads the campaign's minimised corpus
# (tests/fuzz/corpus/TARGET, kept by scripts/fuzz) and the seed folders, and
# writes its own finds into the build folder, never into the source tree.
function(pw_add_fuzz_test target)
  set(work ${CMAKE_CURRENT_BINARY_DIR}/found_${target})
  file(MAKE_DIRECTORY ${work})
  set(corpus ${CMAKE_SOURCE_DIR}/tests/fuzz/corpus/${target})
  if(NOT EXISTS ${corpus})
    set(corpus)
  endif()
  add_test(NAME fuzz_${target}
           COMMAND fuzz_${target} -max_total_time=15 -rss_limit_mb=1024 ${work} ${corpus} ${ARGN})
endfunction()

# pw_add_image_fuzzer(TARGET SOURCE [SEED_GLOB ...]): the harness fuzz_TARGET
# over the image engine, with its short test run. Files matching the seed
# globs (under the shared corpus, when it lies beside the repository) are
# copied into a seed folder in the build tree for that run.
function(pw_add_image_fuzzer target source)
  add_executable(fuzz_${target} ${source})
  target_link_libraries(fuzz_${target} PRIVATE pw_imaging)
  target_compile_options(fuzz_${target} PRIVATE -fsanitize=fuzzer)
  target_link_options(fuzz_${target} PRIVATE -fsanitize=fuzzer)
  if(NOT ARGN)
    pw_add_fuzz_test(${target})
    return()
  endif()
  set(seed_dir ${CMAKE_CURRENT_BINARY_DIR}/corpus)
  file(MAKE_DIRECTORY ${seed_dir})
  list(TRANSFORM ARGN PREPEND ${CMAKE_SOURCE_DIR}/../shared/corpus/ OUTPUT_VARIABLE globs)
  file(GLOB_RECURSE seeds ${globs})
  if(seeds)
    file(COPY ${seeds} DESTINATION ${seed_dir})
  endif()
  pw_add_fuzz_test(${target} ${seed_dir})
endfunction()
