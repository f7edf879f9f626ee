# Installs Vantrel as a desktop program (binary, desktop entry, icons, MIME type, man page, README)
# and describes its Debian package: `cmake --install <build> --prefix ~/.local`, `cpack -G DEB`.

include(GNUInstallDirs)

set(vantrel_data ${CMAKE_SOURCE_DIR}/data)
set(vantrel_icon_dir ${CMAKE_BINARY_DIR}/icons)
set(vantrel_icon_sizes 16 24 32 48 64 128 256)

# The hicolor PNG sizes, rendered from the program icon at build time.
add_executable(vantrel_render_icons ${vantrel_data}/render_icons.cpp)
# A build tool, never sanitized: a leak report at its exit must not fail the build.
target_compile_options(vantrel_render_icons PRIVATE ${VANTREL_WARNINGS} -fno-sanitize=all)
target_link_options(vantrel_render_icons PRIVATE -fno-sanitize=all)
target_link_libraries(vantrel_render_icons PRIVATE Qt6::Gui Qt6::Svg)

set(vantrel_program_icon ${CMAKE_SOURCE_DIR}/resources/icons/128.svg)
set(vantrel_icon_files)
foreach(size IN LISTS vantrel_icon_sizes)
  list(APPEND vantrel_icon_files ${vantrel_icon_dir}/${size}x${size}/apps/vantrel.png)
endforeach()
add_custom_command(
  OUTPUT ${vantrel_icon_files}
  COMMAND ${CMAKE_COMMAND} -E env QT_QPA_PLATFORM=offscreen
          $<TARGET_FILE:vantrel_render_icons> ${vantrel_program_icon} ${vantrel_icon_dir} ${vantrel_icon_sizes}
  DEPENDS vantrel_render_icons ${vantrel_program_icon}
  COMMENT "Rendering the program icon for the icon theme"
  VERBATIM)
add_custom_target(vantrel_icons ALL DEPENDS ${vantrel_icon_files})

# The man page is installed compressed, as the distribution's manual pages are.
find_program(VANTREL_GZIP gzip)
set(vantrel_man_page ${vantrel_data}/vantrel.1)
if(VANTREL_GZIP)
  set(vantrel_man_page ${CMAKE_BINARY_DIR}/man/vantrel.1.gz)
  add_custom_command(
    OUTPUT ${vantrel_man_page}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/man
    COMMAND ${VANTREL_GZIP} -9 -n -c ${vantrel_data}/vantrel.1 > ${vantrel_man_page}
    DEPENDS ${vantrel_data}/vantrel.1
    COMMENT "Compressing the man page"
    VERBATIM)
endif()
add_custom_target(vantrel_man_page ALL DEPENDS ${vantrel_man_page})

install(TARGETS vantrel RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
# The program's modules, where the installed program looks for them (src/CMakeLists.txt).
install(TARGETS ${VANTREL_MODULES} LIBRARY DESTINATION ${VANTREL_MODULE_INSTALL_DIR})
install(FILES ${vantrel_data}/vantrel.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${vantrel_data}/vantrel-mime.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/mime/packages RENAME vantrel.xml)
install(FILES ${vantrel_program_icon} DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps
        RENAME vantrel.svg)
foreach(size IN LISTS vantrel_icon_sizes)
  install(FILES ${vantrel_icon_dir}/${size}x${size}/apps/vantrel.png
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps)
endforeach()
install(FILES ${vantrel_man_page} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${CMAKE_SOURCE_DIR}/README.md DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/vantrel)

# A plain install refreshes the desktop's caches so the new type, entry and icon show at once;
# a package leaves that to the package manager's triggers.
install(CODE [[
  if("$ENV{DESTDIR}" STREQUAL "" AND NOT CMAKE_INSTALL_PREFIX MATCHES "/_CPack_Packages/")
    set(share "${CMAKE_INSTALL_PREFIX}/share")
    find_program(update_mime update-mime-database)
    if(update_mime)
      execute_process(COMMAND ${update_mime} "${share}/mime" OUTPUT_QUIET ERROR_QUIET)
    endif()
    find_program(update_desktop update-desktop-database)
    if(update_desktop)
      execute_process(COMMAND ${update_desktop} -q "${share}/applications" OUTPUT_QUIET ERROR_QUIET)
    endif()
    # Only a theme that keeps a cache needs it renewed; a stale cache would hide the new icon.
    find_program(update_icons gtk-update-icon-cache)
    if(update_icons AND EXISTS "${share}/icons/hicolor/icon-theme.cache")
      execute_process(COMMAND ${update_icons} -q -t -f "${share}/icons/hicolor" OUTPUT_QUIET ERROR_QUIET)
    endif()
  endif()
]])

# The Debian package.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME vantrel)
set(CPACK_PACKAGE_VENDOR Vantrel)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT ${VANTREL_CONTACT})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "full-screen picture slide show")
set(CPACK_PACKAGE_DESCRIPTION "Vantrel shows pictures one at a time on a full-screen window and moves on \
after a chosen number of seconds. Pictures can be turned, zoomed, panned and given captions, and \
slide shows are saved to and loaded from .vtl files. A small toolbar docks at the top of the screen.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "Vantrel <${VANTREL_CONTACT}>")
set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE ${VANTREL_PRODUCT_URL})
# The libraries come from shlibdeps; plug-ins loaded at run time must be named: TIFF pictures.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-image-formats-plugins")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "gstreamer1.0-plugins-base, gstreamer1.0-plugins-good")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
include(CPack)

# The install tests find the sources, the build and cmake here, and need the rendered files.
if(TARGET test_install)
  target_compile_definitions(test_install PRIVATE
    VANTREL_SOURCE_DIR="${CMAKE_SOURCE_DIR}" VANTREL_BUILD_DIR="${CMAKE_BINARY_DIR}" VANTREL_CMAKE="${CMAKE_COMMAND}"
    VANTREL_MODULE_INSTALL_DIR="${VANTREL_MODULE_INSTALL_DIR}")
  add_dependencies(test_install vantrel_icons vantrel_man_page)
endif()
