# The desktop program: the Qt user interface library, the quorvex executable, its help file,
# icons and desktop entry. Qt D-Bus carries its word-processor link on the session bus.
find_package(Qt6 REQUIRED COMPONENTS Widgets DBus)

file(GLOB QUORVEX_UI_SOURCES CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/src/ui/*.cpp)
list(REMOVE_ITEM QUORVEX_UI_SOURCES ${PROJECT_SOURCE_DIR}/src/ui/main.cpp)
file(GLOB QUORVEX_UI_HEADERS CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/src/ui/*.h)

add_library(quorvex_ui STATIC ${QUORVEX_UI_SOURCES} ${QUORVEX_UI_HEADERS})
set_target_properties(quorvex_ui PROPERTIES AUTOMOC ON)
target_link_libraries(quorvex_ui PUBLIC quorvex_logic Qt6::Widgets Qt6::DBus)
target_compile_definitions(quorvex_ui PRIVATE QUORVEX_RELEASE_MONTH="${QUORVEX_RELEASE_MONTH}")

add_executable(quorvex ${PROJECT_SOURCE_DIR}/src/ui/main.cpp)
target_link_libraries(quorvex PRIVATE quorvex_ui)

# The help file lies beside the program in the build tree, so that it runs from there as it will
# once installed.
set(QUORVEX_HELP_FILE ${PROJECT_SOURCE_DIR}/resources/QuorvexW.Hlp)
# A rule of its own, so that a change to the help file alone reaches the build tree too.
add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/QuorvexW.Hlp
  COMMAND ${CMAKE_COMMAND} -E copy_if_different ${QUORVEX_HELP_FILE} ${CMAKE_BINARY_DIR}/QuorvexW.Hlp
  DEPENDS ${QUORVEX_HELP_FILE}
  VERBATIM)
add_custom_target(quorvex_help ALL DEPENDS ${CMAKE_BINARY_DIR}/QuorvexW.Hlp)
add_dependencies(quorvex quorvex_help)

# The icon for the desktop, drawn by the program's own artwork at the usual sizes.
add_executable(quorvex-icons ${PROJECT_SOURCE_DIR}/src/ui/tools/WriteIcons.cpp)
target_link_libraries(quorvex-icons PRIVATE quorvex_ui)
set(QUORVEX_ICON_DIR ${CMAKE_BINARY_DIR}/icons)
add_custom_command(OUTPUT ${QUORVEX_ICON_DIR}/48x48/apps/quorvex.png
  COMMAND ${CMAKE_COMMAND} -E env QT_QPA_PLATFORM=offscreen ASAN_OPTIONS=detect_leaks=0
          $<TARGET_FILE:quorvex-icons> ${QUORVEX_ICON_DIR}
  DEPENDS quorvex-icons
  VERBATIM)
add_custom_target(quorvex_icons ALL DEPENDS ${QUORVEX_ICON_DIR}/48x48/apps/quorvex.png)

install(TARGETS quorvex RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
# The help viewer looks beside the program, then in ../share/quorvex.
install(FILES ${QUORVEX_HELP_FILE} DESTINATION ${CMAKE_INSTALL_DATADIR}/quorvex)
# The desktop entries: the program, which opens the databases (application/x-quorvex-references)
# it is started on, and "Import into Quorvex" for citation files. The file types themselves, for
# the shared MIME database, and what software centres show.
install(FILES ${PROJECT_SOURCE_DIR}/resources/quorvex.desktop
              ${PROJECT_SOURCE_DIR}/resources/quorvex-import.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${PROJECT_SOURCE_DIR}/resources/quorvex-mime.xml
        DESTINATION ${CMAKE_INSTALL_DATADIR}/mime/packages RENAME quorvex.xml)
install(FILES ${PROJECT_SOURCE_DIR}/resources/quorvex.metainfo.xml
        DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
install(DIRECTORY ${QUORVEX_ICON_DIR}/ DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor)
