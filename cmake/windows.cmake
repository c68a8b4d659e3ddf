# The product: Tavrin.exe, 32-bit Windows, built from the program's sources against the real
# platform, with DLG1 and the manifest compiled in by the resource compiler.
enable_language(RC)

file(GLOB TAVRIN_WINDOWS_SOURCES CONFIGURE_DEPENDS
     ${PROJECT_SOURCE_DIR}/app/*.cpp ${PROJECT_SOURCE_DIR}/view/*.cpp
     ${PROJECT_SOURCE_DIR}/trim/*.cpp ${PROJECT_SOURCE_DIR}/dpi/*.cpp)

add_executable(Tavrin WIN32 ${TAVRIN_WINDOWS_SOURCES} ${PROJECT_SOURCE_DIR}/res/tavrin.rc)
set_target_properties(Tavrin PROPERTIES OUTPUT_NAME Tavrin)
target_include_directories(Tavrin PRIVATE ${PROJECT_SOURCE_DIR})
target_compile_definitions(Tavrin PRIVATE UNICODE _UNICODE)
target_compile_options(Tavrin PRIVATE $<$<COMPILE_LANGUAGE:CXX>:-municode>)
# The manifest is named relative to the .rc file's folder.
set_source_files_properties(${PROJECT_SOURCE_DIR}/res/tavrin.rc PROPERTIES
                            OBJECT_DEPENDS "${PROJECT_SOURCE_DIR}/res/tavrin.manifest;${PROJECT_SOURCE_DIR}/res/resource.h")
target_link_options(Tavrin PRIVATE -municode -mwindows -static -static-libgcc -static-libstdc++
                    $<$<CONFIG:Release>:-s>)
target_link_libraries(Tavrin PRIVATE gdiplus comctl32 shell32 shlwapi ole32 user32 gdi32 kernel32)

# peek.exe: a console tool of the Wine cross-check (tools/wine-check.sh) that reads the running
# dialog's controls from outside. Not part of the product.
add_executable(peek ${PROJECT_SOURCE_DIR}/tools/wine/peek.c)
target_link_options(peek PRIVATE -static -static-libgcc $<$<CONFIG:Release>:-s>)
target_link_libraries(peek PRIVATE user32)

# files-probe.exe: the file functions' probe run under Wine (tools/wine/files-probe.sh).
add_executable(files-probe ${PROJECT_SOURCE_DIR}/tools/wine/files-probe.cpp)
target_compile_definitions(files-probe PRIVATE UNICODE _UNICODE)
target_include_directories(files-probe PRIVATE ${PROJECT_SOURCE_DIR})
target_link_options(files-probe PRIVATE -static -static-libgcc -static-libstdc++ $<$<CONFIG:Release>:-s>)
target_link_libraries(files-probe PRIVATE shlwapi ole32)
