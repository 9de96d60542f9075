# The Debian package (scripts/package): the service and vesk-store in
# /usr/bin, the systemd unit, the environment file as a conffile, an empty
# credentials directory and the documentation. CPack's DEB generator packs
# what the install rules name, from the same Release build.
set(VESK_PACKAGING ${CMAKE_SOURCE_DIR}/packaging/linux)
set(VESK_DOC share/doc/vesk-gateway)

install(TARGETS vesk-gateway vesk-store RUNTIME DESTINATION bin)
install(FILES ${VESK_PACKAGING}/vesk-gateway.service DESTINATION lib/systemd/system)
install(FILES ${VESK_PACKAGING}/vesk-gateway.env DESTINATION /etc/vesk-gateway
        PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ)
install(DIRECTORY DESTINATION /etc/vesk-gateway/credentials
        DIRECTORY_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE)
install(FILES ${CMAKE_SOURCE_DIR}/README.md ${VESK_PACKAGING}/README.credentials ${VESK_PACKAGING}/copyright
        DESTINATION ${VESK_DOC})
# Debian wants the changelog compressed, reproducibly.
set(VESK_CHANGELOG ${CMAKE_BINARY_DIR}/changelog.gz)
add_custom_command(OUTPUT ${VESK_CHANGELOG}
                   COMMAND gzip -9n < ${VESK_PACKAGING}/changelog > ${VESK_CHANGELOG}
                   DEPENDS ${VESK_PACKAGING}/changelog)
add_custom_target(vesk_changelog ALL DEPENDS ${VESK_CHANGELOG})
install(FILES ${VESK_CHANGELOG} DESTINATION ${VESK_DOC})

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME vesk-gateway)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_PACKAGE_CONTACT "The Vesk gateway developers <maintainers@users.noreply.c-seed-433112ed.example>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "local REST gateway to the Vesk veterinary certification service")
set(CPACK_PACKAGE_DESCRIPTION "The gateway mirrors the reference catalogs of the Vesk service,\n\
queues and polls its asynchronous applications, and lets the operator's\n\
own software fetch and accept incoming veterinary documents and read stock\n\
entries through a local REST/JSON interface guarded by an admin key.")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION net)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# libcurl is loaded at the first call to the remote service rather than
# linked, so the scan of the binary does not find it.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libcurl4 (>= 7.85.0)")
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA ${VESK_PACKAGING}/conffiles)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_STRIP_FILES ON)
set(CPACK_WARN_ON_ABSOLUTE_INSTALL_DESTINATION OFF)
include(CPack)
