# The program on the platform layer: the same sources as Tavrin.exe, with DLG1 compiled from
# res/tavrin.rc into a .cpp that registers the template when the program starts; and its install.
file(GLOB TAVRIN_APP_SOURCES CONFIGURE_DEPENDS
     ${PROJECT_SOURCE_DIR}/app/*.cpp ${PROJECT_SOURCE_DIR}/view/*.cpp
     ${PROJECT_SOURCE_DIR}/trim/*.cpp ${PROJECT_SOURCE_DIR}/dpi/*.cpp)

# An object library, so the resource's static initializer is always linked in.
add_library(tavrin_app OBJECT ${TAVRIN_APP_SOURCES})
plat_add_rc_dialogs(tavrin_app ${PROJECT_SOURCE_DIR}/res/tavrin.rc)
target_include_directories(tavrin_app PUBLIC ${PROJECT_SOURCE_DIR})
target_link_libraries(tavrin_app PUBLIC platform)

add_executable(tavrin $<TARGET_OBJECTS:plat_main>)
target_link_libraries(tavrin PRIVATE tavrin_app platform)

# Installed for a Linux desktop: the program on the PATH, its menu entry (which also offers it in
# a file manager's "Open with" for the formats it reads) and its icon.
include(GNUInstallDirs)
install(TARGETS tavrin RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${PROJECT_SOURCE_DIR}/share/applications/tavrin.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${PROJECT_SOURCE_DIR}/share/icons/hicolor/scalable/apps/tavrin.svg
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)

# look: the Linux build's side of the Wine check's compare scenario (tools/wine-check.sh), the
# program run headless through the test driver. Not part of the product, and not installed.
add_executable(look ${PROJECT_SOURCE_DIR}/tools/wine/look.cpp)
target_link_libraries(look PRIVATE tavrin_app plat_testing)

# files-probe: the layer's side of the file functions' probe (tools/wine/files-probe.sh).
add_executable(files-probe ${PROJECT_SOURCE_DIR}/tools/wine/files-probe.cpp)
target_link_libraries(files-probe PRIVATE platform)
