#!/bin/sh
# Runs a test with a /dev/shm of its own where it may (as root, with
# unshare), else as it is. jackd keeps its sockets, semaphores and server
# registry there, and names a client's socket after the client alone: a
# JACK test of another process on the machine (another checkout's run)
# opening a client of the same name at the same moment takes the other's
# socket, even on a server of its own.
if [ "$(id -u)" = 0 ] && command -v unshare >/dev/null 2>&1 &&
   unshare -m --propagation private true 2>/dev/null; then
  exec unshare -m --propagation private sh -c 'mount -t tmpfs -o size=256m,mode=1777 lvshm /dev/shm 2>/dev/null; exec "$@"' own_shm "$@"
fi
exec "$@"
