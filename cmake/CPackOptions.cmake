# Read by cpack for each package it makes: the Debian package installs under /usr, while the
# source archive holds the source tree from its top folder.
if(CPACK_GENERATOR STREQUAL "DEB")
    set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
endif()
