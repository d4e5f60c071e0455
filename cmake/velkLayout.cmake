# Where an installed system keeps its files (Debian's layout under the install
# prefix), and the paths between them that the programs look up relative to
# their own files, so that an installation works wherever it is unpacked.
set(VELK_INSTALL_PKGLIBDIR ${CMAKE_INSTALL_LIBDIR}/velk)
set(VELK_INSTALL_LIBDIR ${VELK_INSTALL_PKGLIBDIR}/lib)          # the platform layers, side libraries
set(VELK_INSTALL_PLUGINDIR ${VELK_INSTALL_PKGLIBDIR}/plugins)   # the two control plug-ins
set(VELK_INSTALL_DATADIR ${CMAKE_INSTALL_DATADIR}/velk)         # help pages, the demo facility
set(VELK_INSTALL_HELPDIR ${VELK_INSTALL_DATADIR}/help)
# The facility root of an installed system when CC_ROOT and CC_SYSTEM are unset.
set(VELK_FACILITY_ROOT ${CMAKE_INSTALL_FULL_SYSCONFDIR}/velk)
set(VELK_STATE_DIR ${CMAKE_INSTALL_FULL_LOCALSTATEDIR}/lib/velk)

file(RELATIVE_PATH VELK_BIN_TO_PLUGINS ${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}
    ${CMAKE_INSTALL_PREFIX}/${VELK_INSTALL_PLUGINDIR})
file(RELATIVE_PATH VELK_BIN_TO_LIBS ${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}
    ${CMAKE_INSTALL_PREFIX}/${VELK_INSTALL_LIBDIR})
file(RELATIVE_PATH VELK_LIBS_TO_HELP ${CMAKE_INSTALL_PREFIX}/${VELK_INSTALL_LIBDIR}
    ${CMAKE_INSTALL_PREFIX}/${VELK_INSTALL_HELPDIR})
