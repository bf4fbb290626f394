#!/bin/sh
# Stands for a test that cannot run on this machine: says why, then ends as
# a skip (77, CTest's SKIP_RETURN_CODE here), or fails where the environment
# says CI (CI=true), since there a test that cannot run is a fault of the
# machine.
echo "cannot run: $1" >&2
case "$(printf '%s' "${CI:-}" | tr '[:upper:]' '[:lower:]' | tr -d ' ')" in
  "" | 0 | false | no) exit 77 ;;
esac
echo "failed, since CI is set" >&2
exit 1
