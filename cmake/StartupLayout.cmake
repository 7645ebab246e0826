# Start-up runs a small part of the program, but the kernel maps the file's
# pages around every page that is touched (64 KiB at a time), so code and data
# that lie beside start-up's are resident too. Every function and datum gets a
# section of its own; for the program, the linker puts the functions that
# start-up runs ahead of all others and the About window's pictures behind the
# rest (cmake/startup-path.ld, from scripts/startup-order). Whatever is added
# later, the page model and the live server included, lands behind start-up's
# code without being named anywhere.
add_compile_options(-ffunction-sections -fdata-sections)

# Relative relocations as a bitmap (DT_RELR, glibc 2.36): a smaller table for
# the loader to read at every start.
include(CheckLinkerFlag)
check_linker_flag(CXX -Wl,-z,pack-relative-relocs TINTWELL_HAS_RELR)

function(tintwell_startup_layout target)
    set(script ${PROJECT_SOURCE_DIR}/cmake/startup-path.ld)
    target_link_options(${target} PRIVATE -Wl,-T,${script})
    # Segments aligned to those 64 KiB, which Linux then also aligns the load
    # address to: the pages mapped together are the same at every start, so
    # start-up's code and data fill whole blocks instead of straddling one
    # more by chance.
    target_link_options(${target} PRIVATE -Wl,-z,max-page-size=0x10000)
    if(TINTWELL_HAS_RELR)
        target_link_options(${target} PRIVATE -Wl,-z,pack-relative-relocs)
    endif()
    set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS ${script})
endfunction()
