# shellcheck shell=bash disable=SC2034  # the variables are for the scripts that source this file
# The start that the benchmark scripts share (sourced by bench/run.sh and
# bench/query.sh, with the script's arguments): the build directory (first
# argument, default build) with its programs in $bin and the benchmark files
# in $dir, the timed runs per benchmark ($runs, from RUNS, default 10), no
# version header, and the helpers below. Relative paths in a script count
# from $dir once it has called enter_bench_dir.

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
build=$(cd "${1:-build}" && pwd)
bin=$build/bin
dir=$build/bench
runs=${RUNS:-10}
export COPYRIGHT=QUORVEL  # no version header

need_built() {  # need_built <program...>: each must be built in $bin
  local p targets=()
  for p in "$@"; do
    case $p in
      absform | hexform) targets+=("${p}_bin") ;;
      *) targets+=("$p") ;;
    esac
  done
  for p in "$@"; do
    [ -x "$bin/$p" ] || { echo "missing $bin/$p: build the targets ${targets[*]}" >&2; exit 1; }
  done
}

# Relative paths from here on: absform names its module after the input path,
# so the outputs (and their sums) must not depend on where the build lies.
enter_bench_dir() {
  mkdir -p "$dir/out"
  cd "$dir" || exit 1
}

gen() {  # gen <file> <bench_gen arguments...>: regenerated when the generator is newer
  local file=$1
  shift
  if [ ! -s "$file" ] || [ "$bin/bench_gen" -nt "$file" ]; then
    echo "generating $file"
    "$bin/bench_gen" "$@"
  fi
}
