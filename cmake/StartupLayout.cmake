# Start-up runs a small part of the program, but the kernel maps the file's
# pages around every page that is touched (64 KiB at a time), so code and data
# that lie beside start-up's are resident too. Every function and datum gets a
# section of its own; for the program, the linker puts the functions that
# start-up runs ahead of all others and the About window's pictures behind the
# rest (cmake/startup-path.ld, from scripts/startup-order). Whatever is added
# later, the page model and the live server included, lands behind start-up's
# code without being named anywhere.
add_compile_options(-ffunction-sections -fdata-sections)
# Every import is bound at start (-z now), so a call through its GOT entry
# does what the PLT's stub would, without the stubs: 10 KiB less code ahead
# of start-up's own, which then ends within the first 64 KiB of the code.
add_compile_options(-fno-plt)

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
    # The loader looks up each symbol of every library in the libraries in
    # the order the program names them. Named in the static libraries' order,
    # D-Bus and xcb (only the platform code's) came first, so that nearly every
    # lookup at start tried those three before Qt and the C and C++ runtimes;
    # named first, as a plain Qt program names them, most are found at once
    # (1.6 % of start-up's instructions).
    # Called after the target's own libraries, so that these follow the first
    # objects that use them (the linker names a library only once used).
    target_link_libraries(${target} PRIVATE
        $<TARGET_FILE:Qt6::Widgets> $<TARGET_FILE:Qt6::Gui> $<TARGET_FILE:Qt6::Core>
        -l:libstdc++.so.6 -l:libm.so.6 -l:libgcc_s.so.1 -l:libc.so.6)
    # The program exports nothing: the copies of std::string's members that
    # our libraries hold would otherwise be exported, and the loader would
    # bind the C++ runtime's and Qt's own calls of them to these.
    target_link_options(${target} PRIVATE -Wl,--exclude-libs,ALL)
    set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS ${script})
endfunction()
