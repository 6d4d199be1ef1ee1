# The release: what a player unzips into the folder that holds fifa10.exe.
#   TOLV/        glazier.exe, stower.exe, peeker.exe
#   TOLV/PNWY/   Pennaway.exe, zlib1.dll, name.ini, data.ini, links.ini,
#                readme.txt and the templates the build and the overlay need
# scripts/release builds the programs and packs the zip with CPack as
# build/release/Pennaway-<version>-win64.zip.

# The text files as Windows reads them (CRLF), the readme with the version.
set(_files ${CMAKE_RUNTIME_OUTPUT_DIRECTORY})
configure_file(${CMAKE_SOURCE_DIR}/assets/readme.txt ${_files}/readme.txt @ONLY NEWLINE_STYLE CRLF)
set(_ini)
foreach(_name catalogue/name.ini catalogue/data.ini links.ini)
  get_filename_component(_base ${_name} NAME)
  configure_file(${CMAKE_SOURCE_DIR}/assets/${_name} ${CMAKE_BINARY_DIR}/release-files/${_base}
                 @ONLY NEWLINE_STYLE CRLF)
  list(APPEND _ini ${CMAKE_BINARY_DIR}/release-files/${_base})
endforeach()

install(TARGETS glazier stower peeker RUNTIME DESTINATION TOLV)
install(TARGETS Pennaway RUNTIME DESTINATION TOLV/PNWY)
install(FILES ${PW_ZLIB_DLL} ${_ini} ${_files}/readme.txt DESTINATION TOLV/PNWY)
# The templates, the overlay's container and frames: made by demo_data.
install(DIRECTORY ${_files}/demo-extra/TOLV/PNWY/ DESTINATION TOLV/PNWY)

# The release builds only what it packs (scripts/release names the targets).
set(CMAKE_SKIP_INSTALL_ALL_DEPENDENCY ON)
set(CPACK_GENERATOR ZIP)
set(CPACK_PACKAGE_NAME Pennaway)
set(CPACK_PACKAGE_VENDOR TOLV)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_FILE_NAME Pennaway-${PROJECT_VERSION}-win64)
set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY OFF)
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGE_CHECKSUM SHA256)
include(CPack)

# The end-to-end test's install: the zip as scripts/release makes it, unpacked
# into a stand-in game folder that has no TOLV (release-test/FIFA 10).
set(_release_test ${CMAKE_BINARY_DIR}/release-test)
set(_release_zip ${_release_test}/zip/Pennaway-${PROJECT_VERSION}-win64.zip)
add_custom_command(
  OUTPUT ${_release_test}/stamp
  COMMAND ${CMAKE_COMMAND} -E rm -rf ${_release_test}/zip
  COMMAND ${CMAKE_COMMAND} -E make_directory ${_release_test}/zip
  COMMAND ${CMAKE_CPACK_COMMAND} -G ZIP -B ${_release_test}/zip > ${_release_test}/zip/cpack.log
  COMMAND ${CMAKE_SOURCE_DIR}/demo/make-release-install ${CMAKE_RUNTIME_OUTPUT_DIRECTORY}
          ${_release_zip} ${_release_test}
  COMMAND ${CMAKE_COMMAND} -E touch ${_release_test}/stamp
  DEPENDS Pennaway glazier stower peeker pw_placeholder demo_data
          ${CMAKE_RUNTIME_OUTPUT_DIRECTORY}/demo-data.stamp ${_ini} ${_files}/readme.txt
          ${CMAKE_SOURCE_DIR}/demo/make-game ${CMAKE_SOURCE_DIR}/demo/make-release-install
  WORKING_DIRECTORY ${CMAKE_BINARY_DIR}
  COMMENT "Packing the release and installing it into a stand-in game")
add_custom_target(release_install DEPENDS ${_release_test}/stamp)
if(TARGET e2e_tests)
  add_dependencies(e2e_tests release_install)
endif()
