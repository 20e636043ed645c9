# Our own targets get strict warnings; third-party headers come in as system includes.
function(zorvu_set_warnings target)
    target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic -Wno-missing-field-initializers)
endfunction()
