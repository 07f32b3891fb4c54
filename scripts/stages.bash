# The stages of scripts/test and its closing lines, sourced by it after progress.bash.
# Each stage runs in the background, its output to $logs/NAME.log; the caller sets `logs`
# (a folder with a running/ folder in it) and `jobs` (the processors CTest may use).
declare -A stage_pid=()
stages=()
failed_stages=()

# stage NAME NICENESS COMMAND...: runs the command in the background at that niceness, its
# output to $logs/NAME.log. While it runs, $logs/running/NAME holds its start
# (progress_now); when it ends, $logs/NAME.times holds its seconds and CPU-seconds.
stage() {
  local name=$1 niceness=$2
  shift 2
  echo "== $name: started"
  progress_now >"$logs/running/$name"
  stages+=("$name")
  (
    renice -n "$niceness" -p "$BASHPID" >/dev/null
    start=$SECONDS status=0
    "$@" || status=$?
    times >"$logs/$name.times"
    seconds_and_cpu $((SECONDS - start)) "$logs/$name.times"
    rm -f "$logs/running/$name"
    echo "ended $SECONDS s into the run"
    exit $status
  ) >"$logs/$name.log" 2>&1 &
  stage_pid[$name]=$!
}

# stage_failed NAME: counts the stage among those the closing line names.
stage_failed() { failed_stages+=("$1"); }

# finish NAME: waits for the stage; true when it passed. A failed one shows the end of its
# log, where a CTest run's check names each test that did not run and why.
finish() {
  local name=$1
  if wait "${stage_pid[$name]}"; then
    echo "== $name: passed ($(tail -n 1 "$logs/$name.log"))"
  else
    stage_failed "$name"
    echo "== $name: FAILED; the end of ${logs##*/}/$name.log:"
    tail -n 40 "$logs/$name.log"
    return 1
  fi
}

# ctest_run NAME BUILD CTEST_ARGUMENT...: one CTest run, every test of which must run. The
# check reads this stage's log, CTest's output so far, and the JUnit file this run alone
# writes, for what the skipped tests printed.
ctest_run() {
  local name=$1 dir=$2
  shift 2
  local status=0
  ctest --test-dir "$dir" -j "$jobs" --output-on-failure --output-junit "$logs/$name.junit.xml" "$@" || status=$?
  bash tools/check-every-test-ran "$dir" "$logs/$name.log" "$logs/$name.junit.xml" || status=1
  return "$status"
}

# closing_lines NAME...: the run's last two lines. The counts of the CTest stages named,
# summed from their checks' count lines ("ctest: N passed, M failed, K skipped"), then
# either "all tests passed in N s" or the stages that failed. True when none failed.
closing_lines() {
  local name log
  local -a logs_of=()
  for name in "$@"; do
    log=$logs/$name.log
    [ -f "$log" ] && logs_of+=("$log")
  done
  { [ ${#logs_of[@]} -eq 0 ] || cat "${logs_of[@]}"; } |
    sed -nE 's/^check-every-test-ran: ([0-9]+) passed, ([0-9]+) failed, ([0-9]+) skipped$/\1 \2 \3/p' |
    awk '{ passed += $1; failed += $2; skipped += $3 }
         END { printf "ctest: %d passed, %d failed, %d skipped\n", passed, failed, skipped }'
  if [ ${#failed_stages[@]} -eq 0 ]; then
    echo "all tests passed in $SECONDS s"
  else
    local list
    list=$(printf ', %s' "${failed_stages[@]}")
    echo "== FAILED in $SECONDS s: ${list:2} (their logs are in ${logs##*/}/)"
    return 1
  fi
}
