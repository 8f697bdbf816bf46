# The hardening that Debian builds its packages with: the stack protector,
# the C library's checked variants of its string and memory calls, and a
# relocation table that the dynamic linker resolves whole at start-up and
# then makes read-only. The sanitizer and fuzzing builds bring checks of
# their own, which the checked C library calls would only hide.
include_guard(GLOBAL)

if(NOT TAMSEL_SANITIZE AND NOT TAMSEL_FUZZ)
    # The checked calls need an optimizing build; a build type without one
    # would warn, and warnings are errors here.
    target_compile_options(tamsel_build_flags INTERFACE -fstack-protector-strong
        "$<$<CONFIG:Release,RelWithDebInfo,MinSizeRel>:-U_FORTIFY_SOURCE;-D_FORTIFY_SOURCE=2>")
    target_link_options(tamsel_build_flags INTERFACE LINKER:-z,relro LINKER:-z,now)
endif()
