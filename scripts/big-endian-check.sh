#!/usr/bin/env bash
# The program built for s390x, a big-endian processor, and tried under qemu-s390x: its unit
# tests and the differential check against this build (scripts/qemu-check.sh), which shows the
# file code free of byte order.
exec "$(dirname "$0")/qemu-check.sh" s390x
