# One libFuzzer executable per harness of fuzz/harnesses (each registers
# itself by name); every executable links all of them and runs its own.
file(GLOB KRN_FUZZ_HARNESS_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/fuzz/harnesses/*.cpp)
add_library(krn_fuzz_harnesses OBJECT ${KRN_FUZZ_HARNESS_SOURCES} ${CMAKE_SOURCE_DIR}/tests/common/TreeDescription.cpp
  ${CMAKE_SOURCE_DIR}/tests/common/LevelSetup.cpp)
target_include_directories(krn_fuzz_harnesses PUBLIC ${CMAKE_SOURCE_DIR}/fuzz ${CMAKE_SOURCE_DIR}/tests)
target_link_libraries(krn_fuzz_harnesses PUBLIC tarnvale_whole)

set(KRN_FUZZ_TARGETS scene options strings font atlas animation zip values image scores packages uo sound soundstream
  sessionprogress)
foreach(name ${KRN_FUZZ_TARGETS})
  add_executable(fuzz_${name} ${CMAKE_SOURCE_DIR}/fuzz/FuzzMain.cpp $<TARGET_OBJECTS:krn_fuzz_harnesses>)
  target_compile_definitions(fuzz_${name} PRIVATE KRN_FUZZ_TARGET="${name}")
  target_link_libraries(fuzz_${name} PRIVATE krn_fuzz_harnesses)
  target_link_options(fuzz_${name} PRIVATE -fsanitize=fuzzer)
endforeach()
