#!/usr/bin/env bash
# Builds the front end (ui/) into the given folder; installs its pinned packages first when they
# are missing or older than the lock file.
# Usage: build_ui.sh <ui folder> <output folder> <on|off: the application can send usage counts>
set -euo pipefail
ui=$1
export QM_UI_OUT=$2
export VITE_USAGE_COUNTS=$3
root=$(cd "$ui/.." && pwd)
[ -x "$root/third_party/node/bin/node" ] && export PATH="$root/third_party/node/bin:$PATH"
cd "$ui"
if [ ! -f node_modules/.package-lock.json ] || [ package-lock.json -nt node_modules/.package-lock.json ]; then
  npm ci --no-audit --no-fund --loglevel=error
fi
npm run build --silent
