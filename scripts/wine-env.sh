# The Wine environment every script of the project runs Windows programs in,
# sourced, never run:
#   . scripts/wine-env.sh
#   qb_wine_env PREFIX     the private prefix, Wine's own messages off, no
#                          Mono or Gecko installer asked for
#   qb_wine_session        one session (bench, screenshot, run) per prefix at
#                          a time: waits for the prefix's session lock
#   qb_wine_stop           ends the prefix's server and waits until it is gone
# A prefix has two lock files beside it: PREFIX.setup.lock while it is made
# or its server started (wine-prefix.sh, wine-run.sh), PREFIX.session.lock
# while a session owns its server and display (the bench takes the same).

qb_wine_env() {
  mkdir -p "$1"
  WINEPREFIX=$(cd "$1" && pwd)
  export WINEPREFIX
  export WINEDEBUG=-all
  export WINEDLLOVERRIDES="mscoree,mshtml="
}

qb_wine_session() {
  exec 8>"$WINEPREFIX.session.lock"
  flock 8
}

qb_wine_stop() {
  wineserver -k 2>/dev/null || true
  # -k only signals; a new display needs the old server really gone.
  wineserver -w 2>/dev/null || true
}
