# Every Windows program carries a version resource (file and product version
# from the project's version, its description, the product name) and an
# application manifest: the Windows versions it was made for, UTF-8 as its
# ANSI code page and long-path awareness (the programs take the wide calls
# and widen long paths themselves; the manifest lets the system agree where
# long paths are switched on). Compiled by the MinGW resource compiler.
# Release executables are stripped.
set(ABSFORM_COPYRIGHT_HOLDER "The absform and hexform developers")
set(ABSFORM_COPYRIGHT_YEAR 2026)

function(windows_program target program description)
  set(PROGRAM ${program})
  set(DESCRIPTION ${description})
  set(HOLDER ${ABSFORM_COPYRIGHT_HOLDER})
  set(YEAR ${ABSFORM_COPYRIGHT_YEAR})
  foreach(part MAJOR MINOR PATCH TWEAK)
    set(v "${PROJECT_VERSION_${part}}")
    if(v STREQUAL "")
      set(v 0)
    endif()
    list(APPEND parts ${v})
  endforeach()
  list(JOIN parts "," PE_VERSION_COMMAS)
  list(JOIN parts "." PE_VERSION)
  set(dir ${PROJECT_BINARY_DIR}/winres)
  set(MANIFEST ${dir}/${program}.manifest)
  configure_file(${CMAKE_CURRENT_FUNCTION_LIST_DIR}/program.manifest ${MANIFEST} @ONLY)
  configure_file(${CMAKE_CURRENT_FUNCTION_LIST_DIR}/program.rc.in ${dir}/${program}.rc @ONLY)
  target_sources(${target} PRIVATE ${dir}/${program}.rc)
  set_property(SOURCE ${dir}/${program}.rc TARGET_DIRECTORY ${target} APPEND PROPERTY OBJECT_DEPENDS ${MANIFEST})
  # Release: stripped at link time; the link map beside the program
  # (bin/<program>.map) gives the address of every function for crash reports.
  target_link_options(${target} PRIVATE
    $<$<CONFIG:Release>:-s -Wl,-Map=$<TARGET_FILE_DIR:${target}>/${program}.map>)
endfunction()

windows_program(absform_bin absform "IEEE-695 formatter of C166/ST10 load files")
windows_program(hexform_bin hexform "Intel hex formatter of C166/ST10 load files")
windows_program(ieeedump ieeedump "IEEE-695 module viewer and checker")
windows_program(aoutdump aoutdump "a.out load file viewer and checker")
windows_program(path_entry path_entry "Path helper of the absform and hexform installer")
