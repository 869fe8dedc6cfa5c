# Benchmarks are built with everything else but never run by the tests.
find_package(benchmark REQUIRED)
file(GLOB KRN_BENCH_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/bench/*.cpp)
# These run the game itself, not only the engine.
set(KRN_GAME_BENCHES restart)
foreach(src ${KRN_BENCH_SOURCES})
  get_filename_component(name ${src} NAME_WE)
  add_executable(bench_${name} ${src})
  if(name IN_LIST KRN_GAME_BENCHES)
    target_link_libraries(bench_${name} PRIVATE tarnvale_whole)
  else()
    target_link_libraries(bench_${name} PRIVATE korrin_whole)
  endif()
  target_link_libraries(bench_${name} PRIVATE benchmark::benchmark benchmark::benchmark_main)
  target_compile_definitions(bench_${name} PRIVATE KRN_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
  if(KRN_SANITIZE)
    # The sanitizer build only checks that they compile and link (their figures come from the
    # release build): no instrumentation or line tables, which cost a third of their compile.
    target_compile_options(bench_${name} PRIVATE -fno-sanitize=all -g0)
  endif()
endforeach()
