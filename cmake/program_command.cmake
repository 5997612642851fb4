# How tests start a built program: the program itself, or in a cross
# build a launcher script that runs the .exe under the emulator (Wine), so
# that shell scripts can run it as they would the native program.
function(program_command var target)
  if(CMAKE_CROSSCOMPILING_EMULATOR)
    set(launcher ${PROJECT_BINARY_DIR}/launch/${target})
    get_property(made GLOBAL PROPERTY program_command_${target})
    if(NOT made)
      list(JOIN CMAKE_CROSSCOMPILING_EMULATOR "' '" emulator)
      file(GENERATE OUTPUT ${launcher}
        CONTENT "#!/bin/sh\nexec '${emulator}' '$<TARGET_FILE:${target}>' \"$@\"\n"
        FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
      set_property(GLOBAL PROPERTY program_command_${target} TRUE)
    endif()
    set(${var} ${launcher} PARENT_SCOPE)
  else()
    set(${var} $<TARGET_FILE:${target}> PARENT_SCOPE)
  endif()
endfunction()
