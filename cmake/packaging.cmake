# Documentation and the Debian package. `make package` runs CPack's DEB
# generator on a release build: absform_<version>_<arch>.deb with the four
# programs, their manual pages, the README, the copyright file, the
# changelog and the example load file that the manual pages' examples use,
# installed under /usr. Its dependencies come from dpkg-shlibdeps:
# the programs link the C++ runtime statically, so only the C library remains.
set(ABSFORM_DOCDIR share/doc/absform)
set(ABSFORM_MAINTAINER "absform developers <absform-dev@example.org>" CACHE STRING
  "Maintainer field of the Debian package")

set(changelog_gz ${PROJECT_BINARY_DIR}/packaging/changelog.gz)
add_custom_command(OUTPUT ${changelog_gz}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${PROJECT_BINARY_DIR}/packaging
  COMMAND gzip -9 -n -c ${PROJECT_SOURCE_DIR}/packaging/changelog > ${changelog_gz}
  DEPENDS ${PROJECT_SOURCE_DIR}/packaging/changelog VERBATIM)
add_custom_target(package_docs ALL DEPENDS ${changelog_gz})
install(FILES ${PROJECT_SOURCE_DIR}/README.md ${PROJECT_SOURCE_DIR}/packaging/copyright ${changelog_gz}
  DESTINATION ${ABSFORM_DOCDIR})
install(FILES ${PROJECT_SOURCE_DIR}/examples/demo.out DESTINATION ${ABSFORM_DOCDIR}/examples)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME absform)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "${ABSFORM_MAINTAINER}")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES TRUE)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "C166/ST10 load file converters to IEEE-695 and Intel hex")
# The summary is the synopsis line; this is the extended description.
set(CPACK_PACKAGE_DESCRIPTION "absform converts the absolute a.out load file that the locator of the
C166/ST10 (80166) embedded tool chain writes into an IEEE-695 absolute
module with the sections, public symbols and symbolic debug information,
for debuggers and emulators. hexform converts it into Intel hex records
(hex8, hex16 or hex32) for device programmers.
.
ieeedump and aoutdump show, check and unpack both formats and draw the
memory map of a file as text or as an SVG picture.")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION devel)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION TRUE)
set(CPACK_DEBIAN_COMPRESSION_TYPE xz)
include(CPack)
