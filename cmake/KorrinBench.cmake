# Benchmarks are built with everything else but never run by the tests.
find_package(benchmark REQUIRED)
file(GLOB KRN_BENCH_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/bench/*.cpp)
foreach(src ${KRN_BENCH_SOURCES})
  get_filename_component(name ${src} NAME_WE)
  add_executable(bench_${name} ${src})
  target_link_libraries(bench_${name} PRIVATE korrin_whole benchmark::benchmark benchmark::benchmark_main)
  target_compile_definitions(bench_${name} PRIVATE KRN_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
  if(KRN_SANITIZE)
    # The sanitizer build only checks that they compile and link (their figures come from the
    # release build): no instrumentation or line tables, which cost a third of their compile.
    target_compile_options(bench_${name} PRIVATE -fno-sanitize=all -g0)
  endif()
endforeach()
