# The product: Tavrin.exe, 32-bit Windows, built from the program's sources against the real
# platform, with DLG1 and the manifest compiled in by the resource compiler.
enable_language(RC)

file(GLOB TAVRIN_WINDOWS_SOURCES CONFIGURE_DEPENDS
     ${PROJECT_SOURCE_DIR}/app/*.cpp ${PROJECT_SOURCE_DIR}/view/*.cpp
     ${PROJECT_SOURCE_DIR}/trim/*.cpp ${PROJECT_SOURCE_DIR}/dpi/*.cpp)

# Only this build carries the icon and the version: res/tavrin-windows.rc, with the numbers and a
# multi-size .ico made here, in the build folder.
configure_file(${PROJECT_SOURCE_DIR}/res/tavrin_version.h.in ${CMAKE_CURRENT_BINARY_DIR}/tavrin_version.h)
find_program(RSVG_CONVERT rsvg-convert REQUIRED)  # Debian librsvg2-bin
find_program(ICOTOOL icotool REQUIRED)            # Debian icoutils
set(TAVRIN_SVG ${PROJECT_SOURCE_DIR}/share/icons/hicolor/scalable/apps/tavrin.svg)
set(TAVRIN_ICO ${CMAKE_CURRENT_BINARY_DIR}/tavrin.ico)
set(icon_pngs)
set(icon_commands)
foreach(size 16 24 32 48 256)
  set(png ${CMAKE_CURRENT_BINARY_DIR}/icon/tavrin-${size}.png)
  list(APPEND icon_commands COMMAND ${RSVG_CONVERT} -w ${size} -h ${size} -o ${png} ${TAVRIN_SVG})
  if(size EQUAL 256)
    list(APPEND icon_pngs -r ${png})  # kept as PNG, as Windows keeps its 256-pixel icons
  else()
    list(APPEND icon_pngs ${png})
  endif()
endforeach()
add_custom_command(OUTPUT ${TAVRIN_ICO}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_CURRENT_BINARY_DIR}/icon
  ${icon_commands}
  COMMAND ${ICOTOOL} -c -o ${TAVRIN_ICO} ${icon_pngs}
  DEPENDS ${TAVRIN_SVG}
  COMMENT "Making tavrin.ico from tavrin.svg"
  VERBATIM)

add_executable(Tavrin WIN32 ${TAVRIN_WINDOWS_SOURCES} ${PROJECT_SOURCE_DIR}/res/tavrin.rc
               ${PROJECT_SOURCE_DIR}/res/tavrin-windows.rc)
set_target_properties(Tavrin PROPERTIES OUTPUT_NAME Tavrin)
target_include_directories(Tavrin PRIVATE ${PROJECT_SOURCE_DIR})
target_compile_definitions(Tavrin PRIVATE UNICODE _UNICODE)
target_compile_options(Tavrin PRIVATE $<$<COMPILE_LANGUAGE:CXX>:-municode>)
# The manifest is named relative to the .rc file's folder.
set_source_files_properties(${PROJECT_SOURCE_DIR}/res/tavrin.rc PROPERTIES
                            OBJECT_DEPENDS "${PROJECT_SOURCE_DIR}/res/tavrin.manifest;${PROJECT_SOURCE_DIR}/res/resource.h")
set_source_files_properties(${PROJECT_SOURCE_DIR}/res/tavrin-windows.rc PROPERTIES
                            OBJECT_DEPENDS "${TAVRIN_ICO};${CMAKE_CURRENT_BINARY_DIR}/tavrin_version.h")
target_include_directories(Tavrin PRIVATE ${CMAKE_CURRENT_BINARY_DIR})
# No link time in the PE header, so two builds of one commit are the same file.
target_link_options(Tavrin PRIVATE -municode -mwindows -static -static-libgcc -static-libstdc++
                    -Wl,--no-insert-timestamp
                    $<$<CONFIG:Release>:-s>)
target_link_libraries(Tavrin PRIVATE gdiplus comctl32 shell32 shlwapi ole32 user32 gdi32 kernel32)

# peek.exe: a console tool of the Wine cross-check (tools/wine-check.sh) that reads the running
# dialog's controls from outside. Not part of the product.
add_executable(peek ${PROJECT_SOURCE_DIR}/tools/wine/peek.c)
target_link_options(peek PRIVATE -static -static-libgcc -Wl,--no-insert-timestamp $<$<CONFIG:Release>:-s>)
target_link_libraries(peek PRIVATE user32)

# files-probe.exe: the file functions' probe run under Wine (tools/wine/files-probe.sh).
add_executable(files-probe ${PROJECT_SOURCE_DIR}/tools/wine/files-probe.cpp)
target_compile_definitions(files-probe PRIVATE UNICODE _UNICODE)
target_include_directories(files-probe PRIVATE ${PROJECT_SOURCE_DIR})
target_link_options(files-probe PRIVATE -static -static-libgcc -static-libstdc++ -Wl,--no-insert-timestamp
                    $<$<CONFIG:Release>:-s>)
target_link_libraries(files-probe PRIVATE shlwapi ole32)
