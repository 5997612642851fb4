# Manual pages: man/<program>.1 are roff (man macros), compressed at build
# time (gzip -n: no name or time stamp, so the bytes are reproducible) and
# installed into share/man/man1.
set(ABSFORM_MANPAGES absform hexform ieeedump aoutdump)
set(manpages_gz)
foreach(page ${ABSFORM_MANPAGES})
  set(src ${PROJECT_SOURCE_DIR}/man/${page}.1)
  set(gz ${PROJECT_BINARY_DIR}/man/${page}.1.gz)
  add_custom_command(OUTPUT ${gz}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${PROJECT_BINARY_DIR}/man
    COMMAND gzip -9 -n -c ${src} > ${gz}
    DEPENDS ${src} VERBATIM)
  list(APPEND manpages_gz ${gz})
endforeach()
add_custom_target(manpages ALL DEPENDS ${manpages_gz})
install(FILES ${manpages_gz} DESTINATION share/man/man1)
