# Warnings for our own targets only; third-party headers come in as SYSTEM.
function(makeover_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic -Wshadow=local
    -Wno-unused-parameter -Wnon-virtual-dtor -Woverloaded-virtual)
endfunction()
