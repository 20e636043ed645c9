# One library per source folder: every .cpp below it (CONFIGURE_DEPENDS keeps new files
# picked up without touching this file). Static by default; the development presets make them
# shared, so that a change relinks one library instead of every one of the test programs.
option(ZORVU_SHARED_LIBS "Build the project's libraries as shared libraries" OFF)
# Compiling a library's or a test program's sources in batches parses the Qt headers once per
# batch instead of once per file: about a third of the compile time. The CI build keeps one
# file per unit, so a missing include still shows there.
option(ZORVU_UNITY_BUILD "Compile the project's libraries and test programs in batches of sources" OFF)
if(ZORVU_SHARED_LIBS)
    set(ZORVU_LIBRARY_TYPE SHARED)
else()
    set(ZORVU_LIBRARY_TYPE STATIC)
endif()

function(zorvu_add_library name dir)
    cmake_parse_arguments(ARG "" "PCH_FROM" "LIBS;PCH;EXCLUDE" ${ARGN})
    file(GLOB_RECURSE sources CONFIGURE_DEPENDS "${dir}/*.cpp" "${dir}/*.h")
    foreach(pattern ${ARG_EXCLUDE})
        list(FILTER sources EXCLUDE REGEX "${pattern}")
    endforeach()
    add_library(${name} ${ZORVU_LIBRARY_TYPE} ${sources})
    # No <name>_EXPORTS macro: nothing reads it, and a macro that differs between libraries
    # makes GCC refuse a shared precompiled header.
    set_target_properties(${name} PROPERTIES DEFINE_SYMBOL "")
    if(ZORVU_UNITY_BUILD)
        set_target_properties(${name} PROPERTIES UNITY_BUILD ON)
    endif()
    target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
    target_link_libraries(${name} PUBLIC ${ARG_LIBS})
    # moc waits for the generated strings header, which the sources include (see
    # CMAKE_AUTOGEN_ORIGIN_DEPENDS in the top CMakeLists.txt).
    set_target_properties(${name} PROPERTIES AUTOGEN_TARGET_DEPENDS zorvu_l10n_strings)
    zorvu_set_warnings(${name})
    if(ARG_PCH_FROM)
        # One precompiled header serves libraries of the same kind: each one with debug
        # information is well over 100 MB.
        target_precompile_headers(${name} REUSE_FROM ${ARG_PCH_FROM})
    elseif(ARG_PCH)
        target_precompile_headers(${name} PRIVATE ${ARG_PCH})
    endif()
endfunction()

# Makes the private home, runtime and temporary folders of one test (the runtime folder
# owner-only, as the desktop's is) and sets <out> to their root.
function(zorvu_make_test_envroot test out)
    set(envroot ${CMAKE_BINARY_DIR}/testenv/${test})
    file(MAKE_DIRECTORY ${envroot}/home ${envroot}/run ${envroot}/tmp)
    file(CHMOD ${envroot}/run ${envroot}/tmp DIRECTORY_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE)
    set(${out} ${envroot} PARENT_SCOPE)
endfunction()

# Every tests/<area>/tst_<name>.cpp is one QtTest test class and one CTest test,
# <area>.<name>. The tests of one folder are one program, tst_<area>, compiled in batches like
# the libraries: parsing the Qt and project headers was most of their compile time, and one
# link per folder replaces one per test. Each test still runs in a process of its own, under
# its own name: the program is linked as tst_<area>_<name> for each test and runs the main of
# that test's file (tests/support/test_main.h). Settings for single tests (definitions,
# libraries, dependencies) go on the folder's program, tst_<area>.
# Each test gets its own HOME, XDG_RUNTIME_DIR and TMPDIR so tests can run in parallel
# without sharing settings, sockets or temporary folders.
# SCREEN WxH gives the offscreen tests of the area one screen of that size: the platform's
# own is 800 x 600, smaller than the main window's floor.
# NO_BATCHES compiles the folder's files one by one in every preset: for a folder whose test
# files still share file-local names (a batch is one unit, where such names clash).
function(zorvu_add_tests area)
    cmake_parse_arguments(ARG "NO_BATCHES" "TIMEOUT;SCREEN" "LIBS;X11" ${ARGN})
    if(NOT ARG_TIMEOUT)
        set(ARG_TIMEOUT 120)
    endif()
    set(platform offscreen)
    if(ARG_SCREEN)
        string(REGEX MATCH "^([0-9]+)x([0-9]+)$" screen_ok "${ARG_SCREEN}")
        if(NOT screen_ok)
            message(FATAL_ERROR "zorvu_add_tests: SCREEN wants WxH, got '${ARG_SCREEN}'")
        endif()
        set(screen_config ${CMAKE_BINARY_DIR}/offscreen_${ARG_SCREEN}.json)
        file(CONFIGURE OUTPUT ${screen_config} CONTENT
             "{\"screens\": [{\"name\": \"OffscreenScreen\", \"x\": 0, \"y\": 0, \"width\": ${CMAKE_MATCH_1}, \"height\": ${CMAKE_MATCH_2}, \"logicalDpi\": 96, \"logicalBaseDpi\": 96, \"dpr\": 1}]}\n")
        set(platform "offscreen:configfile=${screen_config}")
    endif()
    file(GLOB tests CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/tst_*.cpp")
    set(program tst_${area})
    add_executable(${program} ${tests})
    target_link_libraries(${program} PRIVATE zorvu_test_main zorvu_test_support ${ARG_LIBS} Qt6::Test)
    target_compile_definitions(${program} PRIVATE ZORVU_TEST_AREA="${area}")
    zorvu_set_warnings(${program})
    # moc waits only for the generated strings header, which the test files include.
    set_target_properties(${program} PROPERTIES AUTOGEN_TARGET_DEPENDS zorvu_l10n_strings)
    # test_main.h goes ahead of the test files only, not of the program's moc file: included
    # there it made that otherwise empty file parse QtTest and the widget headers, once per
    # program.
    set(test_main_h ${PROJECT_SOURCE_DIR}/tests/support/test_main.h)
    if(ZORVU_UNITY_BUILD AND NOT ARG_NO_BATCHES)
        set_target_properties(${program} PROPERTIES UNITY_BUILD ON
            UNITY_BUILD_CODE_BEFORE_INCLUDE "#include \"${test_main_h}\"")
        # A test class in a batch looks like a header's class to GCC, which then warns about
        # every member whose type is file-local: harmless in a batch of main files.
        target_compile_options(${program} PRIVATE $<$<CXX_COMPILER_ID:GNU>:-Wno-subobject-linkage>)
    else()
        set_source_files_properties(${tests} PROPERTIES COMPILE_OPTIONS "-include;${test_main_h}")
    endif()
    set(links "")
    foreach(src ${tests})
        get_filename_component(base ${src} NAME_WE)
        string(REGEX REPLACE "^tst_" "" short ${base})
        set(test_program $<TARGET_FILE_DIR:${program}>/tst_${area}_${short})
        # A hard link, not a symbolic one: the running test sees its own name as its file
        # (/proc/self/exe), so one that starts itself again reaches its own main.
        list(APPEND links COMMAND ln -f $<TARGET_FILE:${program}> ${test_program})
        if(short IN_LIST ARG_X11)
            # Each x11 test gets an X server of its own, so they run in parallel like the rest.
            add_test(NAME ${area}.${short}
                     COMMAND ${PROJECT_SOURCE_DIR}/tests/support/on_xvfb ${test_program})
        else()
            add_test(NAME ${area}.${short} COMMAND ${test_program})
        endif()
        zorvu_make_test_envroot(${area}.${short} envroot)
        set(env
            "HOME=${envroot}/home"
            "XDG_RUNTIME_DIR=${envroot}/run"
            "TMPDIR=${envroot}/tmp"
            "XDG_CONFIG_HOME=${envroot}/home/.config"
            "XDG_DATA_HOME=${envroot}/home/.local/share"
            "XDG_CACHE_HOME=${envroot}/home/.cache"
            "QT_QPA_PLATFORM=${platform}")
        set(labels ${area})
        if(short IN_LIST ARG_X11)
            # The wrapper sets DISPLAY; xcb must be used there.
            list(FILTER env EXCLUDE REGEX "^QT_QPA_PLATFORM=")
            list(APPEND env "QT_QPA_PLATFORM=xcb")
            list(APPEND labels x11)
        endif()
        set_tests_properties(${area}.${short} PROPERTIES
            TIMEOUT ${ARG_TIMEOUT}
            ENVIRONMENT "${env}"
            LABELS "${labels}")
    endforeach()
    add_custom_command(TARGET ${program} POST_BUILD ${links} VERBATIM)
endfunction()

# Runs the rows of one long test in two processes that CTest starts side by side: the test
# <area>.<short> gets <var>=<first>, a second test <area>.<short>_<second> runs the same
# program with <var>=<second> in an environment of its own. The test picks its rows by <var>;
# started by hand without it, the program runs them all.
function(zorvu_split_test area short var first second)
    get_test_property(${area}.${short} LABELS labels)
    if("x11" IN_LIST labels)
        message(FATAL_ERROR "zorvu_split_test: ${area}.${short} needs a display of its own per part")
    endif()
    get_test_property(${area}.${short} ENVIRONMENT env)
    get_test_property(${area}.${short} TIMEOUT timeout)
    set(part ${area}.${short}_${second})
    string(REPLACE "/testenv/${area}.${short}/" "/testenv/${part}/" part_env "${env}")
    zorvu_make_test_envroot(${part} envroot)
    add_test(NAME ${part} COMMAND $<TARGET_FILE_DIR:tst_${area}>/tst_${area}_${short})
    set_tests_properties(${part} PROPERTIES
        TIMEOUT ${timeout}
        ENVIRONMENT "${part_env};${var}=${second}"
        LABELS "${labels}")
    set_property(TEST ${area}.${short} APPEND PROPERTY ENVIRONMENT "${var}=${first}")
endfunction()

# Sanitized programs run several times slower: the tests defined so far in the calling
# folder get four times their time limit in such a build.
function(zorvu_sanitizer_timeouts)
    if(NOT ZORVU_SANITIZE)
        return()
    endif()
    get_property(tests DIRECTORY PROPERTY TESTS)
    foreach(test ${tests})
        get_test_property(${test} TIMEOUT timeout)
        if(timeout)
            math(EXPR timeout "${timeout} * 4")
            set_tests_properties(${test} PROPERTIES TIMEOUT ${timeout})
        endif()
    endforeach()
endfunction()
