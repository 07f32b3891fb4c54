# The waiting lines of the README's commands, sourced by scripts/demo, scripts/test and
# scripts/install-deps: no wait of theirs goes longer than progress_interval seconds
# without a line that says what it waits for and for how long so far.
progress_interval=${PIPVOL_PROGRESS_INTERVAL:-10}

# progress_now: the clock the waiting lines count on, in microseconds. Not bash's SECONDS,
# which steps with the clock's whole seconds: two readings of it 1.05 s apart can differ
# by 2, and 0.95 s apart by 1. EPOCHREALTIME has six decimals after the locale's own mark.
progress_now() {
  local now=${EPOCHREALTIME:-}
  [ -n "$now" ] || now=$(date +%s.%6N)
  echo "${now//[!0-9]/}"
}

# progress_seconds START [NOW]: the whole seconds from START to NOW (the clock now when
# left out), both from progress_now, as a stopwatch shows them: cut, never rounded up.
progress_seconds() {
  local now=${2:-$(progress_now)}
  echo $(((now - $1) / 1000000))
}

# with_progress LINE COMMAND...: runs COMMAND; while it runs, prints "LINE, N s so far" on
# standard error every progress_interval seconds, N the whole seconds since it started.
# Returns COMMAND's status.
with_progress() {
  local line=$1 start status=0 ticker
  start=$(progress_now)
  shift
  progress_ticker "$start" "$line" &
  ticker=$!
  "$@" || status=$?
  # Not SIGTERM: a command that takes no time ends the ticker before bash has set the new
  # subshell up, and until then bash answers SIGTERM by running the EXIT trap the subshell
  # was born with, the caller's (its clean-up, say), while the caller goes on. Bash handles
  # no real-time signal itself: SIGRTMIN either ends the ticker at once, as its default
  # action, or, once the ticker is set up, runs its trap.
  kill -s RTMIN "$ticker" 2>/dev/null || true
  wait "$ticker" 2>/dev/null || true
  return "$status"
}

# progress_ticker START LINE [REPORTER]: the ticker itself, until it is sent SIGTERM or
# SIGRTMIN, START from progress_now. With a REPORTER, a function, its output stands after
# LINE instead of the seconds since START; no output means nothing to report this time.
# Its sleep holds none of the caller's streams, so that a reader of the caller's output
# never waits on a sleep left behind.
progress_ticker() {
  local start=$1 line=$2 reporter=${3:-} sleeper="" text
  trap 'kill "$sleeper" 2>/dev/null; exit 0' TERM RTMIN
  while :; do
    sleep "$progress_interval" </dev/null >/dev/null 2>&1 &
    sleeper=$!
    # A sleep that could not run, or was ended by another hand, ends the ticker rather
    # than have it print without pause.
    wait "$sleeper" || exit 0
    if [ -n "$reporter" ]; then
      text=$("$reporter")
      [ -z "$text" ] || echo "$line$text" >&2
    else
      echo "$line, $(progress_seconds "$start") s so far" >&2
    fi
  done
}

# progress_running DIR [NOW]: the stages that DIR holds a file for, each file holding
# progress_now at that stage's start: "NAME N s, NAME N s" with each one's whole seconds
# up to NOW (the clock now when left out), in the order of their names; nothing when DIR
# holds none.
progress_running() {
  local file start line="" now=${2:-$(progress_now)}
  for file in "$1"/*; do
    [ -f "$file" ] && read -r start <"$file" || continue
    line+="${line:+, }${file##*/} $(progress_seconds "$start" "$now") s"
  done
  echo -n "$line"
}

# seconds_and_cpu SECONDS FILE: rewrites FILE, the output of bash's `times`, as SECONDS and
# the CPU-seconds (user and system) of every process that shell waited for, which `times`
# gives on its second line.
seconds_and_cpu() {
  awk -v wall="$1" 'function s(t) { split(t, p, "m"); return p[1] * 60 + p[2] }
    NR == 2 { printf "%d %.1f\n", wall, s($1) + s($2) }' "$2" >"$2.new"
  mv "$2.new" "$2"
}
