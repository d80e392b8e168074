# shellcheck shell=bash
# Sourced by the scripts: each step takes one line on the console and leaves its whole output
# in a log file under build/logs/. A step that fails says where its log is and shows its end.
#
# step <log name> <title> <command...>: runs the command with its output in the log. The command
# is a program or a function whose steps are chained with &&: set -e does not reach into it.
qm_logs=${QM_LOGS:-$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)/build/logs}

step() {
  local log="$qm_logs/$1.log" title=$2
  shift 2
  mkdir -p "$qm_logs"
  printf '%s ... ' "$title"
  local start=$SECONDS status=0
  "$@" >"$log" 2>&1 </dev/null || status=$?
  if [ "$status" -eq 0 ]; then
    echo "done ($((SECONDS - start))s)"
    return 0
  fi
  echo "FAILED (status $status, $((SECONDS - start))s)"
  echo "  The whole output is in $log; its last lines:" >&2
  tail -n 30 "$log" | sed 's/^/  | /' >&2
  return "$status"
}

