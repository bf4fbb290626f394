#!/bin/sh
# Stands in for the web browser: appends each address it is asked to open,
# one a line, to the file named by QB_OPEN_RECORD.
for a in "$@"; do printf '%s\n' "$a" >> "${QB_OPEN_RECORD:?}"; done
