# Instruments every library for libFuzzer's coverage feedback and for AddressSanitizer and
# UndefinedBehaviorSanitizer; the harnesses in fuzz/ add libFuzzer's own main at link time.
# Undefined behaviour aborts so that libFuzzer records it as a crash with its input. Meant for a
# Debug build, so that assertions stay on, at -O1 for speed.
if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
  message(FATAL_ERROR "VB_BUILD_FUZZ needs clang (for example -DCMAKE_CXX_COMPILER=clang++-19)")
endif()
add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=all
                    -fno-omit-frame-pointer -O1)
add_link_options(-fsanitize=address,undefined)
