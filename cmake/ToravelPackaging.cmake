# The licence and readme beside the installed files, and the Debian package of the viewer:
# `cpack -G DEB` in a build tree (scripts/package.sh does it) makes toravel-viewer_*.deb with
# the program, its man page, desktop entry, icon and licence.
install(FILES ${PROJECT_SOURCE_DIR}/LICENSE ${PROJECT_SOURCE_DIR}/README.md
    DESTINATION ${CMAKE_INSTALL_DOCDIR}
    COMPONENT documentation)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME toravel-viewer)
set(CPACK_PACKAGE_VENDOR "The Toravel authors")
set(CPACK_PACKAGE_CONTACT "The Toravel authors <toravel@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "interactive viewer that teaches camera projections")
set(CPACK_PACKAGE_DESCRIPTION
    "Shows a lit wire cube with its three labelled axes through seven camera set-ups: one\n\
orthographic view and three pairs of frustum and perspective views at eye distances 10, 5\n\
and 2.5. Lighting, window size (to show aspect stretching) and the model's position, turn\n\
and scale are changed with keys and the mouse. Fixed-function OpenGL, GLU and freeglut.")
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
# Only the program and its documentation: the library's headers and archive are for
# `cmake --install`.
set(CPACK_COMPONENTS_ALL viewer documentation)
set(CPACK_COMPONENTS_GROUPING ALL_COMPONENTS_IN_ONE)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# Dependencies from the shared libraries the program links (libglut, libGL, libGLU, libc...).
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
include(CPack)
