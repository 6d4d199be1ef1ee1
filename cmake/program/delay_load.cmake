# Delay-loaded system DLLs. Under Wine every DLL a program imports costs its
# start (user32, gdi32 and ole32 together about a quarter of a second), and a
# tool started five times in a build pays that five times for runs that never
# call them. A program sets PW_DELAY_LOAD to the DLLs it may load late:
#
#   set_property(TARGET glazier PROPERTY PW_DELAY_LOAD user32 gdi32 ole32)
#
# and every library that links them with pw_system_libraries() then links the
# delay-load import library for that program instead, so the DLL is loaded at
# the first call into it. Only functions may be imported so, never data.

set(PW_DELAY_LOAD_DLLS user32 gdi32 msimg32 ole32 oleaut32 shlwapi shell32 comdlg32)
set(PW_DELAY_LOAD_DIR ${CMAKE_BINARY_DIR}/delay-load)
file(MAKE_DIRECTORY ${PW_DELAY_LOAD_DIR})
get_filename_component(_mingw_bin ${CMAKE_CXX_COMPILER} DIRECTORY)
find_program(PW_DLLTOOL NAMES x86_64-w64-mingw32-dlltool HINTS ${_mingw_bin} REQUIRED)
find_program(PW_MINGW_NM NAMES x86_64-w64-mingw32-nm HINTS ${_mingw_bin} REQUIRED)
find_file(PW_MINGW_KERNEL32 libkernel32.a PATHS /usr/x86_64-w64-mingw32/lib REQUIRED
          NO_DEFAULT_PATH)
get_filename_component(_mingw_lib ${PW_MINGW_KERNEL32} DIRECTORY)

# The delay-load import library of each DLL, made from the exports that the
# toolchain's own import library lists.
foreach(_dll ${PW_DELAY_LOAD_DLLS})
  set(_out ${PW_DELAY_LOAD_DIR}/lib${_dll}_delay.a)
  if(NOT EXISTS ${_out})
    execute_process(COMMAND ${PW_MINGW_NM} -g --defined-only ${_mingw_lib}/lib${_dll}.a
                    OUTPUT_VARIABLE _symbols ERROR_QUIET COMMAND_ERROR_IS_FATAL ANY)
    string(REGEX MATCHALL "__imp_[A-Za-z0-9_@]+" _imports "${_symbols}")
    list(TRANSFORM _imports REPLACE "^__imp_" "")
    list(REMOVE_DUPLICATES _imports)
    list(JOIN _imports "\n" _exports)
    file(WRITE ${PW_DELAY_LOAD_DIR}/${_dll}.def "LIBRARY ${_dll}.dll\nEXPORTS\n${_exports}\n")
    execute_process(COMMAND ${PW_DLLTOOL} -d ${PW_DELAY_LOAD_DIR}/${_dll}.def -D ${_dll}.dll -y ${_out}
                    COMMAND_ERROR_IS_FATAL ANY)
  endif()
endforeach()

# pw_system_libraries(TARGET PUBLIC|PRIVATE|INTERFACE lib ...): links the
# system libraries, each delay-loaded for programs that ask for it.
function(pw_system_libraries target scope)
  set(_libs)
  foreach(_lib ${ARGN})
    if(_lib IN_LIST PW_DELAY_LOAD_DLLS)
      list(APPEND _libs
           "$<IF:$<IN_LIST:${_lib},$<TARGET_PROPERTY:PW_DELAY_LOAD>>,${PW_DELAY_LOAD_DIR}/lib${_lib}_delay.a,${_lib}>")
    else()
      list(APPEND _libs ${_lib})
    endif()
  endforeach()
  # The helper the delay-load import libraries call, last.
  list(APPEND _libs "$<$<BOOL:$<TARGET_PROPERTY:PW_DELAY_LOAD>>:delayimp>")
  target_link_libraries(${target} ${scope} ${_libs})
endfunction()
