#!/usr/bin/env bash
# Runs the fuzzing targets built in BIN_DIR, each for SECONDS, on a scratch copy of its seed
# corpus (new inputs go there, the seeds in the tree stay as they are). A crash leaves its input
# in the scratch folder, whose path is printed, and the run fails.
#   fuzz/run.sh BIN_DIR SECONDS [TARGET ...]   (targets: input_parser overlay_picture render_options)
# BIN_DIR is the bin folder of a tree configured with -DVANTREL_FUZZ=ON (fuzz/CMakeLists.txt).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=${1:?bin folder of the fuzzing build}
seconds=${2:?seconds per target}
shift 2
targets=("$@")
[ ${#targets[@]} -gt 0 ] || targets=(input_parser overlay_picture render_options)
scratch=$(mktemp -d /tmp/vantrel-fuzz-XXXXXX)
status=0
for target in "${targets[@]}"; do
  mkdir -p "$scratch/$target"
  log="$scratch/$target.log"
  if "$build/fuzz_$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
      -artifact_prefix="$scratch/$target-" "$scratch/$target" "$here/corpus/$target" >"$log" 2>&1; then
    echo "fuzz $target: $(grep -m1 -o 'stat::number_of_executed_units: *[0-9]*' "$log" | grep -o '[0-9]*$') inputs in ${seconds} s, no crash"
  else
    echo "fuzz $target: FAILED (input and log in $scratch)"
    tail -n 30 "$log"
    status=1
  fi
done
[ $status -ne 0 ] || rm -rf "$scratch"
exit $status
