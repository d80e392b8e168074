#!/usr/bin/env bash
# Builds the front end (ui/) into the given folder; installs its pinned packages first when they
# are missing or were installed from another lock file.
# Usage: build_ui.sh <ui folder> <output folder> <on|off: the application can send usage counts>
#
# The front end's own test run builds the page into ui/build, always without usage counts. When
# that is the page this build wants and it is newer than everything it is made of, it is the
# page that was tested, and it is taken as it is instead of being built a second time.
set -euo pipefail
ui=$1
export QM_UI_OUT=$2
export VITE_USAGE_COUNTS=$3
root=$(cd "$ui/.." && pwd)
[ -x "$root/third_party/node/bin/node" ] && export PATH="$root/third_party/node/bin:$PATH"
cd "$ui"
bash "$root/scripts/ui-packages"
# The adapter writes the page itself last, so a build that stopped half-way has none.
page=build/index.html
if [ "$VITE_USAGE_COUNTS" = off ] && [ -f "$page" ] &&
   [ -z "$(find src static node_modules/.quillmark-installed -newer "$page" -print -quit)" ] &&
   [ -z "$(find . -maxdepth 1 -type f \( -name '*.json' -o -name '*.js' -o -name '*.ts' \) -newer "$page" -print -quit)" ]; then
  echo "ui/build is newer than the front end's sources: embedding it as it is"
  rm -rf "$QM_UI_OUT"
  mkdir -p "$(dirname "$QM_UI_OUT")"
  cp -a build "$QM_UI_OUT"
  exit 0
fi
npm run build --silent
