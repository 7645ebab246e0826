# Debian's hardening flags (what dpkg-buildflags gives with hardening=+all),
# for every target of ours.
include(CheckPIESupported)
check_pie_supported()
set(CMAKE_POSITION_INDEPENDENT_CODE ON)

add_compile_options(
    -D_FORTIFY_SOURCE=2
    -fstack-protector-strong
    -fstack-clash-protection
    -fcf-protection
    -Wformat
    -Werror=format-security
    # -fPIC would otherwise keep GCC from inlining within our own libraries,
    # which are never interposed.
    -fno-semantic-interposition
)
add_link_options(-Wl,-z,relro -Wl,-z,now)
