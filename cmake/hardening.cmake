# The hardening that Debian builds its packages with (dpkg-buildflags with
# hardening=+all): fortified C library calls, stack protection, stack clash
# protection, control-flow protection, a position-independent executable
# and a read-only relocation table bound at start-up. fwver reads files
# from anywhere, so the binary carries them by default; they go on
# fwver_flags and so on every target.
#
# Left out: on Windows (the mingw build links none of it), with a compiler
# other than GCC or Clang, and under the sanitizers and the fuzzer, which
# check memory themselves and do not mix with a fortified C library.
option(FWVER_HARDENING "Build with the hardening flags of Debian's packages" ON)
if(NOT FWVER_HARDENING OR WIN32 OR NOT CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang"
   OR FWVER_SANITIZE OR FWVER_TSAN OR FWVER_FUZZ)
  return()
endif()

include(CheckCXXCompilerFlag)
include(CheckLinkerFlag)

# Each flag that the compiler takes for this target; -fcf-protection, for
# one, exists only on x86.
foreach(flag -fstack-protector-strong -fstack-clash-protection -fcf-protection)
  string(MAKE_C_IDENTIFIER "FWVER_HAS${flag}" supported)
  check_cxx_compiler_flag(${flag} ${supported})
  if(${supported})
    target_compile_options(fwver_flags INTERFACE ${flag})
  endif()
endforeach()

# Whether the target being built is a shared object. The only one here is
# the fault suite's preloaded library, which replaces calls of the C
# library and so must see their plain declarations, not fortified ones.
set(shared "$<OR:$<STREQUAL:$<TARGET_PROPERTY:TYPE>,SHARED_LIBRARY>,$<STREQUAL:$<TARGET_PROPERTY:TYPE>,MODULE_LIBRARY>>")

# The C library's fortified calls need the optimiser, which a Debug build
# turns off; the definition replaces any that the compiler makes itself.
set(fortify "$<AND:$<NOT:$<CONFIG:Debug>>,$<NOT:${shared}>>")
target_compile_options(fwver_flags INTERFACE
  "$<${fortify}:-U_FORTIFY_SOURCE>" "$<${fortify}:-D_FORTIFY_SOURCE=2>")

# A position-independent executable: its code compiled for one (a shared
# object keeps its own -fPIC) and linked as one.
target_compile_options(fwver_flags INTERFACE "$<$<NOT:${shared}>:-fPIE>")
target_link_options(fwver_flags INTERFACE
  "$<$<STREQUAL:$<TARGET_PROPERTY:TYPE>,EXECUTABLE>:-pie>")

check_linker_flag(CXX "LINKER:-z,relro,-z,now" FWVER_HAS_RELRO_NOW)
if(FWVER_HAS_RELRO_NOW)
  target_link_options(fwver_flags INTERFACE "LINKER:-z,relro,-z,now")
endif()
