# Where `cmake --install` puts things under the prefix, and the Debian package made
# from the same rules (`cpack -G DEB` in the build folder).
include(GNUInstallDirs)

# Executable in bin/ (app/CMakeLists.txt); the help document where the help command
# looks for it, ../share/hourwright/ from the executable, when the build made one.
if(NOT TARGET hw_help_pdf) # that target installs its own
  install(FILES ${CMAKE_BINARY_DIR}/app/hourwright.pdf DESTINATION ${CMAKE_INSTALL_DATADIR}/hourwright OPTIONAL)
endif()
install(FILES ${CMAKE_CURRENT_LIST_DIR}/hourwright.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${CMAKE_SOURCE_DIR}/resources/hourwright.svg
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)

string(TIMESTAMP HW_RELEASE_DATE "%Y-%m-%d" UTC)
configure_file(${CMAKE_CURRENT_LIST_DIR}/com.brackenholt.Hourwright.metainfo.xml.in
               ${CMAKE_BINARY_DIR}/com.brackenholt.Hourwright.metainfo.xml @ONLY)
install(FILES ${CMAKE_BINARY_DIR}/com.brackenholt.Hourwright.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME hourwright)
set(CPACK_PACKAGE_VENDOR "${HW_VENDOR_SITE_NAME}")
# A pre-release sorts before its release: 0.1.0~d1 < 0.1.0 (d development, a alpha, b beta).
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
if(NOT HW_RELEASE_BUILD AND HW_STAGE_CODE LESS 3)
  set(hw_stage_letters d a b)
  list(GET hw_stage_letters ${HW_STAGE_CODE} hw_stage_letter)
  string(APPEND CPACK_PACKAGE_VERSION "~${hw_stage_letter}${HW_NON_RELEASE_VERSION}")
endif()
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Activity monitor: which applications you work in, and how")
set(CPACK_PACKAGE_CONTACT "Hourwright developers <hourwright@localhost>")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_COMPRESSION_TYPE gzip)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "${HW_VENDOR_URL}")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "Hourwright notes once a second which application is in front, whether you work the
mouse, the keyboard or a tablet pen, how long the system has been idle and how much
processor time the front application takes, and shows reports of it. Everything it
records stays in a file on your machine. It records on X11 desktops, and on Wayland
sessions of wlroots compositors (such as sway) and KDE Plasma.")
# The Debian packages that hold the libraries the program loads (the libraries it is
# linked with, and the toolkit's X11 and SVG plugins). A test checks this list against
# what the built executable needs.
set(CPACK_DEBIAN_PACKAGE_DEPENDS
    "libc6, libstdc++6, libgcc-s1, libqt6core6, libqt6gui6, libqt6widgets6, libqt6network6, libqt6svg6, libsqlite3-0, libxcb1, libxcb-screensaver0, libxcb-res0, libxcb-xinput0, libwayland-client0")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "hicolor-icon-theme")
include(CPack)
