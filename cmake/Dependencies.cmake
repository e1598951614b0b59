# The libraries from Debian that the program's targets link, found once before any target is
# defined, so that each CMake file links the targets it defines where it defines them:
# - libdbus (libdbus-1-dev), qrvex's transport of the word-processor link on the session bus, and
#   the test support's bus and peer;
# - libzip and pugixml (libzip-dev, libpugixml-dev), which read and rewrite manuscripts that are
#   ZIP packages (an OpenDocument text, a Word .docx) and parse their XML parts. The logic links
#   them publicly, so the tests, the fuzz harnesses and the benchmarks can build and inspect
#   packages with the same libraries.
# Qt 6 is found by cmake/Gui.cmake and GoogleTest and Google Benchmark by tests/ and bench/, which
# alone need them.
find_package(PkgConfig REQUIRED)
pkg_check_modules(DBUS REQUIRED IMPORTED_TARGET dbus-1)
pkg_check_modules(LIBZIP REQUIRED IMPORTED_TARGET libzip)
find_package(pugixml REQUIRED)

# Manual pages and the package's changelog are installed compressed, as Debian has them.
find_program(QUORVEX_GZIP gzip REQUIRED)
