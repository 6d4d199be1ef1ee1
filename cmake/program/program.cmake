# What makes a built program a program of the release: its icon, drawn by
# assets/icons, its version resource from the project's one version number,
# and for the window program its manifest.
#
#   pw_program_resources(TARGET ICON name DESCRIPTION "text" [MANIFEST])

set(PW_VERSION_COMMAS "${PROJECT_VERSION_MAJOR},${PROJECT_VERSION_MINOR},0,0")
set(PW_VERSION_DOTS "${PROJECT_VERSION_MAJOR}.${PROJECT_VERSION_MINOR}.0.0")
set(PW_GENERATED_DIR ${CMAKE_BINARY_DIR}/generated)
configure_file(${CMAKE_CURRENT_LIST_DIR}/version.h.in ${PW_GENERATED_DIR}/pennaway_version.h @ONLY)

set(PW_ICON_DIR ${CMAKE_BINARY_DIR}/icons)
set(PW_ICON_NAMES pennaway glazier stower peeker imgcli)
list(TRANSFORM PW_ICON_NAMES PREPEND ${PW_ICON_DIR}/ OUTPUT_VARIABLE _pw_icons)
list(TRANSFORM _pw_icons APPEND .ico)
add_custom_command(
  OUTPUT ${_pw_icons}
  COMMAND ${CMAKE_SOURCE_DIR}/assets/icons/make-icons ${CMAKE_SOURCE_DIR}/assets/icons/icons.cpp
          ${CMAKE_BINARY_DIR}/icons-work ${PW_ICON_DIR}
  DEPENDS ${CMAKE_SOURCE_DIR}/assets/icons/make-icons ${CMAKE_SOURCE_DIR}/assets/icons/icons.cpp
  COMMENT "Drawing the programs' icons")
add_custom_target(pw_icons DEPENDS ${_pw_icons})

function(pw_program_resources target)
  cmake_parse_arguments(R "MANIFEST" "ICON;DESCRIPTION" "" ${ARGN})
  set(PW_RC_NAME ${target})
  set(PW_RC_DESCRIPTION "${R_DESCRIPTION}")
  set(PW_RC_ICON ${PW_ICON_DIR}/${R_ICON}.ico)
  set(PW_RC_MANIFEST "")
  set(dir ${CMAKE_BINARY_DIR}/resources/${target})
  if(R_MANIFEST)
    configure_file(${CMAKE_SOURCE_DIR}/cmake/program/${target}.exe.manifest.in
                   ${dir}/${target}.exe.manifest @ONLY)
    set(PW_RC_MANIFEST
        "CREATEPROCESS_MANIFEST_RESOURCE_ID RT_MANIFEST \"${dir}/${target}.exe.manifest\"")
  endif()
  configure_file(${CMAKE_SOURCE_DIR}/cmake/program/version.rc.in ${dir}/${target}.rc @ONLY)
  target_sources(${target} PRIVATE ${dir}/${target}.rc)
  set_source_files_properties(${dir}/${target}.rc PROPERTIES OBJECT_DEPENDS
                              "${PW_RC_ICON};${dir}/${target}.exe.manifest")
  if(NOT R_MANIFEST)
    set_source_files_properties(${dir}/${target}.rc PROPERTIES OBJECT_DEPENDS ${PW_RC_ICON})
  endif()
  add_dependencies(${target} pw_icons)
endfunction()
