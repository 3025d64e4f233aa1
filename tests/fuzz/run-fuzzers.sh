#!/bin/sh
# Runs each fuzzer for a while from corpora seeded with the examples and the test fixtures, with
# the dictionary of the formats' words (quillbar.dict).
# Usage: run-fuzzers.sh BIN-DIR WORK-DIR SOURCE-DIR SECONDS
# A crash, a sanitizer report, a leak, or an input taking more than 10 seconds fails the run;
# the input is saved in WORK-DIR/artifacts, to be added to tests/fixtures/fuzz/<target>/.
set -eu
bin=$1
work=$2
source=$3
seconds=$4
mkdir -p "$work/artifacts"
status=0
for target in xml macro chordpro ireal render; do
    corpus="$work/corpus-$target"
    mkdir -p "$corpus"
    case $target in
        xml) seeds="$source/examples/*.qbml $source/tests/fixtures/fuzz/xml/*" ;;
        macro) seeds="$source/examples/*.qbma $source/tests/fixtures/fuzz/macro/*" ;;
        chordpro) seeds="$source/tests/fixtures/chordpro/* $source/tests/fixtures/fuzz/chordpro/*" ;;
        ireal) seeds="$source/tests/fixtures/ireal/*.txt $source/tests/fixtures/fuzz/ireal/*" ;;
        render) seeds="$source/examples/* $source/tests/fixtures/fuzz/*/*" ;;
    esac
    for seed in $seeds; do
        [ -f "$seed" ] && cp "$seed" "$corpus/"
    done
    echo "fuzz_$target: $seconds s"
    if ! ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 \
         LSAN_OPTIONS=suppressions=$source/tests/sanitizer/lsan.supp:print_suppressions=0 \
         UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
         "$bin/fuzz_$target" "$corpus" -dict="$source/tests/fuzz/quillbar.dict" \
             -max_total_time="$seconds" -timeout=10 \
             -rss_limit_mb=2048 -max_len=16384 -print_final_stats=1 \
             -artifact_prefix="$work/artifacts/$target-" > "$work/$target.log" 2>&1; then
        echo "fuzz_$target FAILED; the input is in $work/artifacts:"
        tail -40 "$work/$target.log"
        status=1
    else
        grep -E "stat::number_of_executed_units|stat::peak_rss_mb" "$work/$target.log" || true
    fi
done
exit $status
