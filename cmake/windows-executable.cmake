# A Windows program whose entry point takes wide characters (wmain or
# wWinMain): mingw-w64 picks that entry point only with -municode, which the
# compile step and the link step each need.
#   qb_windows_executable(NAME [WIN32] SOURCES...)
function(qb_windows_executable name)
  add_executable(${name} ${ARGN})
  target_compile_options(${name} PRIVATE -municode)
  target_link_options(${name} PRIVATE -municode)
endfunction()
