# Manuscripts that are ZIP packages (an OpenDocument text, a Word .docx): libzip reads and
# rewrites the package, pugixml parses its XML parts. Both come from Debian (libzip-dev,
# libpugixml-dev; scripts/setup.sh installs them). The logic links them publicly, so the tests,
# the fuzz harnesses and the benchmarks can build and inspect packages with the same libraries.
find_package(PkgConfig REQUIRED)
pkg_check_modules(LIBZIP REQUIRED IMPORTED_TARGET libzip)
find_package(pugixml REQUIRED)
target_link_libraries(quorvex_logic PUBLIC PkgConfig::LIBZIP pugixml::pugixml)
