#!/usr/bin/env bash
# Builds the front end (ui/) into ui/build; installs its pinned packages first when they are
# missing or older than the lock file.
set -euo pipefail
ui=$1
root=$(cd "$ui/.." && pwd)
[ -x "$root/third_party/node/bin/node" ] && export PATH="$root/third_party/node/bin:$PATH"
cd "$ui"
if [ ! -f node_modules/.package-lock.json ] || [ package-lock.json -nt node_modules/.package-lock.json ]; then
  npm ci --no-audit --no-fund --loglevel=error
fi
npm run build --silent
