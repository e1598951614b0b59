# The fuzz harnesses: every tests/fuzz/<Name>Fuzz.cpp defines LLVMFuzzerTestOneInput and has its
# saved inputs in tests/fuzz/corpus/<Name>/. Both are picked up by glob.
#
# In the ordinary build each harness is linked with a plain main that replays its corpus, and the
# replay is one test (fuzz_<Name>). With QUORVEX_FUZZ=ON (clang only) the harnesses become
# libFuzzer programs instead, with the logic built for coverage under AddressSanitizer and
# UndefinedBehaviorSanitizer; scripts/fuzz.sh makes that build and runs the campaigns.
option(QUORVEX_FUZZ "Build the fuzz harnesses as libFuzzer programs (needs clang)" OFF)
# The resident memory a harness may take on any input, in the replay and in a campaign
# (scripts/fuzz.sh reads it from here): a reader that makes much of little stops there.
set(QUORVEX_FUZZ_RSS_LIMIT_MB 1024)

set(QUORVEX_FUZZ_DIR ${PROJECT_SOURCE_DIR}/tests/fuzz)
file(GLOB QUORVEX_FUZZ_HARNESSES CONFIGURE_DEPENDS ${QUORVEX_FUZZ_DIR}/*Fuzz.cpp)

# The harnesses reach their files through the in-memory file system and speak through the
# scripted platform; neither needs GoogleTest.
add_library(quorvex_fuzzsupport STATIC
  ${PROJECT_SOURCE_DIR}/tests/support/FakePlatform.cpp
  ${PROJECT_SOURCE_DIR}/tests/support/MemFileSystem.cpp)
target_include_directories(quorvex_fuzzsupport PUBLIC ${PROJECT_SOURCE_DIR}/tests ${QUORVEX_FUZZ_DIR})
target_link_libraries(quorvex_fuzzsupport PUBLIC quorvex_logic)

if(QUORVEX_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    message(FATAL_ERROR "QUORVEX_FUZZ needs clang (CMAKE_CXX_COMPILER=clang++-14); scripts/fuzz.sh sets it up")
  endif()
  set(QUORVEX_FUZZ_FLAGS -fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer -g)
  foreach(target quorvex_logic quorvex_fuzzsupport)
    target_compile_options(${target} PRIVATE -fsanitize=fuzzer-no-link ${QUORVEX_FUZZ_FLAGS})
  endforeach()
endif()

foreach(source IN LISTS QUORVEX_FUZZ_HARNESSES)
  get_filename_component(stem ${source} NAME_WE)
  string(REGEX REPLACE "Fuzz$" "" name ${stem})
  set(corpus ${QUORVEX_FUZZ_DIR}/corpus/${name})
  if(NOT IS_DIRECTORY ${corpus})
    message(FATAL_ERROR "${source} needs its saved inputs in ${corpus}/ (a few seed files at least)")
  endif()
  set(target fuzz_${name})
  if(QUORVEX_FUZZ)
    add_executable(${target} ${source})
    # The harness's own comparisons are its checks, not paths worth steering the inputs to.
    target_compile_options(${target} PRIVATE -fsanitize=fuzzer -fno-sanitize-coverage=trace-cmp
                           ${QUORVEX_FUZZ_FLAGS})
    target_link_options(${target} PRIVATE -fsanitize=fuzzer ${QUORVEX_FUZZ_FLAGS})
    # libFuzzer runs every saved input once and stops.
    add_test(NAME ${target} COMMAND ${target} -runs=0 -rss_limit_mb=${QUORVEX_FUZZ_RSS_LIMIT_MB} ${corpus})
  else()
    add_executable(${target} ${source} ${QUORVEX_FUZZ_DIR}/ReplayMain.cpp)
    add_test(NAME ${target} COMMAND ${target} -rss_limit_mb=${QUORVEX_FUZZ_RSS_LIMIT_MB} ${corpus})
  endif()
  target_link_libraries(${target} PRIVATE quorvex_fuzzsupport)
endforeach()
