#!/bin/sh
# Lists the dynamic symbols libimage.so defines, leaves out the linker's own markers, and
# fails unless exactly one function remains: Process.
set -eu
lib="$1"
symbols="$(nm -D --defined-only "$lib" | awk '{print $2, $3}' \
  | grep -v -E ' (_init|_fini|__bss_start|_edata|_end)$' || true)"
if [ "$symbols" != "T Process" ]; then
  echo "libimage.so exports more or less than Process:" >&2
  echo "$symbols" >&2
  exit 1
fi
