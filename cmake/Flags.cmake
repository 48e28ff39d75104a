# Compiler settings shared by every target.
# Exact single-precision rounding, NaN and infinity are part of the behaviour:
# no contraction into fused multiply-adds and never -ffast-math.
add_compile_options(-ffp-contract=off -fno-fast-math -Wall -Wextra)
if(CMAKE_SYSTEM_PROCESSOR MATCHES "x86_64|AMD64|amd64" OR WIN32)
  # The host's own minimum; anything wider is chosen at run time.
  add_compile_options(-march=x86-64-v2)
endif()
if(WIN32)
  # 64-bit Windows keeps the stack only 16-byte aligned, and GCC may still
  # spill 32- and 64-byte vectors with aligned moves. Having the assembler
  # encode every aligned vector move as an unaligned one (same speed on
  # aligned data) makes the wide paths safe there too.
  add_compile_options(-Wa,-muse-unaligned-vector-move)
endif()
set(CMAKE_CXX_FLAGS_RELEASE "-O2")
set(CMAKE_POSITION_INDEPENDENT_CODE ON)

if(DRAVOLIMEX_SANITIZE)
  # float-cast-overflow is not part of undefined: a float converted to an
  # integer type that cannot hold it is undefined behaviour too.
  add_compile_options(-fsanitize=address,undefined,float-cast-overflow -fno-sanitize-recover=all
                      -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined,float-cast-overflow)
endif()
