# Cheaper development builds: a faster linker where Debian has one, and debug information
# kept out of the objects the linker reads.

option(ZORVU_FAST_LINKER "Link with mold or lld when installed" ON)
if(ZORVU_FAST_LINKER)
    find_program(ZORVU_MOLD mold)
    find_program(ZORVU_LLD ld.lld)
    if(ZORVU_MOLD)
        add_link_options(-fuse-ld=mold)
        message(STATUS "Linking with mold")
    elseif(ZORVU_LLD)
        add_link_options(-fuse-ld=lld)
        message(STATUS "Linking with lld")
    endif()
endif()

# Split DWARF leaves the debug information in .dwo files beside the objects: links read and
# write a fraction of the bytes, and debuggers still find it through the build tree.
option(ZORVU_SPLIT_DWARF "Keep debug information in .dwo files" OFF)
if(ZORVU_SPLIT_DWARF)
    add_compile_options($<$<COMPILE_LANGUAGE:C,CXX>:-gsplit-dwarf>)
endif()
