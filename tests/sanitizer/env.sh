# Sourced by scripts/sanitize and scripts/soak: how the sanitizer build's processes report.
# Any report stops the process with a non-zero status; the game and tests it starts inherit this.
sanitizer_dir=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=0:halt_on_error=1:strict_string_checks=1:detect_stack_use_after_return=0
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
export LSAN_OPTIONS=suppressions=$sanitizer_dir/lsan.supp:print_suppressions=0
# Mesa's software driver is unloaded when a GL context's display closes; the blocks its globals
# still point to then read as leaks from an "<unknown module>" LeakSanitizer cannot name or
# suppress. Preloaded (after the sanitizer runtime, which must come first), it stays mapped.
mesa_driver=/usr/lib/x86_64-linux-gnu/dri/swrast_dri.so
asan_runtime=$(gcc -print-file-name=libasan.so)
sanitizer_preload=
if [[ -e $mesa_driver && -e $asan_runtime ]]; then
  sanitizer_preload=$asan_runtime:$mesa_driver
fi
