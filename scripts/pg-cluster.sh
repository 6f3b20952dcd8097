#!/usr/bin/env bash
# A throwaway PostgreSQL cluster on 127.0.0.1, for the tests and for trying the database by hand.
#   pg-cluster.sh start DIR   initdb afresh, start on a free port, create the role and database
#                             "brasklet"; prints the settings as shell exports and keeps them in
#                             DIR/env, and a data source file for its table sheet1 in DIR/line.dsn
#   pg-cluster.sh stop DIR    stop it (its files stay, for resume)
#   pg-cluster.sh crash DIR   stop it at once, as a crash would: no shutdown checkpoint, the
#                             next start recovers from the log
#   pg-cluster.sh resume DIR  start a stopped one again, as it was
#   pg-cluster.sh remove DIR  stop it and remove its files, DIR included
# PostgreSQL refuses to run as root, so as root its programs run as the postgres user, and the
# server's own files (data, socket, logs) lie in a folder of the postgres user's outside DIR:
# the checkout may sit where that user cannot enter (a folder under /root, one made by
# mktemp -d). DIR/server names that folder.
set -euo pipefail
bin=${PG_BIN:-$(ls -d /usr/lib/postgresql/*/bin | sort -V | tail -1)}
action=${1:?start, stop, crash, resume or remove}
dir=$(realpath -m "${2:?folder}")
as_owner() {
  if [ "$(id -u)" = 0 ]; then runuser -u postgres -- "$@"; else "$@"; fi
}
# The folder of the server's files: DIR itself, or the one DIR/server names.
server_of() {
  if [ -L "$1/server" ]; then readlink "$1/server"; else echo "$1"; fi
}
stop_server() {
  local server
  server=$(server_of "$1")
  [ ! -f "$server/data/postmaster.pid" ] || as_owner "$bin/pg_ctl" -D "$server/data" -m "$2" -w stop >/dev/null
}
remove_cluster() {
  local server
  server=$(server_of "$1")
  [ "$server" = "$1" ] || rm -rf "$server"
  rm -rf "$1"
}

case $action in
start)
  stop_server "$dir" immediate 2>/dev/null || true  # a server left by a run cut short
  remove_cluster "$dir"
  mkdir -p "$dir"
  server=$dir
  if [ "$(id -u)" = 0 ]; then
    server=$(mktemp -d "${TMPDIR:-/tmp}/brasklet-pg.XXXXXX")
    chown postgres: "$server"
    ln -s "$server" "$dir/server"
  fi
  password=$(head -c 12 /dev/urandom | od -An -tx1 | tr -d ' \n')
  port=$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
  as_owner sh -c "umask 077; echo '$password' > '$server/pw'"
  # Password checks over TCP, as stations meet the server; the socket in the folder stays trusted
  # for this script's own set-up.
  as_owner "$bin/initdb" -D "$server/data" -U brasklet --pwfile="$server/pw" -E UTF8 --locale=C.UTF-8 \
    --auth-host=scram-sha-256 --auth-local=trust >"$dir/initdb.log" 2>&1
  rm -f "$server/pw"
  as_owner "$bin/pg_ctl" -D "$server/data" -l "$server/server.log" -w \
    -o "-p $port -c listen_addresses=127.0.0.1 -k $server -c max_connections=100 -c fsync=off" start >/dev/null
  as_owner "$bin/createdb" -h "$server" -p "$port" -U brasklet brasklet
  cat >"$dir/env" <<ENV
export BRASKLET_PG_HOST=127.0.0.1
export BRASKLET_PG_PORT=$port
export BRASKLET_PG_DATABASE=brasklet
export BRASKLET_PG_USER=brasklet
export BRASKLET_PG_PASSWORD=$password
export BRASKLET_PG_SOCKET=$server
export BRASKLET_PG_DIR=$dir
ENV
  # The driver as the system registers it, without its own logs: Debian's entry turns on CommLog,
  # and every process would leave a log in the temporary folder.
  sed -e 's/^\(CommLog\|Debug\)=.*/\1=0/' /etc/odbcinst.ini >"$dir/odbcinst.ini"
  echo "export ODBCSYSINI=$dir" >>"$dir/env"
  chmod 644 "$dir/env"
  cat >"$dir/line.dsn" <<DSN
[ODBC]
DRIVER=PostgreSQL Unicode
SERVER=127.0.0.1
PORT=$port
DATABASE=brasklet
UID=brasklet
PWD=$password
DSN
  cat "$dir/env"
  ;;
resume)
  . "$dir/env"
  server=$(server_of "$dir")
  as_owner "$bin/pg_ctl" -D "$server/data" -l "$server/server.log" -w \
    -o "-p $BRASKLET_PG_PORT -c listen_addresses=127.0.0.1 -k $server -c max_connections=100 -c fsync=off" start >/dev/null
  ;;
stop)
  stop_server "$dir" fast
  ;;
remove)
  status=0
  stop_server "$dir" fast || status=$?
  remove_cluster "$dir"
  exit $status
  ;;
crash)
  stop_server "$dir" immediate
  ;;
*)
  echo "usage: $0 start|stop|crash|resume|remove DIR" >&2
  exit 2
  ;;
esac
