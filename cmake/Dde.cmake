# The word-processor link on the desktop's session bus: libdbus for qrvex, Qt D-Bus for the
# desktop program, the test support's bus and peer, the link's benchmark, and the Writer bridge.
# Included at the end of the top-level CMakeLists.txt, once every target it adds to exists.
find_package(PkgConfig REQUIRED)
pkg_check_modules(DBUS REQUIRED IMPORTED_TARGET dbus-1)

target_link_libraries(qrvex_cli PUBLIC PkgConfig::DBUS)

if(TARGET quorvex_ui)
  find_package(Qt6 REQUIRED COMPONENTS DBus)
  target_link_libraries(quorvex_ui PUBLIC Qt6::DBus)
endif()

if(TARGET quorvex_testsupport)
  target_link_libraries(quorvex_testsupport PUBLIC PkgConfig::DBUS)
endif()

if(QUORVEX_BUILD_BENCHMARKS AND TARGET quorvex_ui)
  find_package(benchmark REQUIRED)
  add_executable(bench_DdeLink ${PROJECT_SOURCE_DIR}/bench/dde/SendBibliography.cpp
                               ${PROJECT_SOURCE_DIR}/tests/support/SessionBus.cpp
                               ${PROJECT_SOURCE_DIR}/tests/support/DdeTestPeer.cpp)
  target_include_directories(bench_DdeLink PRIVATE ${PROJECT_SOURCE_DIR}/tests)
  target_link_libraries(bench_DdeLink PRIVATE qrvex_cli quorvex_ui quorvex_benchsupport
                                              benchmark::benchmark benchmark::benchmark_main)
endif()

add_subdirectory(${PROJECT_SOURCE_DIR}/tools/quorvex-writer-bridge)
