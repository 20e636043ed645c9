# Cross-compiles the Win32 backend with a small driver and links it against user32.
# -D COMPILER=... SOURCE_DIR=... OUTPUT=...
if(NOT COMPILER)
    message(FATAL_ERROR "x86_64-w64-mingw32-g++-posix not found: install g++-mingw-w64-x86-64-posix (scripts/deps)")
endif()
execute_process(
    COMMAND ${COMPILER} -std=c++20 -Wall -Wextra -Werror -O0
            -I${SOURCE_DIR}/src
            ${SOURCE_DIR}/src/platform/win32/hotkey_window.cpp
            ${SOURCE_DIR}/tests/platform/win32_driver.cpp
            -o ${OUTPUT} -luser32
    RESULT_VARIABLE result)
if(NOT result EQUAL 0)
    message(FATAL_ERROR "the Win32 backend does not compile")
endif()
