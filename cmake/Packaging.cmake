# How the plugin leaves the build tree.
#
# cmake --install build --prefix DIR        the plugin where the host looks for
#                                           plugins installed for every user
#                                           (lib/corvancloud/plugins/monitoring/
#                                           monitoring, not on PATH: nobody types
#                                           it), its README, user manual and
#                                           licence (share/doc/monitoring)
# cmake --install build --component sandbox the sandbox platform and the host
#                                           stand-in as well (never by default)
# cmake --build build --target monitoring_shipped
#                                           build/shipped/monitoring: the binary
#                                           without debug information, with its
#                                           debug information beside it in
#                                           monitoring.debug (found by gdb
#                                           through the debug link)
#                                           and the manual page corvancloud-monitoring(1)
#                                           (share/man/man1)
# cpack --config build/CPackConfig.cmake    monitoring-<version>-linux-<arch>.tar.gz
#                                           and a .deb of the default install
#
# scripts/release builds all of this in Release mode into dist/.

# "lib", not CMAKE_INSTALL_LIBDIR: the host looks in this one place whatever
# the machine's multiarch library directory is.
install(TARGETS monitoring RUNTIME DESTINATION lib/corvancloud/plugins/monitoring COMPONENT plugin)
install(FILES ${CMAKE_SOURCE_DIR}/README.md ${CMAKE_SOURCE_DIR}/docs/manual.md ${CMAKE_SOURCE_DIR}/LICENSE
  DESTINATION ${CMAKE_INSTALL_DOCDIR} COMPONENT plugin)

# The manual page corvancloud-monitoring(1), made at build time by help2man
# from the plugin's own help (cmake/man_page_help.sh arranges it into the
# page's sections), gzipped as Debian keeps manual pages, and installed with
# the plugin, so the .deb holds it too. A build without help2man
# (scripts/bootstrap installs it) or for another system has no page.
find_program(MONITORING_HELP2MAN help2man)
if(MONITORING_HELP2MAN AND NOT CMAKE_CROSSCOMPILING AND NOT WIN32)
  set(MONITORING_MAN_PAGE ${CMAKE_BINARY_DIR}/corvancloud-monitoring.1)
  add_custom_command(
    OUTPUT ${MONITORING_MAN_PAGE}.gz
    COMMAND ${CMAKE_COMMAND} -E env MONITORING_PROGRAM=$<TARGET_FILE:monitoring>
            ${MONITORING_HELP2MAN} --no-info --section=1 "--manual=User Commands"
            "--name=manage Corvan Cloud monitoring instances, their platform metrics receiver and their alerts"
            --output=${MONITORING_MAN_PAGE} ${CMAKE_SOURCE_DIR}/cmake/man_page_help.sh
    COMMAND gzip -9 -n -f -k ${MONITORING_MAN_PAGE}
    DEPENDS monitoring ${CMAKE_SOURCE_DIR}/cmake/man_page_help.sh
    COMMENT "Writing the manual page corvancloud-monitoring(1) from the plugin's help"
    VERBATIM)
  add_custom_target(monitoring_man_page ALL DEPENDS ${MONITORING_MAN_PAGE}.gz)
  install(FILES ${MONITORING_MAN_PAGE}.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 COMPONENT plugin)
else()
  message(STATUS "help2man not found (or not building for this system): no manual page")
endif()

# Users get the stripped file; the debug information stays in a file of its
# own so that a crash report from a shipped binary can still be read.
set(MONITORING_SHIPPED_PROGRAM ${CMAKE_BINARY_DIR}/shipped/monitoring)
add_custom_command(
  OUTPUT ${MONITORING_SHIPPED_PROGRAM} ${MONITORING_SHIPPED_PROGRAM}.debug
  COMMAND ${CMAKE_COMMAND} -DOBJCOPY=${CMAKE_OBJCOPY} -DPROGRAM=$<TARGET_FILE:monitoring>
          -DSHIPPED=${MONITORING_SHIPPED_PROGRAM} -P ${CMAKE_SOURCE_DIR}/cmake/SplitDebug.cmake
  DEPENDS monitoring ${CMAKE_SOURCE_DIR}/cmake/SplitDebug.cmake
  COMMENT "Splitting the debug information off the plugin binary"
  VERBATIM)
add_custom_target(monitoring_shipped DEPENDS ${MONITORING_SHIPPED_PROGRAM})

# Release names use the Debian spelling of the machine (amd64, arm64).
string(TOLOWER "${CMAKE_SYSTEM_PROCESSOR}" MONITORING_ARCH)
if(MONITORING_ARCH STREQUAL "x86_64")
  set(MONITORING_ARCH amd64)
elseif(MONITORING_ARCH STREQUAL "aarch64")
  set(MONITORING_ARCH arm64)
endif()

set(CPACK_PACKAGE_NAME monitoring)
set(CPACK_PACKAGE_VENDOR "Corvan Cloud")
set(CPACK_PACKAGE_CONTACT "Corvan Cloud monitoring plugin team")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "monitoring plugin of the Corvan Cloud command line (corvancloud)")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_FILE_NAME monitoring-${PROJECT_VERSION}-linux-${MONITORING_ARCH})
set(CPACK_RESOURCE_FILE_LICENSE ${CMAKE_SOURCE_DIR}/LICENSE)
set(CPACK_RESOURCE_FILE_README ${CMAKE_SOURCE_DIR}/README.md)
set(CPACK_GENERATOR TGZ DEB)
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGE_CHECKSUM SHA256)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
# The library dependencies (libcurl, OpenSSL, zlib, libdeflate, utf8proc) come from dpkg-shlibdeps.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
include(CPack)
