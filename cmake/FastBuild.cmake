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

# moc for the development build: see cmake/moc_own_headers.in. The CI build keeps the plain
# moc, so a file whose output would differ still builds there as it always has.
option(ZORVU_FAST_MOC "Run moc over the project's own include folders only" OFF)

# Called once every target exists: moc settings are per target, and CMake 3.25 has no default.
function(zorvu_apply_fast_moc)
    if(NOT ZORVU_FAST_MOC OR NOT UNIX)
        return()
    endif()
    get_target_property(ZORVU_QT_MOC Qt6::moc IMPORTED_LOCATION)
    set(wrapper ${PROJECT_BINARY_DIR}/moc_own_headers)
    configure_file(${PROJECT_SOURCE_DIR}/cmake/moc_own_headers.in ${wrapper} @ONLY
        FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
    set(dirs ${PROJECT_SOURCE_DIR})
    while(dirs)
        list(POP_FRONT dirs dir)
        get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
        list(APPEND dirs ${subdirs})
        get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
        foreach(target ${targets})
            get_target_property(automoc ${target} AUTOMOC)
            if(automoc)
                set_target_properties(${target} PROPERTIES AUTOMOC_EXECUTABLE ${wrapper})
            endif()
        endforeach()
    endwhile()
endfunction()
