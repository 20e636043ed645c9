# Turns i18n/strings.tsv (key, zh, en) into the accessor declarations and the compiled-in
# message tables of zorvu::S.
#
#   cmake -DINPUT=<strings.tsv> -DOUTPUT_DIR=<dir> -P GenerateStrings.cmake
#
# Writes <dir>/accessors.inc (declarations included inside class S) and <dir>/tables.cpp.
# Text cells may use the escapes \n, \t and \\; any other backslash is an error, so a
# typo never turns into a silently different C++ escape.
#
# The file is walked with string(FIND) rather than as a CMake list: message texts may
# hold ';' or '[', which list handling would split or swallow.

cmake_minimum_required(VERSION 3.25)

if(NOT DEFINED INPUT OR NOT DEFINED OUTPUT_DIR)
    message(FATAL_ERROR "GenerateStrings: pass -DINPUT=<strings.tsv> -DOUTPUT_DIR=<dir>")
endif()
if(NOT EXISTS "${INPUT}")
    message(FATAL_ERROR "GenerateStrings: ${INPUT} does not exist")
endif()

file(READ "${INPUT}" content)
string(REPLACE "\r\n" "\n" content "${content}")

# Names S already uses for itself; a key with one of these names would not compile or
# would hide the member.
set(reserved_names S load current language message keys at m_table accessors Accessor
    zh en builtIn forLocale)

# Validates one text cell and returns it as the body of a C++ string literal. The TSV
# escapes are exactly C++ escapes, so only quotes need adding.
function(zorvu_cxx_literal text line column out_var)
    if(text STREQUAL "")
        message(FATAL_ERROR "${INPUT}:${line}: empty ${column} text")
    endif()
    string(REPLACE "\\\\" "" rest "${text}")
    string(REPLACE "\\n" "" rest "${rest}")
    string(REPLACE "\\t" "" rest "${rest}")
    string(FIND "${rest}" "\\" stray)
    if(NOT stray EQUAL -1)
        message(FATAL_ERROR "${INPUT}:${line}: ${column} text has a backslash that is not \\n, \\t or \\\\")
    endif()
    string(REPLACE "\"" "\\\"" text "${text}")
    set(${out_var} "${text}" PARENT_SCOPE)
endfunction()

set(line_no 0)
set(seen_keys "")
set(count 0)
set(accessors "")
set(key_rows "")
set(zh_rows "")
set(en_rows "")
set(accessor_defs "")
set(accessor_ptrs "")

string(LENGTH "${content}" remaining)
while(remaining GREATER 0)
    string(FIND "${content}" "\n" nl)
    if(nl EQUAL -1)
        set(line "${content}")
        set(content "")
    else()
        string(SUBSTRING "${content}" 0 ${nl} line)
        math(EXPR next "${nl} + 1")
        string(SUBSTRING "${content}" ${next} -1 content)
    endif()
    string(LENGTH "${content}" remaining)
    math(EXPR line_no "${line_no} + 1")

    if(line_no EQUAL 1)
        if(NOT line STREQUAL "key\tzh\ten")
            message(FATAL_ERROR "${INPUT}:1: the header row must be key<TAB>zh<TAB>en")
        endif()
        continue()
    endif()
    if(line STREQUAL "")
        continue()
    endif()

    string(FIND "${line}" "\t" tab1)
    if(tab1 EQUAL -1)
        message(FATAL_ERROR "${INPUT}:${line_no}: expected three tab-separated columns")
    endif()
    string(SUBSTRING "${line}" 0 ${tab1} key)
    math(EXPR after1 "${tab1} + 1")
    string(SUBSTRING "${line}" ${after1} -1 tail)
    string(FIND "${tail}" "\t" tab2)
    if(tab2 EQUAL -1)
        message(FATAL_ERROR "${INPUT}:${line_no}: expected three tab-separated columns")
    endif()
    string(SUBSTRING "${tail}" 0 ${tab2} zh)
    math(EXPR after2 "${tab2} + 1")
    string(SUBSTRING "${tail}" ${after2} -1 en)
    string(FIND "${en}" "\t" tab3)
    if(NOT tab3 EQUAL -1)
        message(FATAL_ERROR "${INPUT}:${line_no}: more than three columns")
    endif()

    if(NOT key MATCHES "^[A-Za-z_][A-Za-z0-9_]*$")
        message(FATAL_ERROR "${INPUT}:${line_no}: key '${key}' is not a C++ identifier")
    endif()
    if(key IN_LIST reserved_names)
        message(FATAL_ERROR "${INPUT}:${line_no}: key '${key}' clashes with a member of S")
    endif()
    if(key IN_LIST seen_keys)
        message(FATAL_ERROR "${INPUT}:${line_no}: key '${key}' appears twice")
    endif()
    list(APPEND seen_keys "${key}")

    zorvu_cxx_literal("${zh}" ${line_no} zh zh_lit)
    zorvu_cxx_literal("${en}" ${line_no} en en_lit)

    string(APPEND accessors "    QString ${key}() const;\n")
    string(APPEND key_rows "    u\"${key}\",\n")
    string(APPEND zh_rows "    u\"${zh_lit}\",\n")
    string(APPEND en_rows "    u\"${en_lit}\",\n")
    string(APPEND accessor_defs "QString S::${key}() const { return at(${count}); }\n")
    string(APPEND accessor_ptrs "    &S::${key},\n")
    math(EXPR count "${count} + 1")
endwhile()

if(count EQUAL 0)
    message(FATAL_ERROR "${INPUT}: no message keys")
endif()

set(banner "// Generated from i18n/strings.tsv by cmake/GenerateStrings.cmake. Do not edit.\n")

set(inc "${banner}// Included inside class zorvu::S.\n\n${accessors}")

set(cpp "${banner}
#include \"core/l10n/l10n.h\"
#include \"core/l10n/l10n_data.h\"

#include <iterator>

namespace zorvu {

namespace l10n_data {

extern const qsizetype keyCount = ${count};

extern const QStringView keyNames[] = {
${key_rows}};

extern const QStringView zhTexts[] = {
${zh_rows}};

// The English table doubles as the built-in texts.
extern const QStringView enTexts[] = {
${en_rows}};

static_assert(std::size(keyNames) == ${count});
static_assert(std::size(zhTexts) == ${count});
static_assert(std::size(enTexts) == ${count});

} // namespace l10n_data

${accessor_defs}
const S::Accessor S::accessors[] = {
${accessor_ptrs}};

} // namespace zorvu
")

# Rewrite only on change: an edit to a text alone must not rebuild every user of S
# (accessors.inc stays the same); the build tracks the run through a stamp file.
function(zorvu_write_if_changed path text)
    if(EXISTS "${path}")
        file(READ "${path}" old)
        if(old STREQUAL text)
            return()
        endif()
    endif()
    file(WRITE "${path}" "${text}")
endfunction()

file(MAKE_DIRECTORY "${OUTPUT_DIR}")
zorvu_write_if_changed("${OUTPUT_DIR}/accessors.inc" "${inc}")
zorvu_write_if_changed("${OUTPUT_DIR}/tables.cpp" "${cpp}")
