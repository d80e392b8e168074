#!/usr/bin/env bash
# Builds the front end (ui/) into ui/build; installs its pinned packages first when they are
# missing or older than the lock file. A build newer than everything it is made of is used as
# it is: the front end's own test run builds the page too, and the page it tested is the page
# to embed.
set -euo pipefail
ui=$1
root=$(cd "$ui/.." && pwd)
[ -x "$root/third_party/node/bin/node" ] && export PATH="$root/third_party/node/bin:$PATH"
cd "$ui"
if [ ! -f node_modules/.package-lock.json ] || [ package-lock.json -nt node_modules/.package-lock.json ]; then
  npm ci --no-audit --no-fund --loglevel=error
fi
# The adapter writes the page itself last, so a build that stopped half-way has none.
page=build/index.html
if [ -f "$page" ] &&
   [ -z "$(find src static node_modules/.package-lock.json -newer "$page" -print -quit)" ] &&
   [ -z "$(find . -maxdepth 1 -type f \( -name '*.json' -o -name '*.js' -o -name '*.ts' \) -newer "$page" -print -quit)" ]; then
  echo "ui/build is newer than the front end's sources: embedding it as it is"
  exit 0
fi
npm run build --silent
